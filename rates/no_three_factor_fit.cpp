#include "rates/no_three_factor_fit.h"

#include <array>
#include <cmath>

#include "frame/numeric.h"
#include "rates/precision.h"

namespace rates {

namespace {

using frame::ext;

// The factors of the CG margin laid out by group, then composition, for the
// sweep along the compositions: a cell is multiplied by num and divided by
// den.  A fitted total of 0 leaves its cells as they are (1 / 1), as it does
// in the other sweeps.
template <class Real>
struct CompGroupFactors {
  Matrix<Real, kMaxGroups, kMaxCompositions> num, den;
  void set(std::int32_t g, std::int32_t c, Real observed, Real fitted) {
    const bool keep = fitted == 0;
    num(g, c) = keep ? Real(1) : observed;
    den(g, c) = keep ? Real(1) : fitted;
  }
};

// Each sweep scales the fitted table to one margin and sums, in the same
// pass, the margin the next sweep scales to.  Every sum adds its terms in
// the order of the margin functions below; only the cells are visited in
// another order.

// Scales to the CG margin and sums the CD margin.
template <class Real>
void scaleToCompGroup(BasicThreeWayTable<Real>& f, FitWork<Real>& w, const TableDims& dims) {
  using P = Precision<Real>;
  using E = typename P::Eval;
  const std::int32_t I = dims.CompositionCount, J = dims.RateGroupCount,
                     K = dims.DependentLevelCount;
  CompGroupFactors<Real> factor;
  for (std::int32_t c = 1; c <= I; ++c)
    for (std::int32_t g = 1; g <= J; ++g) factor.set(g, c, w.observedCG(c, g), w.fittedCG(c, g));
  std::array<E, kMaxCompositions + 1> sum;
  for (std::int32_t d = 1; d <= K; ++d) {
    for (std::int32_t c = 1; c <= I; ++c) sum[c] = 0;
    for (std::int32_t g = 1; g <= J; ++g)
      for (std::int32_t c = 1; c <= I; ++c) {
        const Real cell = P::store(E(f(c, g, d)) * factor.num(g, c) / factor.den(g, c));
        f(c, g, d) = cell;
        sum[c] += cell;
      }
    for (std::int32_t c = 1; c <= I; ++c) w.fittedCD(c, d) = P::store(sum[c]);
  }
}

// Scales to the CD margin and sums the GD margin.
template <class Real>
void scaleToCompDep(BasicThreeWayTable<Real>& f, FitWork<Real>& w, const TableDims& dims) {
  using P = Precision<Real>;
  using E = typename P::Eval;
  const std::int32_t I = dims.CompositionCount, J = dims.RateGroupCount,
                     K = dims.DependentLevelCount;
  std::array<E, kMaxGroups + 1> sum;
  for (std::int32_t d = 1; d <= K; ++d) {
    for (std::int32_t g = 1; g <= J; ++g) sum[g] = 0;
    for (std::int32_t c = 1; c <= I; ++c) {
      const Real fit = w.fittedCD(c, d);
      const Real num = fit == 0 ? Real(1) : w.observedCD(c, d);
      const Real den = fit == 0 ? Real(1) : fit;
      for (std::int32_t g = 1; g <= J; ++g) {
        const Real cell = P::store(E(f(c, g, d)) * num / den);
        f(c, g, d) = cell;
        sum[g] += cell;
      }
    }
    for (std::int32_t g = 1; g <= J; ++g) w.fittedGD(g, d) = P::store(sum[g]);
  }
}

// Scales to the GD margin and sums the CG margin.
template <class Real>
void scaleToGroupDep(BasicThreeWayTable<Real>& f, FitWork<Real>& w, const TableDims& dims) {
  using P = Precision<Real>;
  using E = typename P::Eval;
  const std::int32_t I = dims.CompositionCount, J = dims.RateGroupCount,
                     K = dims.DependentLevelCount;
  Matrix<E, kMaxGroups, kMaxCompositions> sum;
  sum.fill(0);
  for (std::int32_t d = 1; d <= K; ++d)
    for (std::int32_t g = 1; g <= J; ++g) {
      const Real fit = w.fittedGD(g, d);
      const Real num = fit == 0 ? Real(1) : w.observedGD(g, d);
      const Real den = fit == 0 ? Real(1) : fit;
      for (std::int32_t c = 1; c <= I; ++c) {
        const Real cell = P::store(E(f(c, g, d)) * num / den);
        f(c, g, d) = cell;
        sum(g, c) += cell;
      }
    }
  for (std::int32_t c = 1; c <= I; ++c)
    for (std::int32_t g = 1; g <= J; ++g) w.fittedCG(c, g) = P::store(sum(g, c));
}

// A cell of a margin: the sum of line(1) .. line(count), the cells along the
// index summed over, in the evaluation width and rounded once.
template <class Real, class Line>
Real sumLine(std::int32_t count, Line line) {
  typename Precision<Real>::Eval sum = 0;
  for (std::int32_t n = 1; n <= count; ++n) sum += line(n);
  return Precision<Real>::store(sum);
}

// The mean absolute difference of the observed and the fitted CG margin.
template <class Real>
Real compGroupDeviation(const FitWork<Real>& w, const TableDims& dims) {
  using P = Precision<Real>;
  using E = typename P::Eval;
  RoundedSum<Real> sum;
  for (std::int32_t c = 1; c <= dims.CompositionCount; ++c)
    for (std::int32_t g = 1; g <= dims.RateGroupCount; ++g)
      sum += std::fabs(E(w.observedCG(c, g)) - w.fittedCG(c, g));
  // A table without cells has no deviation (before any TABLE).
  std::int32_t cells = dims.CompositionCount * dims.RateGroupCount;
  if (cells == 0) return 0;
  return P::store(E(sum.value) / cells);
}

void writeFitStatistics(const ThreeWayTable& observed, const ThreeWayTable& fitted,
                        const TableDims& dims, std::int32_t cycles, float deviation,
                        frame::Report& report) {
  frame::RoundedSum<float> total, absolute, pearson, likelihood;
  for (std::int32_t c = 1; c <= dims.CompositionCount; ++c)
    for (std::int32_t g = 1; g <= dims.RateGroupCount; ++g)
      for (std::int32_t d = 1; d <= dims.DependentLevelCount; ++d) {
        ext o = observed(c, g, d);
        ext f = fitted(c, g, d);
        total += o;
        absolute += std::fabs(o - f);
        if (f != 0) {
          ext difference = o - f;
          pearson += difference * difference / f;
        }
        // 2 (f - o) sums to 0 over a fit that keeps the observed total; it
        // takes out of the likelihood ratio the bias of a 32-bit fitted total
        // a few parts in 1E8 away from the observed one.
        ext term = 0;
        if (o >= ext(0.1f) && f != 0) term = ext(2) * o * frame::checkedLog(o / f);
        if (f != 0) term += ext(2) * (f - o);
        likelihood += term;
      }
  std::int32_t degrees =
      (dims.CompositionCount - 1) * (dims.RateGroupCount - 1) * (dims.DependentLevelCount - 1);
  // A table without observations has no dissimilarity.
  float dissimilarity =
      total.value == 0.0f ? 0.0f : frame::f32(ext(absolute.value) / (ext(2) * total.value));
  float likelihoodRatio = likelihood.value;
  static const frame::Layout kStatistics{
      "(//' FIT STATISTICS FOR MODEL OF NO 3-FACTOR INTERACTION:  '/' PEARSON     =',F20.5/"
      "' LIKELIHOOD-RATIO=',F20.5/' INDEX OF DISSIMILARITY=',F12.6/' DEGREES OF FREEDOM=',I6/"
      "' ITERATIONS  =',I6/' DEVIATION   = ',F10.7//)"};
  report.write(kStatistics,
               {pearson.value, likelihoodRatio, dissimilarity, degrees, cycles, deviation});
}

}  // namespace

template <class Real>
void sumCompGroupMargin(const BasicThreeWayTable<Real>& table, CompGroupMargin<Real>& margin,
                        const TableDims& dims) {
  for (std::int32_t c = 1; c <= dims.CompositionCount; ++c)
    for (std::int32_t g = 1; g <= dims.RateGroupCount; ++g)
      margin(c, g) =
          sumLine<Real>(dims.DependentLevelCount, [&](std::int32_t k) { return table(c, g, k); });
}

template <class Real>
void sumCompDepMargin(const BasicThreeWayTable<Real>& table, CompDepMargin<Real>& margin,
                      const TableDims& dims) {
  for (std::int32_t c = 1; c <= dims.CompositionCount; ++c)
    for (std::int32_t d = 1; d <= dims.DependentLevelCount; ++d)
      margin(c, d) =
          sumLine<Real>(dims.RateGroupCount, [&](std::int32_t j) { return table(c, j, d); });
}

template <class Real>
void sumGroupDepMargin(const BasicThreeWayTable<Real>& table, GroupDepMargin<Real>& margin,
                       const TableDims& dims) {
  for (std::int32_t g = 1; g <= dims.RateGroupCount; ++g)
    for (std::int32_t d = 1; d <= dims.DependentLevelCount; ++d)
      margin(g, d) =
          sumLine<Real>(dims.CompositionCount, [&](std::int32_t i) { return table(i, g, d); });
}

template <class Real>
void sumObservedMargins(const BasicThreeWayTable<Real>& table, FitWork<Real>& work,
                        const TableDims& dims) {
  sumCompGroupMargin(table, work.observedCG, dims);
  sumCompDepMargin(table, work.observedCD, dims);
  sumGroupDepMargin(table, work.observedGD, dims);
}

template <class Real>
void resumObservedMargins(const BasicThreeWayTable<Real>& table, FitWork<Real>& work,
                          const TableDims& dims, std::int32_t c, std::int32_t g, std::int32_t d) {
  work.observedCG(c, g) =
      sumLine<Real>(dims.DependentLevelCount, [&](std::int32_t k) { return table(c, g, k); });
  work.observedCD(c, d) =
      sumLine<Real>(dims.RateGroupCount, [&](std::int32_t j) { return table(c, j, d); });
  work.observedGD(g, d) =
      sumLine<Real>(dims.CompositionCount, [&](std::int32_t i) { return table(i, g, d); });
}

template <class Real>
FitOutcome<Real> fitToObservedMargins(BasicThreeWayTable<Real>& fitted, FitWork<Real>& work,
                                      const TableDims& dims, float tolerance,
                                      std::int32_t maxIterations, bool fittedMarginKnown) {
  FitOutcome<Real> outcome{maxIterations, 0, false};
  // Each cycle ends with the CG margin of the fitted table, which the next
  // one starts from.
  if (!fittedMarginKnown) sumCompGroupMargin(fitted, work.fittedCG, dims);
  for (std::int32_t cycle = 1; cycle <= maxIterations; ++cycle) {
    scaleToCompGroup(fitted, work, dims);
    scaleToCompDep(fitted, work, dims);
    scaleToGroupDep(fitted, work, dims);
    outcome.deviation = compGroupDeviation(work, dims);
    if (tolerance >= outcome.deviation) {
      outcome.converged = true;
      outcome.cycles = cycle;
      break;
    }
  }
  return outcome;
}

void fitNoThreeFactorModel(ThreeWayTable& working, ThreeWayTable& fitted, FitWork<float>& work,
                           const TableDims& dims, float tolerance, std::int32_t maxIterations,
                           frame::Report& report) {
  sumObservedMargins(working, work, dims);
  const FitOutcome<float> outcome =
      fitToObservedMargins(fitted, work, dims, tolerance, maxIterations, false);
  writeFitStatistics(working, fitted, dims, outcome.cycles, outcome.deviation, report);
  if (!outcome.converged) {
    static const frame::Layout kTwoEmpty{"(//)"};
    report.warningBlock(
        {{"  THE ALGORITHM DID NOT CONVERGE FOR MODEL OF NO 3-FACTOR INTERACTION"}});
    report.write(kTwoEmpty);
  }
  for (std::int32_t c = 1; c <= dims.CompositionCount; ++c)
    for (std::int32_t g = 1; g <= dims.RateGroupCount; ++g)
      for (std::int32_t d = 1; d <= dims.DependentLevelCount; ++d)
        working(c, g, d) = fitted(c, g, d);
}

template <class Real>
bool observedMarginHasZero(const FitWork<Real>& work, const TableDims& dims,
                           std::int32_t rateType) {
  for (std::int32_t g = 1; g <= dims.RateGroupCount; ++g)
    for (std::int32_t d = 1; d <= dims.DependentLevelCount; ++d)
      if (!(work.observedGD(g, d) > 0)) return true;
  if (rateType >= 1) {
    for (std::int32_t c = 1; c <= dims.CompositionCount; ++c)
      for (std::int32_t g = 1; g <= dims.RateGroupCount; ++g)
        if (!(work.observedCG(c, g) > 0)) return true;
  }
  if (rateType == 1 || rateType == 2 || rateType == 5) {
    for (std::int32_t c = 1; c <= dims.CompositionCount; ++c)
      for (std::int32_t d = 1; d <= dims.DependentLevelCount; ++d)
        if (!(work.observedCD(c, d) > 0)) return true;
  }
  return false;
}

bool hasZeroMargin(const ThreeWayTable& table, FitWork<float>& work, const TableDims& dims,
                   std::int32_t rateType) {
  sumObservedMargins(table, work, dims);
  return observedMarginHasZero(work, dims, rateType);
}

bool hasNegativeCell(const ThreeWayTable& table, const TableDims& dims) {
  for (std::int32_t c = 1; c <= dims.CompositionCount; ++c)
    for (std::int32_t g = 1; g <= dims.RateGroupCount; ++g)
      for (std::int32_t d = 1; d <= dims.DependentLevelCount; ++d)
        if (table(c, g, d) < 0.0f) return true;
  return false;
}

template void sumCompGroupMargin(const ThreeWayTable&, CompGroupMargin<float>&, const TableDims&);
template void sumCompDepMargin(const ThreeWayTable&, CompDepMargin<float>&, const TableDims&);
template void sumGroupDepMargin(const ThreeWayTable&, GroupDepMargin<float>&, const TableDims&);
template void sumObservedMargins(const ThreeWayTable64&, FitWork<double>&, const TableDims&);
template void resumObservedMargins(const ThreeWayTable64&, FitWork<double>&, const TableDims&,
                                   std::int32_t, std::int32_t, std::int32_t);
template FitOutcome<double> fitToObservedMargins(ThreeWayTable64&, FitWork<double>&,
                                                 const TableDims&, float, std::int32_t, bool);
template bool observedMarginHasZero(const FitWork<double>&, const TableDims&, std::int32_t);

}  // namespace rates
