/*
 * Walks the subsets of one size over an ascending candidate list and tests a subset against the
 * fitted margins. A walk starts with first and goes on with advance until that returns false. Both
 * calls need the same candidates, because position holds indices into that list and variables is
 * refilled from it.
 */
#include "loglinear/parameters_subsets.h"

namespace loglinear {

SubsetCandidates SubsetCandidates::all(std::int32_t variableCount) {
  SubsetCandidates candidates;
  for (std::int32_t v = 1; v <= variableCount; ++v) candidates.variables[candidates.count++] = v;
  return candidates;
}

SubsetCandidates SubsetCandidates::withSeveralLevels(const TableShape& shape) {
  SubsetCandidates candidates;
  for (std::int32_t v = 1; v <= shape.variableCount; ++v) {
    if (shape.levels[v] > 1) candidates.variables[candidates.count++] = v;
  }
  return candidates;
}

bool EffectSubset::first(std::int32_t size, const SubsetCandidates& candidates,
                         EffectSubset& subset) {
  if (size > candidates.count) return false;
  subset.size = size;
  for (std::int32_t i = 0; i < size; ++i) {
    subset.position[i] = i;
    subset.variables[i] = candidates.variables[i];
  }
  return true;
}

bool EffectSubset::advance(const SubsetCandidates& candidates) {
  // The rightmost position that can still move up, then its followers
  // packed right behind it.
  for (std::int32_t i = size - 1; i >= 0; --i) {
    // Each position must leave room for its followers. With 5 candidates and size 3 the upper
    // limits are 2, 3 and 4, so positions 0,3,4 move on to 1,2,3.
    if (position[i] < candidates.count - (size - i)) {
      ++position[i];
      for (std::int32_t j = i + 1; j < size; ++j) position[j] = position[j - 1] + 1;
      for (std::int32_t j = i; j < size; ++j) variables[j] = candidates.variables[position[j]];
      return true;
    }
  }
  return false;
}

bool liesInModel(const EffectSubset& subset, const MarginMatrix& matrix,
                 std::int32_t fittedMarginCount) {
  for (std::int32_t j = 1; j <= fittedMarginCount; ++j) {
    const MarginVariables margin = matrix.column(j);
    std::int32_t row = 0;
    // A subset of size 0 therefore lies in the first margin, while with no fitted margins the
    // answer is false.
    bool holdsAll = true;
    for (std::int32_t v : subset.list()) {
      while (row < margin.count && margin.rows[row] < v) ++row;
      if (row == margin.count || margin.rows[row] != v) {
        holdsAll = false;
        break;
      }
      ++row;
    }
    if (holdsAll) return true;
  }
  return false;
}

}  // namespace loglinear
