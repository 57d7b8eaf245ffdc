#include "rates/jackknife.h"

#include "frame/numeric.h"
#include "rates/precision.h"
#include "rates/rates_contrasts.h"

namespace rates {

namespace {

using frame::ext;
using frame::f64;

template <class Sums>
void clearSums(Sums& sum, Sums& square, std::int32_t rows, std::int32_t levels) {
  for (std::int32_t r = 1; r <= rows; ++r)
    for (std::int32_t d = 1; d <= levels; ++d) {
      sum(r, d) = 0.0;
      square(r, d) = 0.0;
    }
}

// sum += weight x value and square += weight x value^2, for rows 1..rows.
template <class Sums, class Values>
void addReplicate(Sums& sum, Sums& square, const Values& values, float weight, std::int32_t rows,
                  std::int32_t levels) {
  for (std::int32_t r = 1; r <= rows; ++r)
    for (std::int32_t d = 1; d <= levels; ++d) {
      ext value = values(r, d);
      sum(r, d) = f64(ext(sum(r, d)) + ext(weight) * value);
      square(r, d) = f64(ext(square(r, d)) + ext(weight) * value * value);
    }
}

// The sums become the means and the square sums the standard deviations.
template <class Sums>
void finishMoments(Sums& sum, Sums& square, double totalWeight, std::int32_t rows,
                   std::int32_t levels) {
  const ext n = totalWeight;
  for (std::int32_t r = 1; r <= rows; ++r)
    for (std::int32_t d = 1; d <= levels; ++d) {
      if (n == 0) {
        // No replicate was formed.
        sum(r, d) = 0.0;
        square(r, d) = 0.0;
        continue;
      }
      double mean = f64(ext(sum(r, d)) / n);
      double variance = f64((ext(square(r, d)) - ext(mean) * mean * n) * (n - 1) / n);
      // Rounding can take a variance of 0 below 0.
      if (variance < 0.0) variance = 0.0;
      sum(r, d) = mean;
      square(r, d) = f64(frame::checkedSqrt(variance));
    }
}

// A replicate with a zero margin leaves fitted counts of 0, which the fit
// only scales and so would keep in every later replicate (a group whose cells
// are all held at 0 has rates of 0/0).  Such a start is set back to 1.0, as at
// EXECUTE; a start without zeros stays warm.  True when it was set back.
bool restartFitAfterZero(ThreeWayTable64& fitted, const TableDims& dims) {
  bool zero = false;
  for (std::int32_t d = 1; d <= dims.DependentLevelCount; ++d)
    for (std::int32_t g = 1; g <= dims.RateGroupCount; ++g)
      for (std::int32_t c = 1; c <= dims.CompositionCount; ++c) zero |= !(fitted(c, g, d) > 0.0);
  if (zero) fitted.fill(1.0);
  return zero;
}

// One replicate: the analysis chain of the EXECUTE in 64 bits, writing
// nothing.  Under option 3 the working table holds the observed table with
// the replicate's cell changed, and the fit's observed margins are its
// margins; the fit goes to the adjustment as it stands.  `fitDone` tells
// that a replicate's fit has left the fitted table and its CG margin.
void runReplicate(const RateState& s, ReplicateWork& r, bool knownLogs, bool& fitDone,
                  float tolerance, std::int32_t maxIterations, frame::Report& report) {
  const bool fits = s.Options.UseNoThreeFactorFits;
  if (fits) {
    const bool marginKnown = !restartFitAfterZero(r.fittedTable, s.Dims) && fitDone;
    fitToObservedMargins(r.fittedTable, r.fit, s.Dims, tolerance, maxIterations, marginKnown);
    fitDone = true;
  }
  adjustTable(fits ? r.fittedTable : r.workingTable, r.adjustedTable, r.logTable, r.adjustment,
              s.Dims, s.RateType, s.StandardGroup, true, report, knownLogs ? &r.cellLogs : nullptr);
  rescaleGroupTotals(r.adjustedTable, r.groupTotals, s.Dims);
  computeRatesAndContrasts(r.adjustedTable, {r.rates, r.logRates, r.contrasts, r.logContrasts},
                           s.ContrastCoefficients, r.groupTotals, s.Dims, s.ContrastCount);
}

// `to` := `from` for every cell in use.
template <class From>
void copyCells(const BasicThreeWayTable<From>& from, ThreeWayTable64& to, const TableDims& dims) {
  for (std::int32_t c = 1; c <= dims.CompositionCount; ++c)
    for (std::int32_t g = 1; g <= dims.RateGroupCount; ++g)
      for (std::int32_t d = 1; d <= dims.DependentLevelCount; ++d) to(c, g, d) = from(c, g, d);
}

void storeCellLogs(const ThreeWayTable64& table, ThreeWayTable64& logs, const TableDims& dims) {
  for (std::int32_t c = 1; c <= dims.CompositionCount; ++c)
    for (std::int32_t g = 1; g <= dims.RateGroupCount; ++g)
      for (std::int32_t d = 1; d <= dims.DependentLevelCount; ++d)
        logs(c, g, d) = Precision<double>::log(table(c, g, d));
}

void writeJackknifeSections(const JackknifeSums& j, const TableDims& dims,
                            std::int32_t contrastCount, frame::Report& report) {
  static const frame::Layout kRateHeading{
      "(//1X,'GROUP  DEPENDENT       RATE    STDDEV RATE     LOG-RATE     STDDEV LOG-RATE'/)"};
  static const frame::Layout kRateLine{"(1X,I5,2X,I9,1X,F10.4,5X,F10.4,3X,F10.4,10X,F10.4)"};
  report.write(kRateHeading);
  for (std::int32_t g = 1; g <= dims.RateGroupCount; ++g)
    for (std::int32_t d = 1; d <= dims.DependentLevelCount; ++d)
      report.write(kRateLine, {g, d, j.rateSum(g, d), j.rateSquareSum(g, d), j.logRateSum(g, d),
                               j.logRateSquareSum(g, d)});
  if (contrastCount == 0) return;
  static const frame::Layout kContrastTitle{
      "(//' JACKKNIFE ESTIMATES OF CONTRASTS, LOG-CONTRASTS, AND STANDARD DEVIATIONS')"};
  static const frame::Layout kContrastHeading{
      "(//1X,'CON. NO.   DEP     CONTRAST       STDDEV CONTRAST     LOG-CON    STDDEV LOG-CON'/)"};
  static const frame::Layout kContrastLine{"(1X,I8,2X,I4,3X,F10.4,12X,F10.4,2X,F10.4,8X,F10.4)"};
  report.write(kContrastTitle);
  report.write(kContrastHeading);
  for (std::int32_t k = 1; k <= contrastCount; ++k)
    for (std::int32_t d = 1; d <= dims.DependentLevelCount; ++d)
      report.write(kContrastLine, {k, d, j.contrastSum(k, d), j.contrastSquareSum(k, d),
                                   j.logContrastSum(k, d), j.logContrastSquareSum(k, d)});
}

}  // namespace

void computeJackknifeDeviations(const RateState& s, AnalysisWork& work, float tolerance,
                                std::int32_t maxIterations, frame::Report& report) {
  static const frame::Layout kHeading{
      "(1X/' JACKKNIFE ESTIMATES OF RATES, LOG-RATES, AND STANDARD DEVIATIONS'/)"};
  report.write(frame::kSeparatorRuleAfterEmpty);
  report.write(kHeading);

  const std::int32_t I = s.Dims.CompositionCount, J = s.Dims.RateGroupCount,
                     K = s.Dims.DependentLevelCount;
  const bool fits = s.Options.UseNoThreeFactorFits;
  JackknifeSums& j = work.jackknife;
  ReplicateWork& r = work.replicates;
  clearSums(j.rateSum, j.rateSquareSum, J, K);
  clearSums(j.logRateSum, j.logRateSquareSum, J, K);
  clearSums(j.contrastSum, j.contrastSquareSum, s.ContrastCount, K);
  clearSums(j.logContrastSum, j.logContrastSquareSum, s.ContrastCount, K);
  // The sum of the weights of the replicates formed.
  frame::RoundedSum<double> totalWeight;

  // The replicates start from the EXECUTE's group totals and working table
  // or, under option 3, from its observed table with the margins the fits
  // keep, and from its fitted table.
  for (std::int32_t g = 1; g <= J; ++g) r.groupTotals[g] = s.GroupTotals[g];
  if (fits) {
    copyCells(s.ObservedTable, r.workingTable, s.Dims);
    sumObservedMargins(r.workingTable, r.fit, s.Dims);
    copyCells(s.FittedTable, r.fittedTable, s.Dims);
  } else {
    copyCells(s.WorkingTable, r.workingTable, s.Dims);
  }
  // Without option 3 the cell logarithms of types 1, 2 and 5 are taken once.
  const bool knownLogs = !fits && (s.RateType == 1 || s.RateType == 2 || s.RateType == 5);
  if (knownLogs) storeCellLogs(r.workingTable, r.cellLogs, s.Dims);

  bool fitDone = false;
  for (std::int32_t c = 1; c <= I; ++c)
    for (std::int32_t g = 1; g <= J; ++g)
      for (std::int32_t d = 1; d <= K; ++d) {
        const float weight = s.ObservedTable(c, g, d);
        if (!(weight >= 1.0f)) continue;
        // A replicate whose group total would fall to 0 or below (a group of
        // one cell holding 1) cannot be rescaled: its rates would be 0/0.
        if (!(frame::f32(ext(s.GroupTotals[g]) - 1) > 0.0f)) continue;
        // Under option 3 each replicate refits the observed table, whose
        // margins through the cell are summed again.
        const double saved = r.workingTable(c, g, d);
        double& cell = r.workingTable(c, g, d);
        cell = double(weight) - 1;
        if (fits) {
          resumObservedMargins(r.workingTable, r.fit, s.Dims, c, g, d);
          if (observedMarginHasZero(r.fit, s.Dims, s.RateType)) {
            cell = saved;
            resumObservedMargins(r.workingTable, r.fit, s.Dims, c, g, d);
            continue;
          }
        } else if (!(cell > 0.0)) {
          cell = 0.5;
        }
        const double savedLog = r.cellLogs(c, g, d);
        if (knownLogs) r.cellLogs(c, g, d) = Precision<double>::log(cell);
        r.groupTotals[g] = r.groupTotals[g] - 1;
        runReplicate(s, r, knownLogs, fitDone, tolerance, maxIterations, report);
        addReplicate(j.rateSum, j.rateSquareSum, r.rates, weight, J, K);
        addReplicate(j.logRateSum, j.logRateSquareSum, r.logRates, weight, J, K);
        addReplicate(j.contrastSum, j.contrastSquareSum, r.contrasts, weight, s.ContrastCount, K);
        addReplicate(j.logContrastSum, j.logContrastSquareSum, r.logContrasts, weight,
                     s.ContrastCount, K);
        totalWeight += weight;
        r.groupTotals[g] = r.groupTotals[g] + 1;
        r.workingTable(c, g, d) = saved;
        r.cellLogs(c, g, d) = savedLog;
        if (fits) resumObservedMargins(r.workingTable, r.fit, s.Dims, c, g, d);
      }

  finishMoments(j.rateSum, j.rateSquareSum, totalWeight.value, J, K);
  finishMoments(j.logRateSum, j.logRateSquareSum, totalWeight.value, J, K);
  finishMoments(j.contrastSum, j.contrastSquareSum, totalWeight.value, s.ContrastCount, K);
  finishMoments(j.logContrastSum, j.logContrastSquareSum, totalWeight.value, s.ContrastCount, K);
  writeJackknifeSections(j, s.Dims, s.ContrastCount, report);
}

}  // namespace rates
