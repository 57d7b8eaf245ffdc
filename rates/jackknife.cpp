#include "rates/jackknife.h"

#include "frame/numeric.h"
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

// sum += w x value and square += w x value^2, for rows 1..rows.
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
void finishMoments(Sums& sum, Sums& square, float totalWeight, std::int32_t rows,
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
// EXECUTE; a start without zeros stays warm.
void restartFitAfterZero(ThreeWayTable& fitted, const TableDims& dims) {
  for (std::int32_t c = 1; c <= dims.CompositionCount; ++c)
    for (std::int32_t g = 1; g <= dims.RateGroupCount; ++g)
      for (std::int32_t d = 1; d <= dims.DependentLevelCount; ++d)
        if (!(fitted(c, g, d) > 0.0f)) {
          fitted.fill(1.0f);
          return;
        }
}

// One replicate: the analysis chain of the EXECUTE, writing nothing (the
// driver has turned PrintFitStatistics off).
void runReplicate(RateState& s, AnalysisWork& work, float tolerance, std::int32_t maxIterations,
                  frame::Report& report) {
  if (s.Options.UseNoThreeFactorFits) {
    restartFitAfterZero(s.FittedTable, s.Dims);
    FitNoThreeFactorModel(s.WorkingTable, s.FittedTable, work.Fit, s.Dims, s.PrintFitStatistics,
                          tolerance, maxIterations, report);
  }
  AdjustTable(s.WorkingTable, s.AdjustedTable, s.LogTable, work.Adjustment, s.Dims, s.RateType,
              s.StandardGroup, true, report);
  RescaleGroupTotals(s.AdjustedTable, s.GroupTotals, s.Dims);
  ComputeRatesAndContrasts(s.AdjustedTable, {s.Rates, s.LogRates, s.Contrasts, s.LogContrasts},
                           s.ContrastCoefficients, s.GroupTotals, s.Dims, s.ContrastCount);
}

void copyObserved(RateState& s) {
  for (std::int32_t c = 1; c <= s.Dims.CompositionCount; ++c)
    for (std::int32_t g = 1; g <= s.Dims.RateGroupCount; ++g)
      for (std::int32_t d = 1; d <= s.Dims.DependentLevelCount; ++d)
        s.WorkingTable(c, g, d) = s.ObservedTable(c, g, d);
}

void writeJackknifeSections(const JackknifeSums& j, const TableDims& dims, std::int32_t contrastCount,
                            frame::Report& report) {
  static const frame::Layout kRateHeading{
      "(//1X,'GROUP  DEPENDENT       RATE    STDDEV RATE     LOG-RATE     STDDEV LOG-RATE'/)"};
  static const frame::Layout kRateLine{"(1X,I5,2X,I9,1X,F10.4,5X,F10.4,3X,F10.4,10X,F10.4)"};
  report.write(kRateHeading);
  for (std::int32_t g = 1; g <= dims.RateGroupCount; ++g)
    for (std::int32_t d = 1; d <= dims.DependentLevelCount; ++d)
      report.write(kRateLine, {g, d, j.RateSum(g, d), j.RateSquareSum(g, d), j.LogRateSum(g, d),
                               j.LogRateSquareSum(g, d)});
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
      report.write(kContrastLine, {k, d, j.ContrastSum(k, d), j.ContrastSquareSum(k, d),
                                   j.LogContrastSum(k, d), j.LogContrastSquareSum(k, d)});
}

}  // namespace

void ComputeJackknifeDeviations(RateState& s, AnalysisWork& work, float tolerance,
                                std::int32_t maxIterations, frame::Report& report) {
  static const frame::Layout kRule{"(/1X,79('-'))"};
  static const frame::Layout kHeading{
      "(1X/' JACKKNIFE ESTIMATES OF RATES, LOG-RATES, AND STANDARD DEVIATIONS'/)"};
  report.write(kRule);
  report.write(kHeading);

  const std::int32_t I = s.Dims.CompositionCount, J = s.Dims.RateGroupCount, K = s.Dims.DependentLevelCount;
  const bool fits = s.Options.UseNoThreeFactorFits;
  JackknifeSums& j = work.Jackknife;
  clearSums(j.RateSum, j.RateSquareSum, J, K);
  clearSums(j.LogRateSum, j.LogRateSquareSum, J, K);
  clearSums(j.ContrastSum, j.ContrastSquareSum, s.ContrastCount, K);
  clearSums(j.LogContrastSum, j.LogContrastSquareSum, s.ContrastCount, K);
  // W: the sum of the weights of the replicates formed.
  frame::RoundedSum<float> totalWeight;

  for (std::int32_t c = 1; c <= I; ++c)
    for (std::int32_t g = 1; g <= J; ++g)
      for (std::int32_t d = 1; d <= K; ++d) {
        const float weight = s.ObservedTable(c, g, d);
        if (!(weight >= 1.0f)) continue;
        // A replicate whose group total would fall to 0 or below (a group of
        // one cell holding 1) cannot be rescaled: its rates would be 0/0.
        if (!(frame::f32(ext(s.GroupTotals[g]) - 1) > 0.0f)) continue;
        // Under option 3 each replicate refits the observed table.
        if (fits) copyObserved(s);
        const float saved = s.WorkingTable(c, g, d);
        float& cell = s.WorkingTable(c, g, d);
        cell = frame::f32(ext(weight) - 1);
        if (fits) {
          if (HasZeroMargin(s.WorkingTable, work.Fit, s.Dims, s.RateType)) {
            cell = saved;
            continue;
          }
        } else if (!(cell > 0.0f)) {
          cell = 0.5f;
        }
        s.GroupTotals[g] = frame::f32(ext(s.GroupTotals[g]) - 1);
        runReplicate(s, work, tolerance, maxIterations, report);
        addReplicate(j.RateSum, j.RateSquareSum, s.Rates, weight, J, K);
        addReplicate(j.LogRateSum, j.LogRateSquareSum, s.LogRates, weight, J, K);
        addReplicate(j.ContrastSum, j.ContrastSquareSum, s.Contrasts, weight, s.ContrastCount, K);
        addReplicate(j.LogContrastSum, j.LogContrastSquareSum, s.LogContrasts, weight,
                     s.ContrastCount, K);
        totalWeight += weight;
        s.GroupTotals[g] = frame::f32(ext(s.GroupTotals[g]) + 1);
        // Under option 3 the fit has replaced the whole working table; the
        // next replicate copies the observed table again.
        s.WorkingTable(c, g, d) = saved;
      }

  finishMoments(j.RateSum, j.RateSquareSum, totalWeight.value, J, K);
  finishMoments(j.LogRateSum, j.LogRateSquareSum, totalWeight.value, J, K);
  finishMoments(j.ContrastSum, j.ContrastSquareSum, totalWeight.value, s.ContrastCount, K);
  finishMoments(j.LogContrastSum, j.LogContrastSquareSum, totalWeight.value, s.ContrastCount, K);
  writeJackknifeSections(j, s.Dims, s.ContrastCount, report);
}

}  // namespace rates
