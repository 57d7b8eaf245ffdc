// The pair statistics and the point shares of the parameter sections
// against hand computations.  Sums, quotients and roots below are worked
// out on paper from the scores and weights of each case.
#include <gtest/gtest.h>

#include <cmath>
#include <optional>
#include <string>
#include <vector>

#include "association/contributions.h"
#include "association/correlations.h"

namespace association {
namespace {

constexpr double kTight = 1e-12;

struct PairCase {
  std::string name;
  std::vector<double> x, y, w;
  double sxy, sxx, syy, sdd;
  std::optional<double> corr;
  double dist;
  std::optional<double> b1, s1, t1, b2, s2, t2;
};

void expectOptional(const std::optional<double>& actual, const std::optional<double>& expected,
                    double tolerance, const char* what) {
  ASSERT_EQ(actual.has_value(), expected.has_value()) << what;
  if (expected) {
    EXPECT_NEAR(*actual, *expected, tolerance) << what;
  }
}

TEST(SectionsPairStatistics, HandComputedPairs) {
  const std::vector<PairCase> cases = {
      // Orthogonal unit points: nothing in common, residual variance 1.
      {"orthogonal",
       {1, 0},
       {0, 1},
       {1, 1},
       0,
       1,
       1,
       2,
       0.0,
       1.4142135623730951,
       0.0,
       1.0,
       0.0,
       0.0,
       1.0,
       0.0},
      // Sxy 11, Sxx 25, Syy 5: b1 11/5, e1 25 - 121/5 = 0.8, s1 sqrt(0.8/5);
      // b2 11/25, e2 5 - 121/25 = 0.16, s2 sqrt(0.16/25).
      {"two dimensions",
       {3, 4},
       {1, 2},
       {1, 1},
       11,
       25,
       5,
       8,
       0.9838699100999074,
       2.8284271247461903,
       2.2,
       0.4,
       5.5,
       0.44,
       0.08,
       5.5},
      // Weights 2, 1, 0.5: Sxy 6, Sxx 6, Syy 9.5, Sdd 3.5; NDIM - 1 = 2:
      // b1 = 12/19, e1 = (6 - 36/9.5)/2 = 21/19, s1 = sqrt(42)/19, t1 = 12/sqrt(42);
      // b2 = 1, e2 = 1.75, s2 = sqrt(7/24), t2 = sqrt(24/7).
      {"three weighted dimensions",
       {1, 2, 0},
       {2, 1, 1},
       {2, 1, 0.5},
       6,
       6,
       9.5,
       3.5,
       6 / std::sqrt(57.0),
       std::sqrt(3.5),
       12.0 / 19.0,
       std::sqrt(42.0) / 19.0,
       12 / std::sqrt(42.0),
       1.0,
       std::sqrt(7.0 / 24.0),
       std::sqrt(24.0 / 7.0)},
      // Proportional points: e is exactly 0, so s is 0 and t has no value.
      {"proportional",
       {1, 2},
       {2, 4},
       {1, 1},
       10,
       5,
       20,
       5,
       1.0,
       2.23606797749979,
       0.5,
       0.0,
       std::nullopt,
       2.0,
       0.0,
       std::nullopt},
      // Opposite points: correlation -1, slopes -1, no t values.
      {"opposite",
       {1, -1},
       {-1, 1},
       {1, 1},
       -2,
       2,
       2,
       8,
       -1.0,
       2.8284271247461903,
       -1.0,
       0.0,
       std::nullopt,
       -1.0,
       0.0,
       std::nullopt},
      // The second point is 0 on every dimension: no correlation and no
      // regression on it; the other regression has slope 0 and s 0.
      {"zero second point",
       {1, -1},
       {0, 0},
       {4, 1},
       0,
       5,
       0,
       5,
       std::nullopt,
       2.23606797749979,
       std::nullopt,
       std::nullopt,
       std::nullopt,
       0.0,
       0.0,
       std::nullopt},
      // The first point is 0 where the weight is positive: Sxx is 0.
      {"zero first point on weighted axis",
       {0, 3},
       {1, 1},
       {2, 0},
       0,
       0,
       2,
       2,
       std::nullopt,
       1.4142135623730951,
       0.0,
       0.0,
       std::nullopt,
       std::nullopt,
       std::nullopt,
       std::nullopt},
  };
  for (const PairCase& c : cases) {
    SCOPED_TRACE(c.name);
    const PairStatistics p = computePairStatistics(c.x, c.y, c.w);
    EXPECT_NEAR(p.sxy, c.sxy, kTight);
    EXPECT_NEAR(p.sxx, c.sxx, kTight);
    EXPECT_NEAR(p.syy, c.syy, kTight);
    EXPECT_NEAR(p.sdd, c.sdd, kTight);
    expectOptional(p.correlation, c.corr, kTight, "CORR");
    EXPECT_NEAR(p.distance, c.dist, kTight);
    expectOptional(p.first.slope, c.b1, kTight, "b1");
    expectOptional(p.first.standardError, c.s1, kTight, "s1");
    expectOptional(p.first.tValue, c.t1, kTight, "t1");
    expectOptional(p.second.slope, c.b2, kTight, "b2");
    expectOptional(p.second.standardError, c.s2, kTight, "s2");
    expectOptional(p.second.tValue, c.t2, kTight, "t2");
    EXPECT_GE(p.first.residualVariance, 0.0);
    EXPECT_GE(p.second.residualVariance, 0.0);
  }
}

// Identical points with awkward values: whatever the rounding of Sxy^2/Syy,
// the residual variance is never negative, the correlation and slopes are 1
// and a standard error is too small to show.
TEST(SectionsPairStatistics, IdenticalPointsNeverFail) {
  // The last point's raw residual Sxx - Sxy^2/Syy comes out at about -2.7E-20
  // in extended precision: without the bound at 0 its square root would fail.
  const std::vector<std::vector<double>> points = {{0.1, 0.7, -0.3},
                                                   {1.0 / 3.0, 2.0 / 7.0},
                                                   {0.123456789, -0.987654321, 0.5, 0.25},
                                                   {-0.41627067894555503, 0.6064726443345807}};
  const std::vector<std::vector<double>> weights = {{0.3, 0.2, 0.1},
                                                    {0.7, 0.11},
                                                    {1.1, 0.9, 0.3, 0.01},
                                                    {0.94918761137112706, 0.53987900831896096}};
  for (std::size_t c = 0; c < points.size(); ++c) {
    SCOPED_TRACE(c);
    const PairStatistics p = computePairStatistics(points[c], points[c], weights[c]);
    ASSERT_TRUE(p.correlation.has_value());
    EXPECT_NEAR(*p.correlation, 1.0, 1e-15);
    EXPECT_EQ(p.distance, 0.0);
    for (const Regression* r : {&p.first, &p.second}) {
      ASSERT_TRUE(r->slope.has_value());
      EXPECT_NEAR(*r->slope, 1.0, 1e-15);
      EXPECT_GE(r->residualVariance, 0.0);
      ASSERT_TRUE(r->standardError.has_value());
      EXPECT_LT(*r->standardError, 5e-5);  // prints .0000
      if (r->tValue) {
        EXPECT_GE(*r->tValue, 1000.0);  // too wide for F8.4
      }
    }
  }
}

struct ShareCase {
  std::string name;
  std::vector<double> x, phi;
  double inertia;
  std::vector<std::optional<double>> correlation, contribution;
};

TEST(SectionsPointShares, HandComputedPoints) {
  const std::vector<ShareCase> cases = {
      {"unit weights", {0.6, 0.8}, {1, 1}, 1.0, {0.6, 0.8}, {0.36, 0.64}},
      // Q = 4 + 1 = 5; c1 = 2/sqrt 5, c2 = 1/sqrt 5.
      {"weighted", {1, 1}, {4, 1}, 5.0, {0.894427190999916, 0.4472135954999579}, {0.8, 0.2}},
      // Q = 0.25 * 9: all of it on dimension 2.
      {"one axis", {0, 3}, {2, 0.25}, 2.25, {0.0, 1.0}, {0.0, 1.0}},
      {"negative axis", {-2, 0, 0}, {1, 1, 3}, 4.0, {-1.0, 0.0, 0.0}, {1.0, 0.0, 0.0}},
      {"zero point",
       {0, 0},
       {1, 2},
       0.0,
       {std::nullopt, std::nullopt},
       {std::nullopt, std::nullopt}},
      {"zero where weighted",
       {5, 0},
       {0, 1},
       0.0,
       {std::nullopt, std::nullopt},
       {std::nullopt, std::nullopt}},
  };
  for (const ShareCase& c : cases) {
    SCOPED_TRACE(c.name);
    const double q = pointInertia(c.x, c.phi);
    EXPECT_NEAR(q, c.inertia, kTight);
    for (std::size_t m = 0; m < c.x.size(); ++m) {
      const AxisShare share = axisShare(c.x[m], c.phi[m], q);
      expectOptional(share.correlation, c.correlation[m], kTight, "correlation");
      expectOptional(share.contribution, c.contribution[m], kTight, "contribution");
    }
  }
}

}  // namespace
}  // namespace association
