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
  GroupLevelSums rateSum, rateSquareSum, logRateSum, logRateSquareSum;
  ContrastLevelSums contrastSum, contrastSquareSum, logContrastSum, logContrastSquareSum;
};

// The replicates rerun the analysis chain in 64-bit reals: removing one
// observation moves a rate by about 1/N of itself, N the count of its group,
// below the rounding of the 32-bit chain once N passes about 1E6.
struct ReplicateWork {
  ThreeWayTable64 workingTable, adjustedTable, logTable, fittedTable;
  // Without option 3: the logarithms of the working table, of which a
  // replicate changes only its own cell.
  ThreeWayTable64 cellLogs;
  std::array<double, kMaxGroups + 1> groupTotals{};
  BasicGroupLevelMatrix<double> rates, logRates;
  BasicContrastLevelMatrix<double> contrasts, logContrasts;
  AdjustmentWork<double> adjustment;
  FitWork<double> fit;
};

// The scratch of the analysis chain and of the replicates that rerun it.
struct AnalysisWork {
  AdjustmentWork<float> adjustment;
  FitWork<float> fit;
  JackknifeSums jackknife;
  ReplicateWork replicates;
};

// Reruns the analysis once per cell with one observation removed and writes
// the jackknife sections.  The module's 32-bit tables and results stay as
// the analysis left them.
void computeJackknifeDeviations(const RateState& state, AnalysisWork& work, float tolerance,
                                std::int32_t maxIterations, frame::Report& report);

}  // namespace rates
