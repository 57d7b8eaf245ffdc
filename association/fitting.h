// The fitting cycle of the association model: fitted counts, margin sums,
// the Newton steps of each block of parameters and the convergence test.
#pragma once

#include <cstdint>

#include "association/state.h"

namespace association {

using CountTable = Array3<kMaxRows, kMaxColumns, kMaxGroups>;
using MarginTable = Array3<kMaxRows, kMaxColumns>;
using ScoreTable = Array3<kMaxRows, kMaxDimensions, kMaxGroups>;
using DimensionFlags = std::array<std::int32_t, kMaxDimensions + 1>;

// Selectors of sumMargins.
constexpr std::int32_t kColumnMargins = 1;  // margin(column, group)
constexpr std::int32_t kRowMargins = 2;     // margin(row, group)
constexpr std::int32_t kCellMargins = 3;    // margin(row, column), over the groups

// The tables of the Newton steps: each step's own fitted counts and the
// two margins of the main-effect step.
struct FittingWork {
  CountTable stepFitted{0.0};
  MarginTable observedMargin{0.0};
  MarginTable expectedMargin{0.0};
};

// What the settings of the run give the cycles.
struct FitControl {
  double tolerance = 0.0;
  bool orthogonalizeRows = true;     // option 7 off
  bool orthogonalizeColumns = true;  // option 8 off
};

// Fitted = CellWeights x exp(ColTau + ConstantTau + RowTau + sum of MU NU PHI) for
// every cell of the current table.  False when some fitted count is not a
// finite 64-bit real (it is then held as infinity).
bool computeFittedCounts(CountTable& fitted, const AssociationState& state);

void sumMargins(std::int32_t selector, const CountTable& table, MarginTable& margin,
                const AssociationState& state);

// The Newton steps; each is false, and changes nothing, when its fitted
// counts are not finite.
bool updateMainEffects(std::int32_t selector, AssociationState& state, FittingWork& work);
bool updateScores(std::int32_t selector, ScoreTable& updated, const ScoreTable& other,
                  const DimensionFlags& flags, AssociationState& state, FittingWork& work);
bool updateAssociation(AssociationState& state, FittingWork& work);

void testConvergence(AssociationState& state, double tolerance);

// The factor of the check below.  At a maximum-likelihood fit a fitted total
// differs from the observed one by about the changes that the last cycle
// still made, at most the tolerance per cell, times a factor that grows as
// the convergence slows; on generated tables of moderate counts it stayed
// below 360, while fixed points at a tolerance of 1E-6 or less gave above
// 2600.
constexpr double kTotalGapFactor = 400.0;

// After the cycles converged: true when in some group some row or column
// total of the fitted counts, formed as updateMainEffects forms it, differs
// from the observed total O by more than max(kTotalGapFactor x tolerance x n,
// 1E-9 x |O|), n the cells of positive weight in that row or column.  The
// cycles then stopped at a point that is not a fit.
bool fittedTotalsDiffer(const AssociationState& state, double tolerance, FittingWork& work);

enum class CycleOutcome { Continue, Converged, NotFinite };

// One cycle, number `cycle` (1-based).
CycleOutcome runFittingCycle(std::int32_t cycle, AssociationState& state, FittingWork& work,
                             const FitControl& control);

}  // namespace association
