#include "loglinear/fitting.h"

#include <gtest/gtest.h>

#include <algorithm>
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

// Fits `margins` to `observed` with the default limits, as a MODEL run does
// after TABLE and DATA.
LogLinearState fitted(const std::vector<std::int32_t>& levels, const std::vector<float>& observed,
                      const std::vector<std::vector<std::int32_t>>& margins) {
  testing::TestTable t(levels);
  const std::int32_t v = t.state.VariableCount;
  std::ranges::copy(observed, t.state.observedCellCounts().begin());
  MarginMatrix matrix(t.state.Work, t.state.NextFree, v);
  for (std::size_t j = 0; j < margins.size(); ++j) {
    for (std::int32_t row = 1; row <= v; ++row) {
      const auto k = static_cast<std::size_t>(row - 1);
      matrix.set(row, static_cast<std::int32_t>(j + 1), k < margins[j].size() ? margins[j][k] : 0);
    }
  }
  t.state.NextFree += v * static_cast<std::int32_t>(margins.size());
  t.state.FittedMarginCount = static_cast<std::int32_t>(margins.size());
  t.state.EqualProbabilityModel = margins.empty();
  fitLogLinearModel(t.state, t.report, matrix, 1000, 0.001f);
  return t.state;
}

TEST(FitLogLinearModel, LikelihoodRatioChiSquareIsFreeOfTheFittedTotalsRounding) {
  // 2 x 30 x 30: 1799 cells of 30 and one of 31.
  std::vector<float> oneWay(1800, 30.0f);
  oneWay.back() = 31.0f;
  // 4 x 4 of 40,000,000 counts, near independence.
  const std::vector<float> large = {1801916, 1800000, 1050000, 1348084, 1798084, 1801916,
                                    1050000, 1350000, 3600000, 3598084, 2101916, 2700000,
                                    4800000, 4800000, 2798084, 3601916};
  struct Case {
    const char* name;
    std::vector<std::int32_t> levels;
    std::vector<float> observed;
    std::vector<std::vector<std::int32_t>> margins;
    double statistic;  // G2 of the exact fit
    double tolerance;
  };
  const Case cases[] = {
      // 2 (o ln(o/f) - o + f) with the exact fit 6.4 5.6 1.6 1.4: the empty
      // cell adds 2 f.
      {"empty cell", {2, 2}, {5, 7, 3, 0}, {{1}, {2}}, 4.427060, 1e-5},
      // An exactly independent table: 0, and never below it.
      {"independent", {2, 2}, {32, 48, 28, 42}, {{1}, {2}}, 0.0, 1e-5},
      // The exact statistics: 2 (31 ln(31/m) + 26970 ln(30/m)) with
      // m = 27001/900, and 2 sum o ln(o/e) with e = row x column / total.
      {"one-way of 2x30x30", {2, 30, 30}, oneWay, {{1}}, 0.0329320, 1e-4},
      {"4x4 of 40 million", {4, 4}, large, {{1}, {2}}, 13.936749, 0.02},
  };
  for (const Case& c : cases) {
    const LogLinearState state = fitted(c.levels, c.observed, c.margins);
    EXPECT_GE(state.LikelihoodRatioChiSquare, 0.0f) << c.name;
    EXPECT_NEAR(state.LikelihoodRatioChiSquare, c.statistic, c.tolerance) << c.name;
  }
}

}  // namespace
}  // namespace loglinear
