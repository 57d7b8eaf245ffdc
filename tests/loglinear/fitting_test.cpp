#include "loglinear/fitting.h"

#include <gtest/gtest.h>

#include <vector>

#include "loglinear/margin_matrix.h"
#include "test_table.h"

namespace loglinear {
namespace {

MarginVariables margin(std::vector<std::int32_t> variables) {
  MarginVariables m;
  for (std::size_t k = 0; k < variables.size(); ++k) m.rows[k] = variables[k];
  m.count = static_cast<std::int32_t>(variables.size());
  return m;
}

TEST(FitOrSumMargin, SumModeGivesTheMarginalTableFirstVariableFastest) {
  // 2 x 3 x 2 table whose cell i (from 1) holds i.
  testing::TestTable t({2, 3, 2});
  const TableShape shape = TableShape::of(t.state);
  std::vector<float> observed(12);
  for (std::size_t i = 0; i < observed.size(); ++i) observed[i] = static_cast<float>(i + 1);
  struct Case {
    std::vector<std::int32_t> variables;
    std::vector<float> table;
  };
  const Case cases[] = {
      {{}, {78}},
      {{1}, {36, 42}},
      {{2}, {1 + 2 + 7 + 8, 3 + 4 + 9 + 10, 5 + 6 + 11 + 12}},
      {{3}, {21, 57}},
      {{1, 3}, {1 + 3 + 5, 2 + 4 + 6, 7 + 9 + 11, 8 + 10 + 12}},
      {{2, 3}, {3, 7, 11, 15, 19, 23}},
      {{1, 2, 3}, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12}},
  };
  for (const Case& c : cases) {
    std::vector<float> out(c.table.size(), -1.0f);
    float deviation = 0.0f;
    fitOrSumMargin(shape, observed, out, margin(c.variables), PassMode::Sum, deviation);
    EXPECT_EQ(out, c.table) << c.variables.size();
    EXPECT_EQ(deviation, 0.0f);
  }
}

TEST(FitOrSumMargin, FitModeScalesToTheObservedMarginAndRecordsTheLargestGap) {
  testing::TestTable t({2, 2});
  const TableShape shape = TableShape::of(t.state);
  const std::vector<float> observed = {10, 14, 6, 34};
  std::vector<float> fitted = {1, 1, 0, 1};  // cell 3 a structural zero
  float deviation = 0.5f;
  fitOrSumMargin(shape, observed, fitted, margin({2}), PassMode::Fit, deviation);
  // B = 1: 24 over 2 -> 12 each; B = 2: only cell 4 counts, 34 over 1.
  EXPECT_EQ(fitted, (std::vector<float>{12, 12, 0, 34}));
  EXPECT_EQ(deviation, 33.0f);
  // A margin cell whose fitted total is 0 is left alone.
  std::vector<float> zeros = {0, 0, 1, 1};
  deviation = 0.0f;
  fitOrSumMargin(shape, observed, zeros, margin({2}), PassMode::Fit, deviation);
  EXPECT_EQ(zeros, (std::vector<float>{0, 0, 20, 20}));
  EXPECT_EQ(deviation, 38.0f);
}

}  // namespace
}  // namespace loglinear
