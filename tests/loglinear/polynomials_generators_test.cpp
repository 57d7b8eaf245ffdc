// The polynomial generators against exact orthogonal polynomials obtained
// by Gram-Schmidt with fractions (tools/design_polynomials.py 3 12), first
// level highest.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <vector>

#include "loglinear/polynomials.h"

namespace loglinear {
namespace {

struct ExactRows {
  std::int32_t levels;
  std::vector<std::vector<std::int32_t>> rows;
};

const std::vector<ExactRows>& exactTable() {
  static const std::vector<ExactRows> table{
      {3, {{1, 0, -1}, {1, -2, 1}}},
      {4, {{3, 1, -1, -3}, {1, -1, -1, 1}, {1, -3, 3, -1}}},
      {5, {{2, 1, 0, -1, -2}, {2, -1, -2, -1, 2}, {1, -2, 0, 2, -1}, {1, -4, 6, -4, 1}}},
      {6,
       {{5, 3, 1, -1, -3, -5},
        {5, -1, -4, -4, -1, 5},
        {5, -7, -4, 4, 7, -5},
        {1, -3, 2, 2, -3, 1},
        {1, -5, 10, -10, 5, -1}}},
      {7,
       {{3, 2, 1, 0, -1, -2, -3},
        {5, 0, -3, -4, -3, 0, 5},
        {1, -1, -1, 0, 1, 1, -1},
        {3, -7, 1, 6, 1, -7, 3},
        {1, -4, 5, 0, -5, 4, -1},
        {1, -6, 15, -20, 15, -6, 1}}},
      {8,
       {{7, 5, 3, 1, -1, -3, -5, -7},
        {7, 1, -3, -5, -5, -3, 1, 7},
        {7, -5, -7, -3, 3, 7, 5, -7},
        {7, -13, -3, 9, 9, -3, -13, 7},
        {7, -23, 17, 15, -15, -17, 23, -7},
        {1, -5, 9, -5, -5, 9, -5, 1},
        {1, -7, 21, -35, 35, -21, 7, -1}}},
      {9,
       {{4, 3, 2, 1, 0, -1, -2, -3, -4},
        {28, 7, -8, -17, -20, -17, -8, 7, 28},
        {14, -7, -13, -9, 0, 9, 13, 7, -14},
        {14, -21, -11, 9, 18, 9, -11, -21, 14},
        {4, -11, 4, 9, 0, -9, -4, 11, -4},
        {4, -17, 22, 1, -20, 1, 22, -17, 4},
        {1, -6, 14, -14, 0, 14, -14, 6, -1},
        {1, -8, 28, -56, 70, -56, 28, -8, 1}}},
      {10,
       {{9, 7, 5, 3, 1, -1, -3, -5, -7, -9},
        {6, 2, -1, -3, -4, -4, -3, -1, 2, 6},
        {42, -14, -35, -31, -12, 12, 31, 35, 14, -42},
        {18, -22, -17, 3, 18, 18, 3, -17, -22, 18},
        {6, -14, 1, 11, 6, -6, -11, -1, 14, -6},
        {3, -11, 10, 6, -8, -8, 6, 10, -11, 3},
        {9, -47, 86, -42, -56, 56, 42, -86, 47, -9},
        {1, -7, 20, -28, 14, 14, -28, 20, -7, 1},
        {1, -9, 36, -84, 126, -126, 84, -36, 9, -1}}},
      {11,
       {{5, 4, 3, 2, 1, 0, -1, -2, -3, -4, -5},
        {15, 6, -1, -6, -9, -10, -9, -6, -1, 6, 15},
        {30, -6, -22, -23, -14, 0, 14, 23, 22, 6, -30},
        {6, -6, -6, -1, 4, 6, 4, -1, -6, -6, 6},
        {3, -6, -1, 4, 4, 0, -4, -4, 1, 6, -3},
        {15, -48, 29, 36, -12, -40, -12, 36, 29, -48, 15},
        {5, -23, 33, -2, -28, 0, 28, 2, -33, 23, -5},
        {5, -31, 73, -68, -14, 70, -14, -68, 73, -31, 5},
        {1, -8, 27, -48, 42, 0, -42, 48, -27, 8, -1},
        {1, -10, 45, -120, 210, -252, 210, -120, 45, -10, 1}}},
      {12,
       {{11, 9, 7, 5, 3, 1, -1, -3, -5, -7, -9, -11},
        {55, 25, 1, -17, -29, -35, -35, -29, -17, 1, 25, 55},
        {33, -3, -21, -25, -19, -7, 7, 19, 25, 21, 3, -33},
        {33, -27, -33, -13, 12, 28, 28, 12, -13, -33, -27, 33},
        {33, -57, -21, 29, 44, 20, -20, -44, -29, 21, 57, -33},
        {11, -31, 11, 25, 4, -20, -20, 4, 25, 11, -31, 11},
        {55, -225, 251, 83, -204, -140, 140, 204, -83, -251, 225, -55},
        {11, -61, 119, -65, -74, 70, 70, -74, -65, 119, -61, 11},
        {11, -79, 227, -303, 102, 210, -210, -102, 303, -227, 79, -11},
        {1, -9, 35, -75, 90, -42, -42, 90, -75, 35, -9, 1},
        {1, -11, 55, -165, 330, -462, 462, -330, 165, -55, 11, -1}}},
  };
  return table;
}

// The first level lowest reverses every row (each is symmetric or
// antisymmetric in the levels).
std::vector<std::int32_t> reversed(const std::vector<std::int32_t>& row) {
  return {row.rbegin(), row.rend()};
}

TEST(PolynomialGenerators, IntegerRowsMatchExactPolynomialsUpToTenLevels) {
  for (const ExactRows& exact : exactTable()) {
    if (exact.levels > kMaxIntegerPolynomialLevels) continue;
    for (bool lowest : {false, true}) {
      SCOPED_TRACE(testing::Message() << exact.levels << " levels, first level lowest " << lowest);
      const std::int32_t L = exact.levels;
      std::vector<std::int32_t> rows(static_cast<std::size_t>(L * (L - 1)), 99);
      integerPolynomials(L, lowest, rows);
      for (std::int32_t m = 0; m < L - 1; ++m) {
        std::vector<std::int32_t> got(rows.begin() + m * L, rows.begin() + (m + 1) * L);
        EXPECT_EQ(got, lowest ? reversed(exact.rows[m]) : exact.rows[m]) << "degree " << m + 1;
      }
    }
  }
}

TEST(PolynomialGenerators, NormedRowsAreTheExactRowsAtUnitLength) {
  for (const ExactRows& exact : exactTable()) {
    for (bool lowest : {false, true}) {
      SCOPED_TRACE(testing::Message() << exact.levels << " levels, first level lowest " << lowest);
      const std::int32_t L = exact.levels;
      std::vector<float> rows(static_cast<std::size_t>(L * (L - 1)), 99.0f);
      normedPolynomials(L, lowest, rows);
      for (std::int32_t m = 0; m < L - 1; ++m) {
        std::vector<std::int32_t> want = lowest ? reversed(exact.rows[m]) : exact.rows[m];
        double length = 0;
        for (std::int32_t v : want) length += double(v) * v;
        length = std::sqrt(length);
        for (std::int32_t t = 0; t < L; ++t) {
          // Five printed decimals must agree; the 32-bit recurrence keeps
          // about six for these level counts.
          EXPECT_NEAR(rows[m * L + t], want[t] / length, 2e-6)
              << "degree " << m + 1 << " level " << t + 1;
        }
      }
    }
  }
}

TEST(PolynomialGenerators, NormedThreeLevelsAsPrinted) {
  std::vector<float> rows(6);
  normedPolynomials(3, false, rows);
  const float want[] = {0.70711f, 0.0f, -0.70711f, 0.40825f, -0.81650f, 0.40825f};
  for (int i = 0; i < 6; ++i) EXPECT_NEAR(rows[i], want[i], 5e-6) << i;
}

TEST(PolynomialGenerators, NormedRowsStayFiniteAtTheLargestLevelCounts) {
  // 99 levels is the largest single variable whose matrix fits the work array.
  for (std::int32_t L : {20, 50, 99}) {
    std::vector<float> rows(static_cast<std::size_t>(L * (L - 1)));
    normedPolynomials(L, false, rows);
    for (std::int32_t m = 0; m < L - 1; ++m) {
      double length = 0;
      for (std::int32_t t = 0; t < L; ++t) length += double(rows[m * L + t]) * rows[m * L + t];
      EXPECT_NEAR(length, 1.0, 1e-5) << L << " levels, degree " << m + 1;
    }
  }
}

struct ReductionCase {
  std::vector<std::int32_t> row;
  std::vector<std::int32_t> reduced;
};

TEST(PolynomialGenerators, RowReductionByCommonFactors) {
  const ReductionCase cases[] = {
      {{2, 0, -2}, {1, 0, -1}},                 // the linear row of three levels
      {{16, -16, -16, 16}, {1, -1, -1, 1}},     // a power of two, one factor at a time
      {{12, -36, 36, -12}, {1, -3, 3, -1}},     // 2, 2, then 3
      {{6, -9, 9, -6}, {2, -3, 3, -2}},         // no factor common to 6 and 9 beyond 3
      {{0, 0, 0}, {0, 0, 0}},                   // an all-zero first half is left alone
      {{3, 1, -1, -3}, {3, 1, -1, -3}},         // smallest value 1
      {{4, 0, 6, 0, 4}, {2, 0, 3, 0, 2}},       // zeros do not hide the smallest value
      {{10, 15, 5, 7, -15}, {2, 3, 1, 1, -3}},  // only the first half is examined
      {{-7, 14}, {-1, 2}},                      // two values: the first is the half
  };
  for (const ReductionCase& c : cases) {
    std::vector<std::int32_t> row = c.row;
    reduceIntegerRow(row);
    EXPECT_EQ(row, c.reduced);
  }
}

TEST(PolynomialGenerators, RoundedSquareSumRoundsAfterEveryAddition) {
  // 2^24 + 1 + 1: each addition of 1 is lost in 32 bits.
  const float row[] = {4096.0f, 1.0f, 1.0f};
  EXPECT_EQ(roundedSquareSum(row), 16777216.0f);
  const float small[] = {1.0f, -2.0f, 1.0f};
  EXPECT_EQ(roundedSquareSum(small), 6.0f);
}

struct ArrangeCase {
  std::vector<std::int32_t> variables;
  std::vector<std::int32_t> arranged;
};

TEST(PolynomialGenerators, VariablesGroupedByLevelCount) {
  // Levels of A..F: 3 4 3 4 3 5.
  const std::int32_t levels[] = {0, 3, 4, 3, 4, 3, 5};
  auto levelsOf = [&](std::int32_t v) { return levels[v]; };
  const ArrangeCase cases[] = {
      {{1, 2, 3, 4, 5}, {1, 3, 5, 4, 2}},  // A B C D E -> A C E D B
      {{1, 2}, {1, 2}},                    // two variables: left as they are
      {{2, 6, 1, 4}, {2, 4, 1, 6}},        // B F A D -> B D A F
      {{6, 1, 2, 3}, {6, 1, 3, 2}},        // F A B C -> F A C B
      {{1, 1, 2, 1}, {1, 1, 1, 2}},        // a repeated letter counts again
      {{2, 6, 1, 5, 3}, {2, 6, 1, 5, 3}},  // B F A E C: A's group already adjacent
      {{1, 6, 2, 4, 3}, {1, 3, 2, 4, 6}},  // A F B D C -> A C B D F
  };
  for (const ArrangeCase& c : cases) {
    std::vector<std::int32_t> list = c.variables;
    arrangeByLevelCount(std::span<std::int32_t>(list), levelsOf);
    EXPECT_EQ(list, c.arranged);
  }
}

}  // namespace
}  // namespace loglinear
