/*
 * Writes the results of a fit from the state and changes nothing in it. writeFitReport relies on
 * the fit having left its iteration figures, chi-squares and fitted values there. Without a start
 * table it adds the degrees of freedom and the p-values. The index of dissimilarity, which closes
 * the report, is not kept in the state but computed from the cell tables when it is written.
 */
#include "loglinear/fit_report.h"

#include <algorithm>
#include <cmath>

#include "frame/numeric.h"
#include "loglinear/report_layouts.h"
#include "loglinear/tail_probability.h"

namespace loglinear {
namespace {

using frame::ext;

static const frame::Layout kFitLines{"(' FINAL ITERATION = ',I5/' MAXIMUM DEVIATION = ',F12.5/)"};
static const frame::Layout kNotConverged{"(' ITERATIONS DID NOT CONVERGE SUFFICIENTLY')"};
static const frame::Layout kGoodnessHeading{"(1X,'GOODNESS OF FIT INFORMATION'/)"};
static const frame::Layout kChiSquares{
    "(' PEARSON CHI-SQUARE = ',F20.5/' LIKELIHOOD RATIO CHI-SQUARE = ',F20.5)"};
static const frame::Layout kDegreesOfFreedom{"(' DEGREES OF FREEDOM = ',I9)"};
static const frame::Layout kLikelihoodRatioOver{
    "(' P-VALUE FOR LIKELIHOOD RATIO CHI-SQUARE IS OVER .5')"};
static const frame::Layout kPearsonOver{"(1X,'P-VALUE FOR PEARSON CHI-SQUARE IS OVER .5')"};
static const frame::Layout kLikelihoodRatioValue{
    "(' P-VALUE FOR LIKELIHOOD RATIO CHI-SQUARE = ',F7.5)"};
static const frame::Layout kPearsonValue{"(1X,'P-VALUE FOR PEARSON CHI-SQUARE = ',F7.5)"};
static const frame::Layout kDissimilarity{"(/1X,'INDEX OF DISSIMILARITY = ',F7.5)"};

// Rounding can leave a statistic of a perfect fit a little below 0; its
// tail probability is that of 0.
float tailProbability(float chiSquare, std::int32_t degreesOfFreedom) {
  return computeChiSquareTailProbability(std::max(chiSquare, 0.0f), degreesOfFreedom);
}

void writePValues(const LogLinearState& state, frame::Report& report) {
  const float pearson = tailProbability(state.PearsonChiSquare, state.DegreesOfFreedom);
  const float likelihoodRatio =
      tailProbability(state.LikelihoodRatioChiSquare, state.DegreesOfFreedom);
  // Both OVER lines come before either value line, so the Pearson line can stand first: with 0.3
  // for the likelihood ratio and 0.7 for Pearson, it does. Exactly 0.5 is printed as a value.
  if (likelihoodRatio > 0.5f) report.write(kLikelihoodRatioOver);
  if (pearson > 0.5f) report.write(kPearsonOver);
  if (likelihoodRatio <= 0.5f) report.write(kLikelihoodRatioValue, {likelihoodRatio});
  if (pearson <= 0.5f) report.write(kPearsonValue, {pearson});
}

}  // namespace

float indexOfDissimilarity(const LogLinearState& state) {
  const std::span<const float> observed = state.observedCellCounts();
  const std::span<const float> fitted = state.fittedValues();
  // The start table has its place only after START.
  const std::span<const float> start =
      state.UseStartTable ? state.startTable() : std::span<const float>{};
  frame::RoundedSum<float> total;
  frame::RoundedSum<float> difference;
  for (std::size_t i = 0; i < observed.size(); ++i) {
    // Added before the skip, so cells without a positive start value still count in the total.
    total += observed[i];
    if (state.UseStartTable && !(start[i] > 0.0f)) continue;
    difference += std::fabs(ext(observed[i]) - fitted[i]);
  }
  if (total.value == 0.0f) return 0.0f;
  // Observed 10 and 30 against fitted 20 and 20 differ by 20 in all; over twice the total of 40
  // this gives 0.25.
  return frame::f32(ext(difference.value) / (ext(2.0f) * total.value));
}

void writeFitReport(const LogLinearState& state, frame::Report& report) {
  report.write(kFitLines, {state.FinalIteration, state.MaximumDeviation});
  if (state.NotConverged) {
    report.beginBlock(frame::BlockKind::Warning);
    report.write(kNotConverged);
    report.endBlock(frame::BlockKind::Warning);
  }
  report.write(frame::kSeparatorRuleBetweenEmpty);
  report.write(kGoodnessHeading);
  report.write(kChiSquares, {state.PearsonChiSquare, state.LikelihoodRatioChiSquare});
  if (!state.UseStartTable) {
    report.write(kDegreesOfFreedom, {state.DegreesOfFreedom});
    report.write(kTwoEmptyRecords);
    // Leaves the whole function: with no degrees of freedom, neither the p-values nor the index of
    // dissimilarity is written.
    if (state.DegreesOfFreedom == 0) return;
    writePValues(state, report);
  }
  report.write(kDissimilarity, {indexOfDissimilarity(state)});
}

}  // namespace loglinear
