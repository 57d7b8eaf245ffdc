#include "loglinear/parameters_subsets.h"

namespace loglinear {

EffectSubset EffectSubset::first(std::int32_t size) {
  EffectSubset subset;
  subset.size = size;
  for (std::int32_t i = 0; i < size; ++i) subset.variables[i] = i + 1;
  return subset;
}

bool EffectSubset::advance(std::int32_t variableCount) {
  // The rightmost variable that can still move up, then its followers
  // packed right behind it.
  for (std::int32_t i = size - 1; i >= 0; --i) {
    if (variables[i] < variableCount - (size - 1 - i)) {
      ++variables[i];
      for (std::int32_t j = i + 1; j < size; ++j) variables[j] = variables[j - 1] + 1;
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
