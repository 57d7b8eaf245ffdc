// Starting values of the association model: main effects from the averaged
// log counts and, with dimensions, PHI, MU and NU from the singular value
// decomposition of the weighted residual matrix of each group.
#pragma once

#include <cstdint>

#include "association/state.h"

namespace association {

// The routine's own work storage; it keeps its contents from one call to
// the next, and the decomposition works in it in place.
struct StartingWork {
  Array3<kMaxRows, kMaxColumns> logCounts{0.0};  // of one group, floored
  Array3<kMaxRows> rowSums{0.0};                 // of the log counts
  Array3<kMaxColumns> columnSums{0.0};
  Array3<kMaxRows, kMaxColumns> residuals{0.0};  // then V in its leading block
  Array3<kMaxRows, kMaxRows> leftVectors{0.0};   // the identity, then U'
  Array3<kMaxColumns> singularValues{0.0};
  Array3<2 * kMaxColumns> decompositionWork{0.0};
  Array3<kMaxGroups> groupTotals{0.0};  // over the cells of positive weight
  double grandTotal = 0.0;              // the sum of the group totals
};

// The floor below which a count enters as ln 0.001.
constexpr double kCountFloor = 0.001;

void computeStartingValues(AssociationState& state, StartingWork& work);

}  // namespace association
