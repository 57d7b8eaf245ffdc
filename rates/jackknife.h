// Jackknife estimates and standard deviations of the rates, log-rates,
// contrasts and log-contrasts (option 4).
#pragma once

#include "frame/messages.h"
#include "rates/adjustment.h"
#include "rates/no_three_factor_fit.h"
#include "rates/state.h"

namespace rates {

using GroupLevelSums = Matrix<double, kMaxGroups, kMaxLevels>;
using ContrastLevelSums = Matrix<double, kMaxContrasts, kMaxLevels>;

// The weighted sums of the replicates; afterwards the means (the sums) and
// the standard deviations (the square sums).
struct JackknifeSums {
  GroupLevelSums RateSum, RateSquareSum, LogRateSum, LogRateSquareSum;
  ContrastLevelSums ContrastSum, ContrastSquareSum, LogContrastSum, LogContrastSquareSum;
};

// The scratch of the analysis chain that the replicates rerun.
struct AnalysisWork {
  AdjustmentWork Adjustment;
  FitWork Fit;
  JackknifeSums Jackknife;
};

// Reruns the analysis once per cell with one observation removed and writes
// the jackknife sections.
void ComputeJackknifeDeviations(RateState& state, AnalysisWork& work, float tolerance,
                                std::int32_t maxIterations, frame::Report& report);

}  // namespace rates
