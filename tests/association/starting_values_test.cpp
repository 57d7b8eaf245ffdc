// Starting values: main effects from the averaged log counts, PHI and the
// scores from the decomposition, restricted parameters averaged across the
// groups after their signs are aligned.
#include "association/starting_values.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

namespace association {
namespace {

using Table = std::vector<std::vector<double>>;

// Small tables with known logarithms are run through computeStartingValues, and the resulting
// effects, PHI and scores are checked against closed formulas or against a second, unrestricted
// state. Each test builds its states here, sets restrictions or weights, and only then computes.
// The zero-based nested vectors become one-based counts by row, column and group; the sizes are
// read from the first group and its first row, so neither may be empty and all groups must have
// the same shape. A work object can serve several calls, and some tests read the totals or vectors
// it holds afterwards.
std::unique_ptr<AssociationState> stateFor(const std::vector<Table>& groups, int dimensions) {
  auto s = std::make_unique<AssociationState>();
  s->Dims.GroupCount = static_cast<int>(groups.size());
  s->Dims.RowCount = static_cast<int>(groups[0].size());
  s->Dims.ColumnCount = static_cast<int>(groups[0][0].size());
  s->Dims.DimensionCount = dimensions;
  for (int k = 1; k <= s->Dims.GroupCount; ++k) {
    for (int i = 1; i <= s->Dims.RowCount; ++i) {
      for (int j = 1; j <= s->Dims.ColumnCount; ++j) {
        s->ObservedCounts(i, j, k) = groups[k - 1][i - 1][j - 1];
      }
    }
  }
  return s;
}

// The signs of a pair of singular vectors are arbitrary, but flipping MU and NU together leaves
// this product unchanged, so tests can compare it with its sign.
double term(const AssociationState& s, int i, int j, int m, int k) {
  return s.PHI(m, k) * s.MU(i, m, k) * s.NU(j, m, k);
}

TEST(StartingValues, TwoByTwoExample) {
  auto s = stateFor({{{10, 20}, {30, 40}}}, 1);
  auto work = std::make_unique<StartingWork>();
  computeStartingValues(*s, *work);
  EXPECT_NEAR(s->ConstantTau(1), 3.097099, 5e-7);
  EXPECT_NEAR(s->RowTau(1, 1), -0.447940, 5e-7);
  EXPECT_NEAR(s->RowTau(2, 1), 0.447940, 5e-7);
  EXPECT_NEAR(s->ColTau(1, 1), -0.245207, 5e-7);
  EXPECT_NEAR(s->ColTau(2, 1), 0.245207, 5e-7);
  const double logOdds = std::log(10.0 * 40.0 / (20.0 * 30.0));
  // The residuals of a 2 x 2 table are all ln(400/600)/4 in size, and the singular value of such a
  // table is twice that size: 0.405465/2 = 0.202733.
  EXPECT_NEAR(s->PHI(1, 1), std::fabs(logOdds) / 2, 1e-14);
  EXPECT_NEAR(s->PHI(1, 1), 0.202733, 5e-7);
  EXPECT_NEAR(term(*s, 1, 1, 1, 1), logOdds / 4, 1e-14);
  EXPECT_NEAR(term(*s, 1, 1, 1, 1), -0.101366, 5e-7);
  // Only the sizes are checked, since the decomposition may return either sign.
  for (int a = 1; a <= 2; ++a) {
    EXPECT_NEAR(std::fabs(s->MU(a, 1, 1)), std::sqrt(0.5), 1e-14);
    EXPECT_NEAR(std::fabs(s->NU(a, 1, 1)), std::sqrt(0.5), 1e-14);
  }
}

TEST(StartingValues, CountsAtOrBelowTheFloorEnterAsLogFloor) {
  // Counts 0, 0.001 and -3 all enter as ln 0.001; 0.0011 as its own log.
  auto s = stateFor({{{0.0, 0.001}, {-3.0, 0.0011}}}, 0);
  auto work = std::make_unique<StartingWork>();
  computeStartingValues(*s, *work);
  const double floor = std::log(0.001);
  // Three of the four cells enter at the floor, so the constant lies a quarter of ln 1.1 above it.
  // Row 1 holds only floor values and gets -ln(1.1)/4, about -0.0238.
  EXPECT_NEAR(s->ConstantTau(1), (3 * floor + std::log(0.0011)) / 4, 1e-13);
  EXPECT_NEAR(s->RowTau(1, 1), 0.0 - (std::log(0.0011) - floor) / 4, 1e-13);
}

TEST(StartingValues, RowWeightScalesTheResidualRow) {
  Table t{{12, 5, 9}, {7, 22, 4}, {3, 8, 30}};
  auto plain = stateFor({t}, 2);
  auto weighted = stateFor({t}, 2);
  // A weight of 4 multiplies row 2 of the residuals by 2 before the decomposition.
  weighted->RowWeights(2, 1) = 4.0;
  auto work = std::make_unique<StartingWork>();
  computeStartingValues(*plain, *work);
  // The weighted state must be computed last, because the check on leftVectors below reads what
  // this call left in work.
  computeStartingValues(*weighted, *work);
  // Scores have unit weighted length; the weighted row's scores are the
  // singular vector entries divided by 2.
  for (int m = 1; m <= 2; ++m) {
    double length = 0.0;
    for (int i = 1; i <= 3; ++i)
      length += weighted->RowWeights(i, 1) * std::pow(weighted->MU(i, m, 1), 2);
    EXPECT_NEAR(length, 1.0, 1e-13);
    EXPECT_NEAR(work->leftVectors(m, 2) / 2, weighted->MU(2, m, 1), 1e-15);
  }
  // The reconstruction of the double-centred log table: Z = sum PHI U V'
  // with the weighted row scaled by 2.
  for (int i = 1; i <= 3; ++i) {
    for (int j = 1; j <= 3; ++j) {
      // A double-centred 3 x 3 table has rank 2 at most, so two dimensions reproduce it fully. The
      // main effects come from the unweighted state and serve both fits.
      const double z = std::log(t[i - 1][j - 1]) - plain->ConstantTau(1) - plain->RowTau(i, 1) -
                       plain->ColTau(j, 1);
      const double fitP = term(*plain, i, j, 1, 1) + term(*plain, i, j, 2, 1);
      const double fitW = (term(*weighted, i, j, 1, 1) + term(*weighted, i, j, 2, 1)) *
                          std::sqrt(weighted->RowWeights(i, 1));
      EXPECT_NEAR(fitP, z, 1e-13);
      EXPECT_NEAR(fitW, z * std::sqrt(weighted->RowWeights(i, 1)), 1e-13);
    }
  }
}

TEST(StartingValues, RestrictedPhiIsTheShareWeightedMean) {
  // Totals 100 and 300 (over cells of positive weight).
  auto s = stateFor({{{10, 40}, {30, 20}}, {{60, 90}, {100, 50}}}, 1);
  s->Restrictions.PHI[1] = 1;
  auto work = std::make_unique<StartingWork>();
  // The same tables without the restriction supply each group's own PHI for the expected mean.
  auto free = stateFor({{{10, 40}, {30, 20}}, {{60, 90}, {100, 50}}}, 1);
  computeStartingValues(*free, *work);
  computeStartingValues(*s, *work);
  // The shares are 100/400 and 300/400. The free values are ln(6)/2 = 0.8959 and ln(3)/2 = 0.5493,
  // so the mean is about 0.6360.
  const double expected = 0.25 * free->PHI(1, 1) + 0.75 * free->PHI(1, 2);
  EXPECT_NEAR(s->PHI(1, 1), expected, 1e-15);
  EXPECT_NEAR(s->PHI(1, 2), expected, 1e-15);
  EXPECT_NEAR(std::fabs(s->PHI(1, 1) - free->PHI(1, 1)),
              0.75 * std::fabs(free->PHI(1, 2) - free->PHI(1, 1)), 1e-14);
}

TEST(StartingValues, StructuralZerosLeaveTheGroupTotals) {
  auto s = stateFor({{{10, 40}, {30, 20}}, {{60, 90}, {100, 50}}}, 1);
  // The cell holds 60, so the group total falls from 300 to 240 and the grand total from 400 to
  // 340.
  s->CellWeights(1, 1, 2) = 0.0;  // group 2 total 240
  auto work = std::make_unique<StartingWork>();
  computeStartingValues(*s, *work);
  EXPECT_EQ(work->groupTotals(1), 100.0);
  EXPECT_EQ(work->groupTotals(2), 240.0);
  EXPECT_EQ(work->grandTotal, 340.0);
}

// Group 2's association is the mirror of group 1's, so its singular vectors
// may come with the opposite sign.
struct AlignCase {
  // A 1 restricts that parameter of dimension 1 to be equal across the groups, and a 0 leaves it
  // free.
  int phi, mu, nu;
  std::vector<std::vector<double>> mirror;  // group 2
};

class SignAlignment : public ::testing::TestWithParam<AlignCase> {};

TEST_P(SignAlignment, RestrictedScoresKeepEachGroupsTerm) {
  const AlignCase c = GetParam();
  const Table g1{{10, 20}, {30, 40}};
  const Table& g2 = c.mirror;
  auto s = stateFor({g1, g2}, 1);
  s->Restrictions.PHI[1] = c.phi;
  s->Restrictions.MU[1] = c.mu;
  s->Restrictions.NU[1] = c.nu;
  auto work = std::make_unique<StartingWork>();
  computeStartingValues(*s, *work);
  // This is ln(400/600)/4 = -0.101366. Swapping the rows or the columns of the table changes only
  // its sign.
  const double r1 = std::log(10.0 * 40 / (20.0 * 30)) / 4;
  for (int a = 1; a <= 2; ++a) {
    // Restricted scores are equal and not cancelled to 0.
    if (c.mu == 1) {
      // Averaging h and -h without aligning the signs first would give 0, so the size is checked
      // together with the equality.
      EXPECT_EQ(s->MU(a, 1, 1), s->MU(a, 1, 2));
      EXPECT_NEAR(std::fabs(s->MU(a, 1, 1)), std::sqrt(0.5), 1e-14);
    }
    if (c.nu == 1) {
      EXPECT_EQ(s->NU(a, 1, 1), s->NU(a, 1, 2));
      EXPECT_NEAR(std::fabs(s->NU(a, 1, 1)), std::sqrt(0.5), 1e-14);
    }
  }
  // With all three parameters shared both groups have the same term, which cannot be r1 and -r1 at
  // once, so a restricted PHI ends the test here.
  if (c.phi == 1) {
    EXPECT_EQ(s->PHI(1, 1), s->PHI(1, 2));
    return;
  }
  // Each group's term PHI x MU x NU of cell (1,1) is its own residual.
  EXPECT_NEAR(term(*s, 1, 1, 1, 1), r1, 1e-14);
  EXPECT_NEAR(term(*s, 1, 1, 1, 2), -r1, 1e-14);
  if (c.mu == 1 && c.nu == 1) {
    // When both score sets are shared, only PHI is left to carry the opposite association, so one
    // of the two values is negative.
    EXPECT_NEAR(s->PHI(1, 2), -s->PHI(1, 1), 1e-15);
  }
}

// The first three tables swap the columns of group 1 and the last three swap its rows, so the sign
// change can arise on either side.
INSTANTIATE_TEST_SUITE_P(Flags, SignAlignment,
                         ::testing::Values(AlignCase{0, 1, 0, {{20, 10}, {40, 30}}},
                                           AlignCase{0, 0, 1, {{20, 10}, {40, 30}}},
                                           AlignCase{0, 1, 1, {{20, 10}, {40, 30}}},
                                           AlignCase{1, 1, 0, {{30, 40}, {10, 20}}},
                                           AlignCase{0, 0, 1, {{30, 40}, {10, 20}}},
                                           AlignCase{1, 1, 1, {{30, 40}, {10, 20}}}));

TEST(StartingValues, AgreeingSignsAreNotFlipped) {
  const Table g{{10, 20}, {30, 40}};
  auto free = stateFor({g, g}, 1);
  auto s = stateFor({g, g}, 1);
  s->Restrictions.MU[1] = 1;
  s->Restrictions.NU[1] = 1;
  auto work = std::make_unique<StartingWork>();
  computeStartingValues(*free, *work);
  computeStartingValues(*s, *work);
  for (int k = 1; k <= 2; ++k) {
    // Exact equality is expected: both groups have share 0.5, and two halves of the same number
    // add up to it without rounding.
    EXPECT_EQ(s->PHI(1, k), free->PHI(1, k));
    for (int a = 1; a <= 2; ++a) {
      EXPECT_EQ(s->MU(a, 1, k), free->MU(a, 1, k));
      EXPECT_EQ(s->NU(a, 1, k), free->NU(a, 1, k));
    }
  }
}

TEST(StartingValues, EmptyTableGivesConstantZero) {
  // stateFor reads the first row of the first group and cannot build an empty table. The constant
  // starts at 5 so that the 0 must come from the call.
  auto s = std::make_unique<AssociationState>();
  s->Dims.GroupCount = 1;
  s->ConstantTau(1) = 5.0;
  auto work = std::make_unique<StartingWork>();
  computeStartingValues(*s, *work);
  EXPECT_EQ(s->ConstantTau(1), 0.0);
}

TEST(StartingValues, RestrictedAverageWithoutCountsUsesEqualShares) {
  auto s = stateFor({{{0, 0}, {0, 0}}, {{0, 0}, {0, 0}}}, 1);
  s->Restrictions.PHI[1] = 1;
  auto work = std::make_unique<StartingWork>();
  computeStartingValues(*s, *work);
  // Shares taken as group total over grand total would be 0/0 here. All counts enter at the floor,
  // so the residuals and PHI are 0.
  EXPECT_EQ(work->grandTotal, 0.0);
  EXPECT_EQ(s->PHI(1, 1), 0.0);
  EXPECT_EQ(s->PHI(1, 2), 0.0);
  // Counts only in cells of weight 0: the total is 0, and the groups' own
  // singular values enter the average with equal shares.
  const Table g1{{10, 40}, {30, 20}}, g2{{60, 90}, {100, 50}};
  auto free = stateFor({g1, g2}, 1);
  auto zeros = stateFor({g1, g2}, 1);
  zeros->Restrictions.PHI[1] = 1;
  for (int k = 1; k <= 2; ++k) {
    for (int i = 1; i <= 2; ++i) {
      for (int j = 1; j <= 2; ++j) free->CellWeights(i, j, k) = zeros->CellWeights(i, j, k) = 0.0;
    }
  }
  computeStartingValues(*free, *work);
  computeStartingValues(*zeros, *work);
  EXPECT_EQ(work->grandTotal, 0.0);
  const double expected = 0.5 * free->PHI(1, 1) + 0.5 * free->PHI(1, 2);
  // If the two free values were equal, any shares would give the expected mean and the test would
  // show nothing; here they are about 0.8959 and 0.5493, with mean 0.7226.
  EXPECT_NE(free->PHI(1, 1), free->PHI(1, 2));
  EXPECT_NEAR(zeros->PHI(1, 1), expected, 1e-15);
  EXPECT_NEAR(zeros->PHI(1, 2), expected, 1e-15);
}

}  // namespace
}  // namespace association
