// The EffectSubsets of the parameter report: sets of variables visited by
// size in lexicographic order, and whether a fitted margin holds one.
#pragma once

#include <array>
#include <cstdint>
#include <span>

#include "loglinear/margin_matrix.h"

namespace loglinear {

struct EffectSubset {
  std::array<std::int32_t, kMaxVariables> variables{};  // ascending
  std::int32_t size = 0;

  // The first subset of `size` variables: 1 .. size.
  static EffectSubset first(std::int32_t size);
  // The lexicographic successor among the subsets of variables 1 ..
  // `variableCount` of the same size; false after the last one.
  bool advance(std::int32_t variableCount);

  std::span<const std::int32_t> list() const {
    return {variables.data(), static_cast<std::size_t>(size)};
  }
};

// True when one of the fitted margins 1 .. fittedMarginCount holds every
// variable of the subset (a merge walk of the two ascending lists; a
// margin's column ends at its first 0).
bool liesInModel(const EffectSubset& subset, const MarginMatrix& matrix,
                 std::int32_t fittedMarginCount);

}  // namespace loglinear
