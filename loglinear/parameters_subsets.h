// The EffectSubsets of the parameter report: sets of variables visited by
// size in lexicographic order, and whether a fitted margin holds one.
#pragma once

#include <array>
#include <cstdint>
#include <span>

#include "loglinear/margin_matrix.h"

namespace loglinear {

// The variables that a subset of one size may hold, ascending.
struct SubsetCandidates {
  std::array<std::int32_t, kMaxVariables> variables{};
  std::int32_t count = 0;

  // Every variable 1 .. variableCount.
  static SubsetCandidates all(std::int32_t variableCount);
  // The variables with more than one level: a one-level variable has no
  // degree of freedom, so no interaction holds one.
  static SubsetCandidates withSeveralLevels(const TableShape& shape);
};

struct EffectSubset {
  std::array<std::int32_t, kMaxVariables> variables{};  // ascending
  std::array<std::int32_t, kMaxVariables> position{};   // in the candidates
  std::int32_t size = 0;

  // The first subset of `size` of the candidates (the `size` lowest);
  // false when there are fewer candidates than that.
  static bool first(std::int32_t size, const SubsetCandidates& candidates, EffectSubset& subset);
  // The lexicographic successor among the subsets of the candidates of the
  // same size; false after the last one.
  bool advance(const SubsetCandidates& candidates);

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
