/*
 * Pins the chi-square tail approximation down from several sides: its printed digits, its distance
 * from tabulated points, the fixed value it gives for small statistics, and arguments with a known
 * exact answer. Most tests call the function directly with a statistic and its degrees of freedom.
 * The last one goes through writeFitReport with a hand-set table state and looks for whole records
 * in the memory sink.
 */
#include "loglinear/tail_probability.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "frame/editing.h"
#include "loglinear/fit_report.h"
#include "test_table.h"

namespace loglinear {
namespace {

std::string f75(float p) {
  std::string out;
  // Width 7 with 5 decimals gives a blank, the point and five digits, with no leading zero: 0.0496
  // becomes " .04960".
  frame::editFixed(out, p, frame::kFloatDigits, 7, 5);
  return out;
}

TEST(ChiSquareTailProbability, PrintedDigits) {
  // The approximation's own digits, computed independently from its formulas.
  struct Case {
    float x;
    std::int32_t df;
    const char* printed;
  };
  const Case cases[] = {
      {3.841f, 1, " .04960"},     {6.635f, 1, " .01033"},  {5.991f, 2, " .05001"},
      {7.815f, 3, " .04941"},     {11.345f, 3, " .00992"}, {18.307f, 10, " .04979"},
      {124.342f, 100, " .04982"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(f75(computeChiSquareTailProbability(c.x, c.df)), c.printed) << c.x;
}

TEST(ChiSquareTailProbability, CloseToTheTabulatedFivePercentAndOnePercentPoints) {
  struct Case {
    float x;
    std::int32_t df;
    float p;
  };
  const Case cases[] = {{3.841f, 1, 0.05f},   {6.635f, 1, 0.01f},    {5.991f, 2, 0.05f},
                        {9.210f, 2, 0.01f},   {7.815f, 3, 0.05f},    {11.345f, 3, 0.01f},
                        {18.307f, 10, 0.05f}, {124.342f, 100, 0.05f}};
  for (const Case& c : cases) {
    // The tolerance has to cover the approximation's own error: 7.815 on 3 gives .04941, which is
    // .00059 away from .05.
    EXPECT_NEAR(computeChiSquareTailProbability(c.x, c.df), c.p, 0.0011f) << c.x << " on " << c.df;
  }
}

TEST(ChiSquareTailProbability, ValuesBelowTheMeanTakeTheShortcut) {
  struct Case {
    float x;
    std::int32_t df;
  };
  // The limit is not the degrees of freedom themselves: on 3 it falls between 2.19 and 2.21.
  for (const Case& c :
       {Case{2.0f, 3}, Case{2.19f, 3}, Case{5.0f, 10}, Case{0.0f, 3}, Case{99.0f, 100}}) {
    EXPECT_EQ(computeChiSquareTailProbability(c.x, c.df), 0.501f) << c.x << " on " << c.df;
  }
  EXPECT_NE(computeChiSquareTailProbability(2.21f, 3), 0.501f);
}

// On one or two degrees of freedom a statistic of 0 does not take the shortcut; on 3 it gives
// 0.501.
TEST(ChiSquareTailProbability, ZeroGivesOne) {
  EXPECT_EQ(computeChiSquareTailProbability(0.0f, 1), 1.0f);
  EXPECT_EQ(computeChiSquareTailProbability(0.0f, 2), 1.0f);
}

TEST(ChiSquareTailProbability, TwoDegreesOfFreedomAreExact) {
  EXPECT_FLOAT_EQ(computeChiSquareTailProbability(4.0f, 2), 0.13533528f);  // e^-2
}

TEST(FitReport, AStatisticBelowZeroHasTheTailOfZero) {
  // A likelihood-ratio statistic a little below 0 (as rounding could leave
  // it) on one degree of freedom: the square root of the tail's deviate
  // would fail; its p-value is that of 0, over .5.
  testing::TestTable t({2, 2});
  t.state.PearsonChiSquare = 0.0f;
  t.state.LikelihoodRatioChiSquare = -0.00001f;
  t.state.DegreesOfFreedom = 1;
  writeFitReport(t.state, t.report);
  const std::vector<std::string>& r = t.records.records;
  // The statistic is still printed with its sign; just its p-value is taken as that of 0.
  EXPECT_NE(std::find(r.begin(), r.end(), " LIKELIHOOD RATIO CHI-SQUARE =              -.00001"),
            r.end());
  EXPECT_NE(std::find(r.begin(), r.end(), " P-VALUE FOR LIKELIHOOD RATIO CHI-SQUARE IS OVER .5"),
            r.end());
  EXPECT_NE(std::find(r.begin(), r.end(), " P-VALUE FOR PEARSON CHI-SQUARE IS OVER .5"), r.end());
}

}  // namespace
}  // namespace loglinear
