#include "rates/no_three_factor_fit.h"

#include <cmath>

#include "frame/numeric.h"

namespace rates {

namespace {

using frame::ext;
using frame::f32;

// F(c,g,d) := F(c,g,d) x observed / fitted for every cell under a margin
// cell; a fitted total of 0 leaves its cells as they are.
void scaleToCompGroup(ThreeWayTable& f, const FitWork& w, const TableDims& dims) {
  for (std::int32_t c = 1; c <= dims.CompositionCount; ++c)
    for (std::int32_t g = 1; g <= dims.RateGroupCount; ++g) {
      float fit = w.FittedCG(c, g);
      if (fit == 0.0f) continue;
      for (std::int32_t d = 1; d <= dims.DependentLevelCount; ++d)
        f(c, g, d) = f32(ext(f(c, g, d)) * w.ObservedCG(c, g) / fit);
    }
}

void scaleToCompDep(ThreeWayTable& f, const FitWork& w, const TableDims& dims) {
  for (std::int32_t c = 1; c <= dims.CompositionCount; ++c)
    for (std::int32_t d = 1; d <= dims.DependentLevelCount; ++d) {
      float fit = w.FittedCD(c, d);
      if (fit == 0.0f) continue;
      for (std::int32_t g = 1; g <= dims.RateGroupCount; ++g)
        f(c, g, d) = f32(ext(f(c, g, d)) * w.ObservedCD(c, d) / fit);
    }
}

void scaleToGroupDep(ThreeWayTable& f, const FitWork& w, const TableDims& dims) {
  for (std::int32_t g = 1; g <= dims.RateGroupCount; ++g)
    for (std::int32_t d = 1; d <= dims.DependentLevelCount; ++d) {
      float fit = w.FittedGD(g, d);
      if (fit == 0.0f) continue;
      for (std::int32_t c = 1; c <= dims.CompositionCount; ++c)
        f(c, g, d) = f32(ext(f(c, g, d)) * w.ObservedGD(g, d) / fit);
    }
}

// The mean absolute difference of the observed and the fitted CG margin.
float compGroupDeviation(const FitWork& w, const TableDims& dims) {
  frame::RoundedSum<float> sum;
  for (std::int32_t c = 1; c <= dims.CompositionCount; ++c)
    for (std::int32_t g = 1; g <= dims.RateGroupCount; ++g)
      sum += std::fabs(ext(w.ObservedCG(c, g)) - w.FittedCG(c, g));
  // A table without cells has no deviation (before any TABLE).
  std::int32_t cells = dims.CompositionCount * dims.RateGroupCount;
  if (cells == 0) return 0.0f;
  return f32(ext(sum.value) / cells);
}

void writeFitStatistics(const ThreeWayTable& observed, const ThreeWayTable& fitted, const TableDims& dims,
                        std::int32_t cycles, float deviation, frame::Report& report) {
  frame::RoundedSum<float> total, absolute, pearson, logSum;
  for (std::int32_t c = 1; c <= dims.CompositionCount; ++c)
    for (std::int32_t g = 1; g <= dims.RateGroupCount; ++g)
      for (std::int32_t d = 1; d <= dims.DependentLevelCount; ++d) {
        float o = observed(c, g, d);
        float f = fitted(c, g, d);
        total += o;
        absolute += std::fabs(ext(o) - f);
        if (f != 0.0f) {
          ext difference = ext(o) - f;
          pearson += difference * difference / f;
        }
        if (o >= 0.1f && f != 0.0f) logSum += ext(o) * frame::checkedLog(ext(o) / f);
      }
  std::int32_t degrees =
      (dims.CompositionCount - 1) * (dims.RateGroupCount - 1) * (dims.DependentLevelCount - 1);
  // A table without observations has no dissimilarity.
  float dissimilarity = total.value == 0.0f ? 0.0f : f32(ext(absolute.value) / (ext(2) * total.value));
  float likelihoodRatio = f32(ext(2) * logSum.value);
  static const frame::Layout kStatistics{
      "(//' FIT STATISTICS FOR MODEL OF NO 3-FACTOR INTERACTION:  '/' PEARSON     =',F20.5/"
      "' LIKELIHOOD-RATIO=',F20.5/' INDEX OF DISSIMILARITY=',F12.6/' DEGREES OF FREEDOM=',I6/"
      "' ITERATIONS  =',I6/' DEVIATION   = ',F10.7//)"};
  report.write(kStatistics,
               {pearson.value, likelihoodRatio, dissimilarity, degrees, cycles, deviation});
}

}  // namespace

void SumCompGroupMargin(const ThreeWayTable& table, CompGroupMargin& margin, const TableDims& dims) {
  for (std::int32_t c = 1; c <= dims.CompositionCount; ++c)
    for (std::int32_t g = 1; g <= dims.RateGroupCount; ++g) {
      ext sum = 0;
      for (std::int32_t d = 1; d <= dims.DependentLevelCount; ++d) sum += table(c, g, d);
      margin(c, g) = f32(sum);
    }
}

void SumCompDepMargin(const ThreeWayTable& table, CompDepMargin& margin, const TableDims& dims) {
  for (std::int32_t c = 1; c <= dims.CompositionCount; ++c)
    for (std::int32_t d = 1; d <= dims.DependentLevelCount; ++d) {
      ext sum = 0;
      for (std::int32_t g = 1; g <= dims.RateGroupCount; ++g) sum += table(c, g, d);
      margin(c, d) = f32(sum);
    }
}

void SumGroupDepMargin(const ThreeWayTable& table, GroupDepMargin& margin, const TableDims& dims) {
  for (std::int32_t g = 1; g <= dims.RateGroupCount; ++g)
    for (std::int32_t d = 1; d <= dims.DependentLevelCount; ++d) {
      ext sum = 0;
      for (std::int32_t c = 1; c <= dims.CompositionCount; ++c) sum += table(c, g, d);
      margin(g, d) = f32(sum);
    }
}

void FitNoThreeFactorModel(ThreeWayTable& working, ThreeWayTable& fitted, FitWork& work,
                           const TableDims& dims, bool printFitStatistics, float tolerance,
                           std::int32_t maxIterations, frame::Report& report) {
  SumCompGroupMargin(working, work.ObservedCG, dims);
  SumCompDepMargin(working, work.ObservedCD, dims);
  SumGroupDepMargin(working, work.ObservedGD, dims);
  bool converged = false;
  std::int32_t cycles = maxIterations;
  float deviation = 0.0f;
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

bool HasZeroMargin(const ThreeWayTable& table, FitWork& work, const TableDims& dims,
                   std::int32_t rateType) {
  SumGroupDepMargin(table, work.ObservedGD, dims);
  for (std::int32_t g = 1; g <= dims.RateGroupCount; ++g)
    for (std::int32_t d = 1; d <= dims.DependentLevelCount; ++d)
      if (!(work.ObservedGD(g, d) > 0.0f)) return true;
  if (rateType >= 1) {
    SumCompGroupMargin(table, work.ObservedCG, dims);
    for (std::int32_t c = 1; c <= dims.CompositionCount; ++c)
      for (std::int32_t g = 1; g <= dims.RateGroupCount; ++g)
        if (!(work.ObservedCG(c, g) > 0.0f)) return true;
  }
  if (rateType == 1 || rateType == 2 || rateType == 5) {
    SumCompDepMargin(table, work.ObservedCD, dims);
    for (std::int32_t c = 1; c <= dims.CompositionCount; ++c)
      for (std::int32_t d = 1; d <= dims.DependentLevelCount; ++d)
        if (!(work.ObservedCD(c, d) > 0.0f)) return true;
  }
  return false;
}

}  // namespace rates
