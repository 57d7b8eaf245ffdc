// The Newton steps: equal increments across the groups for restricted
// parameters (also with a structural zero in one group only), independence
// in closed form, and steps with nothing to divide by.
#include "association/fitting.h"

#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cfenv>
#include <cmath>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>

#include "association/starting_values.h"
#include "frame/runtime.h"

namespace association {
namespace {

std::unique_ptr<AssociationState> twoGroups() {
  auto s = std::make_unique<AssociationState>();
  s->Dims = {3, 3, 2, 1};
  const double counts[2][3][3] = {{{12, 7, 3}, {9, 15, 8}, {4, 10, 21}},
                                  {{30, 11, 6}, {14, 25, 12}, {5, 13, 40}}};
  for (int k = 1; k <= 2; ++k) {
    for (int i = 1; i <= 3; ++i) {
      for (int j = 1; j <= 3; ++j) s->ObservedCounts(i, j, k) = counts[k - 1][i - 1][j - 1];
    }
    s->ConstantTau(k) = 2.3;
    s->PHI(1, k) = 0.3 + 0.1 * k;
    for (int a = 1; a <= 3; ++a) {
      s->RowTau(a, k) = 0.1 * a;
      s->ColTau(a, k) = -0.05 * a;
      s->MU(a, 1, k) = (a - 2) * 0.7;
      s->NU(a, 1, k) = (a - 2) * 0.6 + 0.01 * k;
    }
  }
  return s;
}

TEST(UpdateScores, RestrictedScoresGetTheSameIncrementDespiteAStructuralZero) {
  auto s = twoGroups();
  s->Restrictions.MU[1] = 1;
  s->CellWeights(1, 2, 2) = 0.0;  // a structural zero in group 2 only
  auto work = std::make_unique<FittingWork>();
  ASSERT_TRUE(updateScores(kRowMargins, s->MU, s->NU, s->Restrictions.MU, *s, *work));
  for (int i = 1; i <= 3; ++i) EXPECT_EQ(s->MU(i, 1, 1), s->MU(i, 1, 2)) << "row " << i;
  // The pooled step of row 1 leaves out group 2's cell (1,2) only.
  auto fresh = twoGroups();
  auto g = std::make_unique<CountTable>();
  fresh->CellWeights(1, 2, 2) = 0.0;
  ASSERT_TRUE(computeFittedCounts(*g, *fresh));
  double num = 0, den = 0;
  for (int j = 1; j <= 3; ++j) {
    for (int k = 1; k <= 2; ++k) {
      if (fresh->CellWeights(1, j, k) <= 0) continue;
      const double y = fresh->NU(j, 1, k), p = fresh->PHI(1, k), fit = (*g)(1, j, k);
      num += (fresh->ObservedCounts(1, j, k) - fit) * y * p;
      den += y * y * fit * p * p;
    }
  }
  EXPECT_NEAR(s->MU(1, 1, 1), fresh->MU(1, 1, 1) + num / den, 1e-12);
}

TEST(UpdateAssociation, RestrictedPhiStaysEqualDespiteAStructuralZero) {
  auto s = twoGroups();
  s->Restrictions.PHI[1] = 1;
  s->PHI(1, 2) = s->PHI(1, 1);
  s->CellWeights(3, 3, 1) = 0.0;
  auto work = std::make_unique<FittingWork>();
  ASSERT_TRUE(updateAssociation(*s, *work));
  EXPECT_EQ(s->PHI(1, 1), s->PHI(1, 2));
  EXPECT_NE(s->PHI(1, 1), 0.4);
}

TEST(UpdateMainEffects, ZeroExpectedMarginLeavesTheEffect) {
  auto s = twoGroups();
  for (int j = 1; j <= 3; ++j) s->CellWeights(2, j, 1) = 0.0;  // row 2 of group 1 empty
  auto work = std::make_unique<FittingWork>();
  ASSERT_TRUE(updateMainEffects(kRowMargins, *s, *work));
  EXPECT_EQ(s->RowTau(2, 1), 0.2);
  EXPECT_NE(s->RowTau(2, 2), 0.2);
}

TEST(UpdateMainEffects, StepBeyondTheRangeOfARealLeavesTheEffect) {
  auto s = twoGroups();
  for (int j = 1; j <= 3; ++j) s->CellWeights(2, j, 1) = 1e-310;  // expected margin ~1e-309
  auto work = std::make_unique<FittingWork>();
  ASSERT_TRUE(updateMainEffects(kRowMargins, *s, *work));
  EXPECT_EQ(s->RowTau(2, 1), 0.2);
  EXPECT_NE(s->RowTau(1, 1), 0.1);
}

TEST(UpdateScores, ZeroDenominatorLeavesTheScore) {
  auto s = twoGroups();
  s->PHI(1, 1) = 0.0;
  auto work = std::make_unique<FittingWork>();
  ASSERT_TRUE(updateScores(kRowMargins, s->MU, s->NU, s->Restrictions.MU, *s, *work));
  for (int i = 1; i <= 3; ++i) EXPECT_EQ(s->MU(i, 1, 1), (i - 2) * 0.7);
}

TEST(FittingCycle, IndependenceConvergesToTheProductOfMargins) {
  auto s = twoGroups();
  s->Dims.DimensionCount = 0;
  auto work = std::make_unique<FittingWork>();
  const FitControl control{1e-10, true, true};
  CycleOutcome outcome = CycleOutcome::Continue;
  int cycle = 1;
  for (; cycle <= 100 && outcome == CycleOutcome::Continue; ++cycle) {
    outcome = runFittingCycle(cycle, *s, *work, control);
  }
  ASSERT_EQ(outcome, CycleOutcome::Converged);
  for (int k = 1; k <= 2; ++k) {
    double n = 0, r[4] = {}, c[4] = {};
    for (int i = 1; i <= 3; ++i) {
      for (int j = 1; j <= 3; ++j) {
        n += s->ObservedCounts(i, j, k);
        r[i] += s->ObservedCounts(i, j, k);
        c[j] += s->ObservedCounts(i, j, k);
      }
    }
    for (int i = 1; i <= 3; ++i) {
      for (int j = 1; j <= 3; ++j) EXPECT_NEAR(s->FittedCounts(i, j, k), r[i] * c[j] / n, 1e-8);
    }
  }
}

TEST(FittingCycle, OverflowingFittedCountEndsTheCycle) {
  auto s = twoGroups();
  s->CellWeights(2, 2, 1) = 1e308;
  auto work = std::make_unique<FittingWork>();
  const FitControl control{1e-3, true, true};
  EXPECT_EQ(runFittingCycle(1, *s, *work, control), CycleOutcome::NotFinite);
}

TEST(TestConvergence, MaxDifOverAllCellsAndCopy) {
  auto s = twoGroups();
  s->FittedCounts(2, 3, 2) = 5.0;
  s->PreviousFitted(2, 3, 2) = 4.5;
  s->FittedCounts(1, 1, 1) = -0.25;
  testConvergence(*s, 0.5);
  EXPECT_EQ(s->MaxDif, 0.5);
  EXPECT_TRUE(s->Converged);
  EXPECT_EQ(s->PreviousFitted(2, 3, 2), 5.0);
  testConvergence(*s, -1.0);
  EXPECT_EQ(s->MaxDif, 0.0);
  EXPECT_FALSE(s->Converged);
}

// Fitted counts near the top of the 64-bit range in group 1 make a Newton
// sum of that group leave the range.  With the floating-point traps of the
// programs on, the step must neither trap nor store an infinity: group 1's
// parameter stays as it was, group 2's takes its step.
TEST(NewtonSteps, SumBeyondTheRangeOfARealLeavesTheParameter) {
  struct Case {
    std::string name;
    std::function<void(AssociationState&)> setUp;
    std::function<bool(AssociationState&, FittingWork&)> step;
    std::function<double(const AssociationState&, int k)> parameter;
  };
  const std::vector<Case> cases = {
      {"row effects: the expected margin of row 3",
       [](AssociationState& s) { s.ConstantTau(1) = 709.0; },
       [](AssociationState& s, FittingWork& w) { return updateMainEffects(kRowMargins, s, w); },
       [](const AssociationState& s, int k) { return s.RowTau(3, k); }},
      {"row scores: the denominator of row 1",
       [](AssociationState& s) {
         s.ConstantTau(1) = 700.0;
         s.PHI(1, 1) = 1000.0;
         for (int a = 1; a <= 3; ++a) s.MU(a, 1, 1) = (a - 2) * 1e-3;
       },
       [](AssociationState& s, FittingWork& w) {
         return updateScores(kRowMargins, s.MU, s.NU, s.Restrictions.MU, s, w);
       },
       [](const AssociationState& s, int k) { return s.MU(1, 1, k); }},
      {"association: the denominator of PHI",
       [](AssociationState& s) {
         s.ConstantTau(1) = 709.0;
         s.PHI(1, 1) = 0.01;
         for (int a = 1; a <= 3; ++a) s.MU(a, 1, 1) = (a - 2) * 10.0;
       },
       [](AssociationState& s, FittingWork& w) { return updateAssociation(s, w); },
       [](const AssociationState& s, int k) { return s.PHI(1, k); }},
  };
  for (const Case& c : cases) {
    auto s = twoGroups();
    c.setUp(*s);
    const double before1 = c.parameter(*s, 1), before2 = c.parameter(*s, 2);
    auto work = std::make_unique<FittingWork>();
    frame::enableFloatingPointTraps();
    const bool finite = c.step(*s, *work);
    fedisableexcept(FE_ALL_EXCEPT);
    std::feclearexcept(FE_ALL_EXCEPT);
    EXPECT_TRUE(finite) << c.name;
    EXPECT_EQ(c.parameter(*s, 1), before1) << c.name;
    EXPECT_NE(c.parameter(*s, 2), before2) << c.name;
    EXPECT_TRUE(std::isfinite(c.parameter(*s, 2))) << c.name;
  }
}

// The totals check after convergence, on hand-set fitted counts of the 3 x 3
// tables of two groups: the fitted counts are the observed ones with one cell
// moved by `shift`.  A row of 3 cells taking part allows 400 x tolerance x 3;
// a cell of weight 0 leaves 2; a total of 1E12 allows 1E-9 of it, 1000.
TEST(FittedTotalsDiffer, GapsAgainstTheBound) {
  struct Case {
    const char* name;
    double tolerance;
    int group, row, column;  // the moved cell
    double shift;
    bool zeroWeightInRow;  // cell (row, 3 - column % 3) of the group gets weight 0
    double bigCount;       // added to the moved cell's observed and fitted count
    bool differ;
  };
  const Case cases[] = {
      {"exact totals", 1e-6, 1, 1, 1, 0.0, false, 0.0, false},
      {"row and column gap within 1200 x tolerance", 1e-6, 1, 2, 2, 1.19e-3, false, 0.0, false},
      {"gap beyond 1200 x tolerance", 1e-6, 1, 2, 2, 1.21e-3, false, 0.0, true},
      {"gap in the second group", 1e-6, 2, 3, 1, -1.21e-3, false, 0.0, true},
      {"two cells taking part allow 800 x tolerance", 1e-6, 1, 2, 2, 8.1e-4, true, 0.0, true},
      {"tolerance 0: within 1E-9 of a total of 1E12", 0.0, 1, 1, 3, 900.0, false, 1e12, false},
      {"tolerance 0: beyond 1E-9 of a total of 1E12", 0.0, 1, 1, 3, 1100.0, false, 1e12, true},
  };
  for (const Case& c : cases) {
    auto s = twoGroups();
    s->ObservedCounts(c.row, c.column, c.group) += c.bigCount;
    if (c.zeroWeightInRow) s->CellWeights(c.row, c.column % 3 + 1, c.group) = 0.0;
    for (int k = 1; k <= 2; ++k) {
      for (int i = 1; i <= 3; ++i) {
        for (int j = 1; j <= 3; ++j) {
          s->FittedCounts(i, j, k) =
              s->CellWeights(i, j, k) > 0.0 ? s->ObservedCounts(i, j, k) : 0.0;
        }
      }
    }
    s->FittedCounts(c.row, c.column, c.group) += c.shift;
    auto work = std::make_unique<FittingWork>();
    EXPECT_EQ(fittedTotalsDiffer(*s, c.tolerance, *work), c.differ) << c.name;
  }
}

// A fit of one dimension (nothing to orthogonalise) and one of two
// dimensions without the orthogonalisation converge to a maximum-likelihood
// fit: its totals pass the check at a default and a tight tolerance.
TEST(FittedTotalsDiffer, ConvergedFitsWithoutOrthogonalisationPass) {
  for (const int dimensions : {1, 2}) {
    for (const double tolerance : {0.0010000000474974513, 1e-9}) {
      auto s = std::make_unique<AssociationState>();
      s->Dims = {4, 5, 2, dimensions};
      for (int k = 1; k <= 2; ++k) {
        for (int i = 1; i <= 4; ++i) {
          for (int j = 1; j <= 5; ++j)
            s->ObservedCounts(i, j, k) = 5 + (7 * i * j + 3 * k * (i + 2 * j)) % 23;
        }
      }
      auto start = std::make_unique<StartingWork>();
      computeStartingValues(*s, *start);
      auto work = std::make_unique<FittingWork>();
      const FitControl control{tolerance, dimensions == 1, dimensions == 1};
      CycleOutcome outcome = CycleOutcome::Continue;
      for (int cycle = 1; cycle <= 100000 && outcome == CycleOutcome::Continue; ++cycle) {
        outcome = runFittingCycle(cycle, *s, *work, control);
      }
      ASSERT_EQ(outcome, CycleOutcome::Converged) << dimensions << " " << tolerance;
      EXPECT_FALSE(fittedTotalsDiffer(*s, tolerance, *work)) << dimensions << " " << tolerance;
    }
  }
}

// Negative counts make the Newton steps diverge.  With the floating-point
// traps of the programs on, the cycles end without a trap: as cycles that run
// out or end on fitted counts beyond the 64-bit range (exit 0 here), or with
// the exponential-overflow error (exit 1); a trap would exit with 129 to 131.
TEST(FittingCycleDeathTest, DivergingFitEndsWithoutATrap) {
  struct Case {
    TableDims dims;
    bool orthogonalize;
  };
  const Case cases[] = {
      {{4, 5, 1, 2}, true}, {{4, 5, 1, 2}, false}, {{5, 4, 2, 3}, true}, {{4, 4, 3, 1}, true}};
  for (const Case& c : cases) {
    auto run = [&c] {
      auto s = std::make_unique<AssociationState>();
      s->Dims = c.dims;
      const double pattern[] = {-1, -1, -1, 9,  -1, -1, -1, -1, -1, 10,
                                -1, 19, -1, 25, -1, -1, -1, 20, -1, 44};
      int n = 0;
      for (int k = 1; k <= c.dims.GroupCount; ++k) {
        for (int i = 1; i <= c.dims.RowCount; ++i) {
          for (int j = 1; j <= c.dims.ColumnCount; ++j)
            s->ObservedCounts(i, j, k) = pattern[n++ % 20];
        }
      }
      auto start = std::make_unique<StartingWork>();
      auto work = std::make_unique<FittingWork>();
      frame::enableFloatingPointTraps();
      computeStartingValues(*s, *start);
      const FitControl control{1e-3, c.orthogonalize, c.orthogonalize};
      CycleOutcome outcome = CycleOutcome::Continue;
      for (int cycle = 1; cycle <= 1000 && outcome == CycleOutcome::Continue; ++cycle) {
        outcome = runFittingCycle(cycle, *s, *work, control);
      }
      std::_Exit(0);
    };
    EXPECT_EXIT(
        run(),
        [](int status) {
          return WIFEXITED(status) && (WEXITSTATUS(status) == 0 || WEXITSTATUS(status) == 1);
        },
        "(^$)|(exp: OVERFLOW)");
  }
}

}  // namespace
}  // namespace association
