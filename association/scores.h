// Centring and normalisation of the row and column scores.
#pragma once

#include "association/fitting.h"

namespace association {

// Weighted centring of every dimension's scores, the shift moved into the
// main effects and the constant so that no fitted count changes.
void centerScores(AssociationState& state);

// Unit weighted length of every dimension and, unless `skip`, weighted
// orthogonality (among all dimensions in the plain case, against the
// highest restricted dimension in the mixed case), group by group.
void normalizeScores(ScoreTable& scores, int count, const Array3<kMaxRows, kMaxGroups>& weights,
                     const DimensionFlags& flags, bool skip, const TableDims& dims);

}  // namespace association
