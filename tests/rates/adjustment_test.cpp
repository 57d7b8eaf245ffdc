// Invariants of the rate adjustment, the rates and the fit of no
// three-factor interaction.
#include "rates/adjustment.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

#include "frame/messages.h"
#include "frame/records.h"
#include "rates/no_three_factor_fit.h"
#include "rates/rates_contrasts.h"
#include "rates/state.h"
#include "rates/statements.h"

namespace rates {
namespace {

// A module state with a table of given dimensions filled from a rule.
struct Fixture {
  // Runs the rule over 1-based indices, then sums each group's unadjusted counts into GroupTotals.
  // Those totals are what rescaleAndRate later brings the adjusted groups back to, so a test that
  // edits cells afterwards leaves them at their earlier values.
  template <class Rule>
  Fixture(std::int32_t I, std::int32_t J, std::int32_t K, Rule rule) : report(sink) {
    s->Dims = {I, J, K};
    s->FittedTable.fill(1.0f);  // where EXECUTE starts the fit
    for (std::int32_t c = 1; c <= I; ++c)
      for (std::int32_t g = 1; g <= J; ++g)
        for (std::int32_t d = 1; d <= K; ++d) s->WorkingTable(c, g, d) = rule(c, g, d);
    for (std::int32_t g = 1; g <= J; ++g) {
      float total = 0;
      for (std::int32_t c = 1; c <= I; ++c)
        for (std::int32_t d = 1; d <= K; ++d) total += s->WorkingTable(c, g, d);
      s->GroupTotals[g] = total;
    }
  }
  // Reads WorkingTable and leaves the result in AdjustedTable. A standard of 0 means no standard
  // group; passing noTaus as false makes the tau section go to the report.
  void adjust(std::int32_t type, std::int32_t standard, bool noTaus = true) {
    adjustTable(s->WorkingTable, s->AdjustedTable, s->LogTable, work->adjustment, s->Dims, type,
                standard, noTaus, report);
  }
  // Needs adjust first, because it works on AdjustedTable. The rescaling comes before the rates
  // since these are computed from the rescaled cells together with the same group totals.
  void rescaleAndRate() {
    rescaleGroupTotals(s->AdjustedTable, s->GroupTotals, s->Dims);
    computeRatesAndContrasts(s->AdjustedTable,
                             {s->Rates, s->LogRates, s->Contrasts, s->LogContrasts},
                             s->ContrastCoefficients, s->GroupTotals, s->Dims, s->ContrastCount);
  }
  std::unique_ptr<RateState> s = std::make_unique<RateState>();
  std::unique_ptr<AnalysisWork> work = std::make_unique<AnalysisWork>();
  // Must stay declared before report, which is constructed from it: members are initialised in
  // declaration order.
  frame::MemoryRecords sink;
  frame::Report report;
};

// An irregular table of positive counts.
float irregular(std::int32_t c, std::int32_t g, std::int32_t d) {
  // The remainder keeps counts between 1 and 23, so no cell or margin is zero and the logs exist.
  // Cell (1,1,1) gives 26 % 23 = 3, hence 4.
  return static_cast<float>(1 + (c * 7 + g * 13 + d * 5 + c * g * d) % 23);
}

struct Shape {
  std::int32_t I, J, K;
};
// Includes a shape with a single composition. A single level is left to OneLevelGivesRatesOfOne's
// own 3 x 2 x 1 table.
const Shape kShapes[] = {{2, 2, 2}, {3, 2, 3}, {4, 3, 2}, {5, 4, 4}, {1, 3, 3}};

TEST(AdjustTable, StandardGroupCellsAreUnchanged) {
  for (Shape shape : kShapes)
    for (std::int32_t type = 1; type <= 5; ++type)
      for (std::int32_t s = 1; s <= shape.J; ++s) {
        // A fresh fixture for each combination keeps one adjustment from feeding the next. The
        // cells are compared before any rescaling, so the adjustment itself must leave the
        // standard group alone.
        Fixture f(shape.I, shape.J, shape.K, irregular);
        f.adjust(type, s);
        for (std::int32_t c = 1; c <= shape.I; ++c)
          for (std::int32_t d = 1; d <= shape.K; ++d) {
            float in = f.s->WorkingTable(c, s, d);
            EXPECT_NEAR(f.s->AdjustedTable(c, s, d), in, 2e-5f * in)
                << "type " << type << " standard " << s << " cell " << c << "," << d;
          }
      }
}

TEST(AdjustTable, RatesOfEveryGroupAddUpToOne) {
  for (Shape shape : kShapes)
    for (std::int32_t type = 0; type <= 5; ++type)
      for (std::int32_t s = 0; s <= shape.J; ++s) {
        Fixture f(shape.I, shape.J, shape.K, irregular);
        f.adjust(type, s);
        f.rescaleAndRate();
        for (std::int32_t g = 1; g <= shape.J; ++g) {
          double sum = 0;
          for (std::int32_t d = 1; d <= shape.K; ++d) {
            EXPECT_GT(f.s->Rates(g, d), 0.0f);
            EXPECT_NEAR(f.s->LogRates(g, d), std::log(f.s->Rates(g, d)), 1e-5);
            sum += f.s->Rates(g, d);
          }
          EXPECT_NEAR(sum, 1.0, 1e-5) << "type " << type << " standard " << s << " group " << g;
        }
      }
}

// Types 3 and 4 are compared by their rates after rescaling, not cell by cell. The standard starts
// at 1 because direct standardisation is tested here against a real group.
TEST(AdjustTable, MarginalPurgeWithStandardGroupIsDirectStandardisation) {
  for (Shape shape : kShapes)
    for (std::int32_t s = 1; s <= shape.J; ++s) {
      Fixture marginal(shape.I, shape.J, shape.K, irregular);
      marginal.adjust(3, s);
      marginal.rescaleAndRate();
      Fixture direct(shape.I, shape.J, shape.K, irregular);
      direct.adjust(4, s);
      direct.rescaleAndRate();
      for (std::int32_t g = 1; g <= shape.J; ++g)
        for (std::int32_t d = 1; d <= shape.K; ++d)
          EXPECT_NEAR(marginal.s->Rates(g, d), direct.s->Rates(g, d), 2e-6) << "standard " << s;
    }
}

// A table whose log is a sum of CG, CD and GD terms.
float noThreeFactor(std::int32_t c, std::int32_t g, std::int32_t d) {
  // Each term in the exponent lacks at least one of the three indices, so the three-way log
  // contrast cancels to zero. Cell (1,1,1) is exp(0.35), about 1.42.
  return static_cast<float>(std::exp(0.3 * c * g - 0.2 * c * d + 0.15 * g * d + 0.1 * d));
}

TEST(AdjustTable, WithoutThreeFactorInteractionType5IsType3) {
  for (Shape shape : kShapes)
    for (std::int32_t s = 0; s <= shape.J; ++s) {
      Fixture three(shape.I, shape.J, shape.K, noThreeFactor);
      three.adjust(3, s);
      Fixture five(shape.I, shape.J, shape.K, noThreeFactor);
      five.adjust(5, s);
      for (std::int32_t c = 1; c <= shape.I; ++c)
        for (std::int32_t g = 1; g <= shape.J; ++g)
          for (std::int32_t d = 1; d <= shape.K; ++d) {
            float expected = three.s->AdjustedTable(c, g, d);
            // The tolerance is relative because the cells differ widely: in the 5 x 4 x 4 shape
            // they run from about 0.22 to about 299.
            EXPECT_NEAR(five.s->AdjustedTable(c, g, d), expected, 1e-4f * expected);
          }
    }
}

// IN(c,g,d) = a(c) b(g,d): no composition-group association.
float noCompositionGroup(std::int32_t c, std::int32_t g, std::int32_t d) {
  // The ratio between two compositions is the same in each group and level. Compositions 1 and 2
  // have factors 2 and 3, so cell (1,1,1) is 12 and (2,1,1) is 18.
  return static_cast<float>((1 + c) * (3 + g * d + (g + d) % 3));
}

TEST(AdjustTable, WithoutCompositionGroupAssociationPartialTausAreOne) {
  for (Shape shape : kShapes)
    for (std::int32_t s = 0; s <= shape.J; ++s) {
      Fixture f(shape.I, shape.J, shape.K, noCompositionGroup);
      f.adjust(1, s, false);
      for (std::int32_t c = 1; c <= shape.I; ++c)
        for (std::int32_t g = 1; g <= shape.J; ++g)
          EXPECT_NEAR(f.work->adjustment.tau(c, g), 1.0f, 1e-5f);
      // The tau section: its heading, then a record group per composition.
      ASSERT_EQ(f.sink.records.size(), 3u + 2u * static_cast<unsigned>(shape.I));
      // The size assertion above stops the test before this index could run past the end. With 3
      // compositions it expects 3 + 2 x 3 = 9 records, the title being the third.
      EXPECT_EQ(f.sink.records[2], " PARTIAL COMPOSITION-GROUP TAUS");
    }
}

TEST(AdjustTable, OneLevelGivesRatesOfOne) {
  for (std::int32_t type = 0; type <= 5; ++type) {
    Fixture f(3, 2, 1, irregular);
    f.adjust(type, 0);
    f.rescaleAndRate();
    for (std::int32_t g = 1; g <= 2; ++g) {
      EXPECT_NEAR(f.s->Rates(g, 1), 1.0f, 1e-6f);
      EXPECT_NEAR(f.s->LogRates(g, 1), 0.0f, 1e-6f);
    }
  }
}

TEST(RescaleGroupTotals, EachGroupAddsUpToItsTotal) {
  Fixture f(4, 3, 3, irregular);
  f.adjust(2, 0);
  // Replaces the totals after the adjustment, so the rescaling has to move the groups to new sums.
  // Element 0 is a filler, as groups count from 1. The totals range from 0.5 to 250, hence the
  // relative tolerance below.
  f.s->GroupTotals = {0, 10.0f, 250.0f, 0.5f};
  rescaleGroupTotals(f.s->AdjustedTable, f.s->GroupTotals, f.s->Dims);
  for (std::int32_t g = 1; g <= 3; ++g) {
    double sum = 0;
    for (std::int32_t c = 1; c <= 4; ++c)
      for (std::int32_t d = 1; d <= 3; ++d) sum += f.s->AdjustedTable(c, g, d);
    EXPECT_NEAR(sum, f.s->GroupTotals[g], 1e-5 * f.s->GroupTotals[g]);
  }
}

TEST(FitNoThreeFactorModel, ReproducesTheThreeMarginsAndReports) {
  struct Case {
    Shape shape;
    float (*rule)(std::int32_t, std::int32_t, std::int32_t);
    std::int32_t maxIterations;
    bool converges;
  };
  const Case cases[] = {
      {{3, 2, 3}, irregular, 1000, true},
      {{2, 2, 1}, irregular, 1000, true},  // one level: the fit is the table
      {{3, 2, 3}, noThreeFactor, 1000, true},
      {{4, 3, 2}, irregular, 1, false},
  };
  for (const Case& k : cases) {
    Fixture f(k.shape.I, k.shape.J, k.shape.K, k.rule);
    // A copy is needed because the fit overwrites WorkingTable, and the margins are checked
    // against the counts it had before.
    ThreeWayTable observed = f.s->WorkingTable;
    fitNoThreeFactorModel(f.s->WorkingTable, f.s->FittedTable, f.work->fit, f.s->Dims, 0.0001f,
                          k.maxIterations, f.report);
    EXPECT_EQ(f.report.warningCount, k.converges ? 0 : 1);
    // A fit stopped by the iteration limit owes a warning but need not match the margins yet.
    if (!k.converges) continue;
    CompGroupMargin<float> cgObserved, cgFitted;
    sumCompGroupMargin(observed, cgObserved, f.s->Dims);
    sumCompGroupMargin(f.s->WorkingTable, cgFitted, f.s->Dims);
    GroupDepMargin<float> gdObserved, gdFitted;
    sumGroupDepMargin(observed, gdObserved, f.s->Dims);
    sumGroupDepMargin(f.s->WorkingTable, gdFitted, f.s->Dims);
    for (std::int32_t g = 1; g <= k.shape.J; ++g) {
      for (std::int32_t c = 1; c <= k.shape.I; ++c)
        EXPECT_NEAR(cgFitted(c, g), cgObserved(c, g), 1e-3f);
      for (std::int32_t d = 1; d <= k.shape.K; ++d)
        EXPECT_NEAR(gdFitted(g, d), gdObserved(g, d), 1e-3f);
    }
    // In these cases the table already satisfies the model, so the fit must give back the cells
    // themselves and not just their margins.
    if (k.shape.K == 1 || k.rule == noThreeFactor) {
      for (std::int32_t c = 1; c <= k.shape.I; ++c)
        for (std::int32_t g = 1; g <= k.shape.J; ++g)
          for (std::int32_t d = 1; d <= k.shape.K; ++d)
            EXPECT_NEAR(f.s->WorkingTable(c, g, d), observed(c, g, d), 1e-3f * observed(c, g, d));
    }
  }
}

TEST(FitNoThreeFactorModel, WithoutConvergenceStillReplacesTheTableByTheFit) {
  Fixture f(4, 3, 2, irregular);
  ThreeWayTable observed = f.s->WorkingTable;
  fitNoThreeFactorModel(f.s->WorkingTable, f.s->FittedTable, f.work->fit, f.s->Dims, 0.001f, 1,
                        f.report);
  EXPECT_EQ(f.report.warningCount, 1);
  bool changed = false;
  for (std::int32_t c = 1; c <= 4; ++c)
    for (std::int32_t g = 1; g <= 3; ++g)
      for (std::int32_t d = 1; d <= 2; ++d) {
        // One differing cell is enough, since a fitted cell may happen to equal its count. The
        // exact comparison with FittedTable shows that the fit was stored even though it stopped
        // early.
        changed |= f.s->WorkingTable(c, g, d) != observed(c, g, d);
        EXPECT_EQ(f.s->WorkingTable(c, g, d), f.s->FittedTable(c, g, d));
      }
  EXPECT_TRUE(changed);
}

TEST(HasZeroMargin, NamesTheMarginsEachRateTypeNeeds) {
  // One zero cell pair in a 2 x 2 x 2 table of ones empties one margin cell.
  struct Case {
    const char* name;
    std::vector<std::array<std::int32_t, 3>> zeros;
    // Type 0 is refused for an empty group-level margin alone. Types 1 to 5 also need the
    // composition-group margin, and types 1, 2 and 5 the composition-level one as well.
    bool refused[6];  // by rate type 0..5
  };
  const Case cases[] = {
      {"none", {}, {false, false, false, false, false, false}},
      {"group-level", {{1, 1, 1}, {2, 1, 1}}, {true, true, true, true, true, true}},
      {"composition-group", {{1, 2, 1}, {1, 2, 2}}, {false, true, true, true, true, true}},
      {"composition-level", {{2, 1, 2}, {2, 2, 2}}, {false, true, true, false, false, true}},
      {"single cell", {{1, 1, 1}}, {false, false, false, false, false, false}},
  };
  for (const Case& k : cases)
    for (std::int32_t type = 0; type <= 5; ++type) {
      Fixture f(2, 2, 2, [](std::int32_t, std::int32_t, std::int32_t) { return 1.0f; });
      // The cells start at 1, so each two-way margin is 2. Zeroing (1,1,1) alone leaves its
      // margins at 1 and is accepted; zeroing (2,1,1) too empties group 1, level 1.
      for (auto [c, g, d] : k.zeros) f.s->WorkingTable(c, g, d) = 0.0f;
      EXPECT_EQ(hasZeroMargin(f.s->WorkingTable, f.work->fit, f.s->Dims, type), k.refused[type])
          << k.name << " type " << type;
    }
}

TEST(ScanRateTokens, TypeFromTheFirstTokenGroupFromTheEightColumnsAfterIt) {
  struct Case {
    const char* line;
    bool complete;
    std::int32_t type, group;
  };
  // Blanks inside the group field are skipped, so 2 and 3 join to 23, and an empty field gives
  // group 0. In the last line the type keeps seven digits, yet the field starts after the whole
  // token; starting at the dropped 8 would give 89.
  const Case cases[] = {
      {"RATES 1 2", true, 1, 2},
      {"RATES 1 2 3", true, 1, 23},       // the 8 columns hold 2, a blank and 3
      {"RATES 1         2", true, 1, 0},  // the 2 stands in column 17
      {"RATES 3       2", true, 3, 2},    // the 2 stands in column 15
      {"RATES 5", true, 5, 0},
      {"RATES", false, 0, 0},
      {"RAT 4 1", true, 1, 0},  // the 4 stands in column 5
      {"RATES   12345678 9", true, 1234567, 9},
  };
  for (const Case& k : cases) {
    RateTokens t = scanRateTokens(frame::StatementLine(k.line));
    EXPECT_EQ(t.complete, k.complete) << k.line;
    // Without a first token the scan is incomplete, and its type and group are not compared.
    if (!k.complete) continue;
    EXPECT_EQ(t.rateType, k.type) << k.line;
    EXPECT_EQ(t.standardGroup, k.group) << k.line;
  }
}

}  // namespace
}  // namespace rates
