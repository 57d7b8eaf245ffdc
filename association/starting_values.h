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
  Array3<kMaxRows, kMaxColumns> logCounts{0.0};   // L
  Array3<kMaxRows> rowSums{0.0};                  // RS
  Array3<kMaxColumns> columnSums{0.0};            // CS
  Array3<kMaxRows, kMaxColumns> residuals{0.0};   // Z, then V in its leading block
  Array3<kMaxRows, kMaxRows> leftVectors{0.0};    // identity, then U'
  Array3<kMaxColumns> singularValues{0.0};        // S
  Array3<2 * kMaxColumns> decompositionWork{0.0};
  Array3<kMaxGroups> groupTotals{0.0};            // N(k)
  double grandTotal = 0.0;                        // T
};

// The floor below which a count enters as ln 0.001.
constexpr double kCountFloor = 0.001;

void computeStartingValues(AssociationState& state, StartingWork& work);

}  // namespace association
