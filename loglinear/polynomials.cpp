/*
 * Builds contrast rows by a recurrence: each row is the linear row times the row before, made
 * orthogonal to the constant row or to the row two back. Rows must be filled in order of degree,
 * since each step reads the finished earlier ones. The integer version divides out common factors
 * after each step, the real one scales to unit length. With fewer than two levels the caller's
 * span is left untouched.
 */
#include "loglinear/polynomials.h"

#include <cstdlib>

#include "frame/numeric.h"

namespace loglinear {

using frame::ext;
using frame::f32;

void reduceIntegerRow(std::span<std::int32_t> row) {
  if (row.empty()) return;
  // The middle value of an odd length is included: 5 values give 3, and 4 give 2.
  const std::span<std::int32_t> firstHalf = row.first(1 + (row.size() - 1) / 2);
  // Zero means that no nonzero value was found, so a row of zeros skips the division loop.
  std::int32_t smallest = 0;
  for (std::int32_t value : firstHalf) {
    std::int32_t magnitude = std::abs(value);
    if (magnitude != 0 && (smallest == 0 || magnitude < smallest)) smallest = magnitude;
  }
  auto dividesAll = [&](std::int32_t d) {
    for (std::int32_t value : firstHalf) {
      if (value % d != 0) return false;
    }
    return true;
  };
  while (smallest > 1) {
    // The search restarts at 2 after every division because a factor can repeat: 16,-16 is halved
    // four times. No divisor above the smallest nonzero magnitude can divide it, which ends the
    // search.
    std::int32_t divisor = 2;
    while (divisor <= smallest && !dividesAll(divisor)) ++divisor;
    if (divisor > smallest) return;
    for (std::int32_t& value : row) value /= divisor;
    smallest /= divisor;
  }
}

namespace {

// Row m (1-based) of a matrix of rows of `levels` values.
template <class T>
std::span<T> matrixRow(std::span<T> rows, std::int32_t levels, std::int32_t m) {
  return rows.subspan(static_cast<std::size_t>((m - 1) * levels), static_cast<std::size_t>(levels));
}

// x(t) = L - 2t + 1, or its negative when the first level is the lowest.
std::int32_t linearScore(std::int32_t levels, std::int32_t t, bool firstLevelLowest) {
  // Four levels give 3, 1, -1, -3. Negating these scores flips the rows of odd degree and leaves
  // those of even degree unchanged.
  std::int32_t score = levels - 2 * t + 1;
  return firstLevelLowest ? -score : score;
}

void normalise(std::span<float> row) {
  const float factor = f32(1.0L / frame::checkedSqrt(roundedSquareSum(row)));
  for (float& value : row) value = f32(ext(value) * factor);
}

}  // namespace

void integerPolynomials(std::int32_t levels, bool firstLevelLowest, std::span<std::int32_t> rows) {
  if (levels < 2) return;
  const std::span<std::int32_t> x = matrixRow(rows, levels, 1);
  for (std::int32_t t = 1; t <= levels; ++t) x[t - 1] = linearScore(levels, t, firstLevelLowest);
  reduceIntegerRow(x);
  // The three-term recurrence, kept in integers by multiplying through by
  // the squared length of the row two back (L for the constant row 0).
  for (std::int32_t m = 2; m < levels; ++m) {
    const std::span<std::int32_t> row = matrixRow(rows, levels, m);
    const std::span<const std::int32_t> previous = matrixRow(rows, levels, m - 1);
    for (std::int32_t t = 0; t < levels; ++t) row[t] = x[t] * previous[t];
    if (m == 2) {
      std::int32_t sum = 0;
      for (std::int32_t y : row) sum += y;
      // For four levels the products 9,1,1,9 sum to 20, giving 16,-16,-16,16, which reduces to
      // 1,-1,-1,1.
      for (std::int32_t& y : row) y = levels * y - sum;
    } else {
      const std::span<const std::int32_t> twoBack = matrixRow(rows, levels, m - 2);
      std::int32_t s1 = 0;
      std::int32_t s2 = 0;
      for (std::int32_t t = 0; t < levels; ++t) {
        s1 += twoBack[t] * twoBack[t];
        s2 += twoBack[t] * row[t];
      }
      // No correction against row m - 1 is needed: its squares are symmetric and x is
      // antisymmetric, so that sum cancels. For four levels and m = 3, s1 = 20 and s2 = 16 turn
      // 3,-1,1,-3 into 12,-36,36,-12, reduced to 1,-3,3,-1.
      for (std::int32_t t = 0; t < levels; ++t) row[t] = s1 * row[t] - s2 * twoBack[t];
    }
    reduceIntegerRow(row);
  }
}

void normedPolynomials(std::int32_t levels, bool firstLevelLowest, std::span<float> rows) {
  if (levels < 2) return;
  const std::span<float> x = matrixRow(rows, levels, 1);
  for (std::int32_t t = 1; t <= levels; ++t) {
    x[t - 1] = static_cast<float>(linearScore(levels, t, firstLevelLowest));
  }
  normalise(x);
  for (std::int32_t m = 2; m < levels; ++m) {
    const std::span<float> row = matrixRow(rows, levels, m);
    const std::span<const float> previous = matrixRow(rows, levels, m - 1);
    for (std::int32_t t = 0; t < levels; ++t) row[t] = f32(ext(x[t]) * previous[t]);
    if (m == 2) {
      frame::RoundedSum<float> sum;
      for (float y : row) sum += y;
      // Multiplying by the level count instead of dividing the sum changes only the scale, which
      // normalise removes.
      for (float& y : row) y = f32(ext(levels) * y - sum.value);
    } else {
      const std::span<const float> twoBack = matrixRow(rows, levels, m - 2);
      frame::RoundedSum<float> s1;
      frame::RoundedSum<float> s2;
      for (std::int32_t t = 0; t < levels; ++t) {
        s1 += ext(twoBack[t]) * twoBack[t];
        s2 += ext(row[t]) * twoBack[t];
      }
      // The row two back already has unit length, so s1 differs from 1 only by rounding.
      for (std::int32_t t = 0; t < levels; ++t) {
        row[t] = f32(ext(s1.value) * row[t] - ext(s2.value) * twoBack[t]);
      }
    }
    normalise(row);
  }
}

float roundedSquareSum(std::span<const float> row) {
  frame::RoundedSum<float> sum;
  for (float value : row) sum += ext(value) * value;
  return sum.value;
}

}  // namespace loglinear
