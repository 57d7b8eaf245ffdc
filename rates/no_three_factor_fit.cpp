#include "rates/no_three_factor_fit.h"

#include <cmath>

#include "frame/numeric.h"
#include "rates/precision.h"

namespace rates {

namespace {

using frame::ext;

// F(c,g,d) := F(c,g,d) x observed / fitted for every cell under a margin
// cell; a fitted total of 0 leaves its cells as they are.
template <class Real>
void scaleToCompGroup(BasicThreeWayTable<Real>& f, const FitWork<Real>& w, const TableDims& dims) {
  using P = Precision<Real>;
  using E = typename P::Eval;
  for (std::int32_t c = 1; c <= dims.CompositionCount; ++c)
    for (std::int32_t g = 1; g <= dims.RateGroupCount; ++g) {
      Real fit = w.FittedCG(c, g);
      if (fit == 0) continue;
      for (std::int32_t d = 1; d <= dims.DependentLevelCount; ++d)
        f(c, g, d) = P::store(E(f(c, g, d)) * w.ObservedCG(c, g) / fit);
    }
}

template <class Real>
void scaleToCompDep(BasicThreeWayTable<Real>& f, const FitWork<Real>& w, const TableDims& dims) {
  using P = Precision<Real>;
  using E = typename P::Eval;
  for (std::int32_t c = 1; c <= dims.CompositionCount; ++c)
    for (std::int32_t d = 1; d <= dims.DependentLevelCount; ++d) {
      Real fit = w.FittedCD(c, d);
      if (fit == 0) continue;
      for (std::int32_t g = 1; g <= dims.RateGroupCount; ++g)
        f(c, g, d) = P::store(E(f(c, g, d)) * w.ObservedCD(c, d) / fit);
    }
}

template <class Real>
void scaleToGroupDep(BasicThreeWayTable<Real>& f, const FitWork<Real>& w, const TableDims& dims) {
  using P = Precision<Real>;
  using E = typename P::Eval;
  for (std::int32_t g = 1; g <= dims.RateGroupCount; ++g)
    for (std::int32_t d = 1; d <= dims.DependentLevelCount; ++d) {
      Real fit = w.FittedGD(g, d);
      if (fit == 0) continue;
      for (std::int32_t c = 1; c <= dims.CompositionCount; ++c)
        f(c, g, d) = P::store(E(f(c, g, d)) * w.ObservedGD(g, d) / fit);
    }
}

// The mean absolute difference of the observed and the fitted CG margin.
template <class Real>
Real compGroupDeviation(const FitWork<Real>& w, const TableDims& dims) {
  using P = Precision<Real>;
  using E = typename P::Eval;
  RoundedSum<Real> sum;
  for (std::int32_t c = 1; c <= dims.CompositionCount; ++c)
    for (std::int32_t g = 1; g <= dims.RateGroupCount; ++g)
      sum += std::fabs(E(w.ObservedCG(c, g)) - w.FittedCG(c, g));
  // A table without cells has no deviation (before any TABLE).
  std::int32_t cells = dims.CompositionCount * dims.RateGroupCount;
  if (cells == 0) return 0;
  return P::store(E(sum.value) / cells);
}

// The statistics are written in 32 bits whatever the width of the fit.
template <class Real>
void writeFitStatistics(const BasicThreeWayTable<Real>& observed, const BasicThreeWayTable<Real>& fitted,
                        const TableDims& dims, std::int32_t cycles, Real deviation, frame::Report& report) {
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
  report.write(kStatistics, {pearson.value, likelihoodRatio, dissimilarity, degrees, cycles,
                             static_cast<float>(deviation)});
}

}  // namespace

template <class Real>
void SumCompGroupMargin(const BasicThreeWayTable<Real>& table, CompGroupMargin<Real>& margin,
                        const TableDims& dims) {
  using E = typename Precision<Real>::Eval;
  for (std::int32_t c = 1; c <= dims.CompositionCount; ++c)
    for (std::int32_t g = 1; g <= dims.RateGroupCount; ++g) {
      E sum = 0;
      for (std::int32_t d = 1; d <= dims.DependentLevelCount; ++d) sum += table(c, g, d);
      margin(c, g) = Precision<Real>::store(sum);
    }
}

template <class Real>
void SumCompDepMargin(const BasicThreeWayTable<Real>& table, CompDepMargin<Real>& margin,
                      const TableDims& dims) {
  using E = typename Precision<Real>::Eval;
  for (std::int32_t c = 1; c <= dims.CompositionCount; ++c)
    for (std::int32_t d = 1; d <= dims.DependentLevelCount; ++d) {
      E sum = 0;
      for (std::int32_t g = 1; g <= dims.RateGroupCount; ++g) sum += table(c, g, d);
      margin(c, d) = Precision<Real>::store(sum);
    }
}

template <class Real>
void SumGroupDepMargin(const BasicThreeWayTable<Real>& table, GroupDepMargin<Real>& margin,
                       const TableDims& dims) {
  using E = typename Precision<Real>::Eval;
  for (std::int32_t g = 1; g <= dims.RateGroupCount; ++g)
    for (std::int32_t d = 1; d <= dims.DependentLevelCount; ++d) {
      E sum = 0;
      for (std::int32_t c = 1; c <= dims.CompositionCount; ++c) sum += table(c, g, d);
      margin(g, d) = Precision<Real>::store(sum);
    }
}

template <class Real>
void FitNoThreeFactorModel(BasicThreeWayTable<Real>& working, BasicThreeWayTable<Real>& fitted,
                           FitWork<Real>& work, const TableDims& dims, bool printFitStatistics,
                           float tolerance, std::int32_t maxIterations, frame::Report& report) {
  SumCompGroupMargin(working, work.ObservedCG, dims);
  SumCompDepMargin(working, work.ObservedCD, dims);
  SumGroupDepMargin(working, work.ObservedGD, dims);
  bool converged = false;
  std::int32_t cycles = maxIterations;
  Real deviation = 0;
  for (std::int32_t cycle = 1; cycle <= maxIterations; ++cycle) {
    SumCompGroupMargin(fitted, work.FittedCG, dims);
    scaleToCompGroup(fitted, work, dims);
    SumCompDepMargin(fitted, work.FittedCD, dims);
    scaleToCompDep(fitted, work, dims);
    SumGroupDepMargin(fitted, work.FittedGD, dims);
    scaleToGroupDep(fitted, work, dims);
    SumCompGroupMargin(fitted, work.FittedCG, dims);
    deviation = compGroupDeviation(work, dims);
    if (tolerance >= deviation) {
      converged = true;
      cycles = cycle;
      break;
    }
  }
  if (printFitStatistics) {
    writeFitStatistics(working, fitted, dims, cycles, deviation, report);
    if (!converged) {
      static const frame::Layout kTwoEmpty{"(//)"};
      report.warningBlock({{"  THE ALGORITHM DID NOT CONVERGE FOR MODEL OF NO 3-FACTOR INTERACTION"}});
      report.write(kTwoEmpty);
    }
  }
  for (std::int32_t c = 1; c <= dims.CompositionCount; ++c)
    for (std::int32_t g = 1; g <= dims.RateGroupCount; ++g)
      for (std::int32_t d = 1; d <= dims.DependentLevelCount; ++d) working(c, g, d) = fitted(c, g, d);
}

template <class Real>
bool HasZeroMargin(const BasicThreeWayTable<Real>& table, FitWork<Real>& work, const TableDims& dims,
                   std::int32_t rateType) {
  SumGroupDepMargin(table, work.ObservedGD, dims);
  for (std::int32_t g = 1; g <= dims.RateGroupCount; ++g)
    for (std::int32_t d = 1; d <= dims.DependentLevelCount; ++d)
      if (!(work.ObservedGD(g, d) > 0)) return true;
  if (rateType >= 1) {
    SumCompGroupMargin(table, work.ObservedCG, dims);
    for (std::int32_t c = 1; c <= dims.CompositionCount; ++c)
      for (std::int32_t g = 1; g <= dims.RateGroupCount; ++g)
        if (!(work.ObservedCG(c, g) > 0)) return true;
  }
  if (rateType == 1 || rateType == 2 || rateType == 5) {
    SumCompDepMargin(table, work.ObservedCD, dims);
    for (std::int32_t c = 1; c <= dims.CompositionCount; ++c)
      for (std::int32_t d = 1; d <= dims.DependentLevelCount; ++d)
        if (!(work.ObservedCD(c, d) > 0)) return true;
  }
  return false;
}

bool HasNegativeCell(const ThreeWayTable& table, const TableDims& dims) {
  for (std::int32_t c = 1; c <= dims.CompositionCount; ++c)
    for (std::int32_t g = 1; g <= dims.RateGroupCount; ++g)
      for (std::int32_t d = 1; d <= dims.DependentLevelCount; ++d)
        if (table(c, g, d) < 0.0f) return true;
  return false;
}

template void SumCompGroupMargin(const ThreeWayTable&, CompGroupMargin<float>&, const TableDims&);
template void SumCompDepMargin(const ThreeWayTable&, CompDepMargin<float>&, const TableDims&);
template void SumGroupDepMargin(const ThreeWayTable&, GroupDepMargin<float>&, const TableDims&);
template void FitNoThreeFactorModel(ThreeWayTable&, ThreeWayTable&, FitWork<float>&, const TableDims&, bool,
                                    float, std::int32_t, frame::Report&);
template void FitNoThreeFactorModel(ThreeWayTable64&, ThreeWayTable64&, FitWork<double>&, const TableDims&,
                                    bool, float, std::int32_t, frame::Report&);
template bool HasZeroMargin(const ThreeWayTable&, FitWork<float>&, const TableDims&, std::int32_t);
template bool HasZeroMargin(const ThreeWayTable64&, FitWork<double>&, const TableDims&, std::int32_t);

}  // namespace rates
