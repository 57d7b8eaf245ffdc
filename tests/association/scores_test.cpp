// Centring leaves the fitted counts unchanged and the weighted means 0;
// normalisation gives unit weighted lengths, keeps PHI, and makes the
// dimensions orthogonal (all of them in the plain case, against the pivot in
// the mixed case).
#include "association/scores.h"

#include <gtest/gtest.h>

#include <array>
#include <cfenv>
#include <cmath>
#include <memory>

#include "association/fitting.h"
#include "frame/runtime.h"

namespace association {
namespace {

// A 4 x 5 table of 2 groups with 3 dimensions of arbitrary, uncentred
// scores and unequal weights.
std::unique_ptr<AssociationState> scoredState() {
  auto s = std::make_unique<AssociationState>();
  s->Dims = {4, 5, 2, 3};
  for (int k = 1; k <= 2; ++k) {
    s->ConstantTau(k) = 1.5 + 0.1 * k;
    for (int i = 1; i <= 4; ++i) {
      s->RowTau(i, k) = 0.1 * i - 0.05 * k;
      s->RowWeights(i, k) = 0.5 + 0.25 * i + 0.1 * k;
      for (int m = 1; m <= 3; ++m) s->MU(i, m, k) = std::sin(1.0 + i * (0.7 + 0.5 * m) + k * 0.4);
    }
    for (int j = 1; j <= 5; ++j) {
      s->ColTau(j, k) = -0.03 * j + 0.02 * k;
      s->ColWeights(j, k) = 1.0 + 0.2 * j;
      for (int m = 1; m <= 3; ++m) s->NU(j, m, k) = std::cos(0.3 + j * (0.9 + 0.3 * m) + k * 0.2);
    }
    for (int m = 1; m <= 3; ++m) s->PHI(m, k) = 0.4 / m + 0.05 * k;
  }
  return s;
}

double inner(const ScoreTable& x, const Array3<kMaxRows, kMaxGroups>& v, int n, int m, int p,
             int k) {
  double sum = 0.0;
  for (int a = 1; a <= n; ++a) sum += x(a, m, k) * x(a, p, k) * v(a, k);
  return sum;
}

TEST(CenterScores, KeepsFittedCountsAndCentresTheScores) {
  auto s = scoredState();
  auto before = std::make_unique<CountTable>();
  auto after = std::make_unique<CountTable>();
  ASSERT_TRUE(computeFittedCounts(*before, *s));
  centerScores(*s);
  ASSERT_TRUE(computeFittedCounts(*after, *s));
  for (int k = 1; k <= 2; ++k) {
    for (int i = 1; i <= 4; ++i) {
      for (int j = 1; j <= 5; ++j) {
        EXPECT_NEAR((*after)(i, j, k), (*before)(i, j, k), 1e-12 * (*before)(i, j, k));
      }
    }
    for (int m = 1; m <= 3; ++m) {
      double rows = 0.0, cols = 0.0;
      for (int i = 1; i <= 4; ++i) rows += s->RowWeights(i, k) * s->MU(i, m, k);
      for (int j = 1; j <= 5; ++j) cols += s->ColWeights(j, k) * s->NU(j, m, k);
      EXPECT_NEAR(rows, 0.0, 1e-14);
      EXPECT_NEAR(cols, 0.0, 1e-14);
    }
  }
}

struct NormalizeCase {
  const char* name;
  std::array<std::int32_t, 3> flags;  // MU flags of dimensions 1..3
  bool skip;
  int dimensions;
};

class NormalizeScoresCases : public ::testing::TestWithParam<NormalizeCase> {};

TEST_P(NormalizeScoresCases, UnitLengthsAndOrthogonality) {
  const NormalizeCase& c = GetParam();
  auto s = scoredState();
  s->Dims.DimensionCount = c.dimensions;
  DimensionFlags flags{};
  for (int m = 1; m <= 3; ++m) flags[m] = c.flags[m - 1];
  const auto phi = s->PHI;
  normalizeScores(s->MU, 4, s->RowWeights, flags, c.skip, s->Dims);
  int restricted = 0, pivot = 0;
  for (int m = 1; m <= c.dimensions; ++m) {
    if (flags[m] == 1) {
      ++restricted;
      pivot = m;
    }
  }
  const bool mixed = c.dimensions >= 2 && restricted > 0 && restricted < c.dimensions;
  for (int k = 1; k <= 2; ++k) {
    for (int m = 1; m <= c.dimensions; ++m) {
      EXPECT_NEAR(inner(s->MU, s->RowWeights, 4, m, m, k), 1.0, 1e-14) << "dimension " << m;
      EXPECT_EQ(s->PHI(m, k), phi(m, k));
      for (int p = 1; p < m; ++p) {
        const bool orthogonal = !c.skip && (!mixed || m == pivot || p == pivot);
        const double product = inner(s->MU, s->RowWeights, 4, m, p, k);
        if (orthogonal) {
          EXPECT_NEAR(product, 0.0, 1e-14) << "dimensions " << p << "," << m;
        } else {
          EXPECT_GT(std::fabs(product), 1e-6) << "dimensions " << p << "," << m;
        }
      }
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Cases, NormalizeScoresCases,
                         ::testing::Values(NormalizeCase{"OneDimension", {0, 0, 0}, false, 1},
                                           NormalizeCase{"PlainFree", {0, 0, 0}, false, 3},
                                           NormalizeCase{"PlainAllRestricted", {1, 1, 1}, false, 3},
                                           NormalizeCase{"PlainSkipped", {0, 0, 0}, true, 3},
                                           NormalizeCase{"MixedMiddlePivot", {0, 1, 0}, false, 3},
                                           NormalizeCase{"MixedTwoRestricted", {1, 1, 0}, false, 3},
                                           NormalizeCase{"MixedSkipped", {0, 1, 0}, true, 3}),
                         [](const ::testing::TestParamInfo<NormalizeCase>& info) {
                           return info.param.name;
                         });

TEST(NormalizeScores, MixedCaseProjectsOffThePivotOnly) {
  // MU flags 0, 1, 0: dimension 2 normalised first; 1 and 3 projected off
  // dimension 2 only, then normalised.
  auto s = scoredState();
  auto expected = scoredState();
  DimensionFlags flags{};
  flags[2] = 1;
  normalizeScores(s->MU, 4, s->RowWeights, flags, false, s->Dims);
  for (int k = 1; k <= 2; ++k) {
    auto& x = expected->MU;
    const auto& v = expected->RowWeights;
    auto normalize = [&](int m) {
      const double len = std::sqrt(inner(x, v, 4, m, m, k));
      for (int a = 1; a <= 4; ++a) x(a, m, k) /= len;
    };
    normalize(2);
    for (int m : {1, 3}) {
      const double c = inner(x, v, 4, m, 2, k);
      for (int a = 1; a <= 4; ++a) x(a, m, k) -= c * x(a, 2, k);
      normalize(m);
    }
    for (int m = 1; m <= 3; ++m) {
      for (int a = 1; a <= 4; ++a) EXPECT_NEAR(s->MU(a, m, k), x(a, m, k), 1e-14);
    }
  }
}

TEST(NormalizeScores, ZeroLengthDimensionIsLeftAsItIs) {
  auto s = scoredState();
  s->Dims.DimensionCount = 2;
  for (int k = 1; k <= 2; ++k) {
    for (int i = 1; i <= 4; ++i) s->MU(i, 2, k) = 0.0;
  }
  DimensionFlags flags{};
  normalizeScores(s->MU, 4, s->RowWeights, flags, false, s->Dims);
  for (int i = 1; i <= 4; ++i) EXPECT_EQ(s->MU(i, 2, 1), 0.0);
  EXPECT_NEAR(inner(s->MU, s->RowWeights, 4, 1, 1, 1), 1.0, 1e-14);
}

// Scores of a diverging fit whose weighted sum of squares leaves the range of
// a 64-bit real: with the floating-point traps of the programs on, that
// group's scores are left as they are, and the other group is normalised.
TEST(NormalizeScores, ScoresBeyondTheRangeOfTheSumsAreLeftAsTheyAre) {
  for (const DimensionFlags flags : {DimensionFlags{}, DimensionFlags{0, 0, 1, 0}}) {
    auto s = scoredState();
    for (int i = 1; i <= 4; ++i) s->MU(i, 3, 1) = 1e160 * i;
    auto before = std::make_unique<ScoreTable>(s->MU);
    frame::enableFloatingPointTraps();
    normalizeScores(s->MU, 4, s->RowWeights, flags, false, s->Dims);
    fedisableexcept(FE_ALL_EXCEPT);
    std::feclearexcept(FE_ALL_EXCEPT);
    for (int m = 1; m <= 3; ++m) {
      for (int i = 1; i <= 4; ++i) EXPECT_EQ(s->MU(i, m, 1), (*before)(i, m, 1));
      EXPECT_NEAR(inner(s->MU, s->RowWeights, 4, m, m, 2), 1.0, 1e-14);
    }
  }
}

// Scores of a diverging fit in group 1: with the floating-point traps of the
// programs on, a weighted sum beyond the 64-bit range, or a centred score
// beyond it, leaves group 1's scores, main effects and constant as they were
// for the step; group 2 is centred.
TEST(CenterScores, ScoresBeyondTheRangeOfTheSumsAreLeftAsTheyAre) {
  const std::array<std::array<double, 4>, 2> beyond = {
      {{1e308, 1e308, 1e308, 1e308},              // the weighted sum leaves the range
       {1.7e308, -1.7e308, 1.7e308, -1.7e308}}};  // the sum is in range, MU(1) - a is not
  for (const auto& scores : beyond) {
    auto s = scoredState();
    for (int i = 1; i <= 4; ++i) s->MU(i, 3, 1) = scores[i - 1];
    const auto before = std::make_unique<AssociationState>(*s);
    frame::enableFloatingPointTraps();
    centerScores(*s);
    fedisableexcept(FE_ALL_EXCEPT);
    std::feclearexcept(FE_ALL_EXCEPT);
    EXPECT_EQ(s->ConstantTau(1), before->ConstantTau(1));
    for (int m = 1; m <= 3; ++m) {
      for (int i = 1; i <= 4; ++i) EXPECT_EQ(s->MU(i, m, 1), before->MU(i, m, 1));
      for (int j = 1; j <= 5; ++j) EXPECT_EQ(s->NU(j, m, 1), before->NU(j, m, 1));
      double rows = 0.0;
      for (int i = 1; i <= 4; ++i) rows += s->RowWeights(i, 2) * s->MU(i, m, 2);
      EXPECT_NEAR(rows, 0.0, 1e-14);
    }
    for (int i = 1; i <= 4; ++i) EXPECT_EQ(s->RowTau(i, 1), before->RowTau(i, 1));
    for (int j = 1; j <= 5; ++j) EXPECT_EQ(s->ColTau(j, 1), before->ColTau(j, 1));
  }
}

}  // namespace
}  // namespace association
