// Orthogonal polynomial contrasts over equally spaced level scores, and the
// grouping of a design card's variables by their level counts.
#pragma once

#include <cstdint>
#include <span>
#include <utility>

namespace loglinear {

// Integer polynomials are generated for at most this many levels (their
// intermediate values stay far inside 32 bits); more levels get the normed ones.
inline constexpr std::int32_t kMaxIntegerPolynomialLevels = 10;

// Divides an integer polynomial row by its common factors, smallest first,
// judged on its first half (the rows are symmetric or antisymmetric).
void reduceIntegerRow(std::span<std::int32_t> row);

// The L - 1 integer polynomial rows of degree 1 to L - 1 at the L levels,
// stored row after row into `rows` (L(L-1) values), each reduced by its
// common factors.  The linear scores run L-1, L-3, ..., 1-L, or reversed when
// `firstLevelLowest`.  L is at most kMaxIntegerPolynomialLevels.
void integerPolynomials(std::int32_t levels, bool firstLevelLowest, std::span<std::int32_t> rows);

// The same rows in 32-bit reals, each scaled to unit length.
void normedPolynomials(std::int32_t levels, bool firstLevelLowest, std::span<float> rows);

// The sum of the squares of a row, rounded to 32 bits after every addition.
float roundedSquareSum(std::span<const float> row);

// Rearranges a variable list so that variables with equal level counts
// stand next to each other, the groups in the order of their first member.
// `levelsOf(v)` is the level count of variable v.
template <class LevelsOf>
void arrangeByLevelCount(std::span<std::int32_t> variables, LevelsOf levelsOf) {
  const std::size_t n = variables.size();
  std::size_t next = 1;  // where the next member of the current group goes
  for (std::size_t p = 0; p + 2 < n; ++p) {
    if (p < next - 1) continue;  // already placed in the group just built
    const std::int32_t levels = levelsOf(variables[p]);
    for (std::size_t j = p + 1; j < n; ++j) {
      if (levelsOf(variables[j]) == levels) std::swap(variables[j], variables[next++]);
    }
    ++next;
  }
}

}  // namespace loglinear
