/*
 * Checks the degrees of freedom a hierarchical log-linear model leaves: the cell count, less one
 * for the constant, less the product of (levels - 1) for each distinct variable subset of the
 * fitted margins. The first test encodes a MODEL card into the state and lets the parser lead to
 * the count. The second writes the margin columns into the work array itself and calls the counter
 * directly.
 */
#include "loglinear/degrees_of_freedom.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "loglinear/model_card.h"
#include "loglinear/model_run.h"
#include "test_table.h"

namespace loglinear {
namespace {

struct Case {
  std::vector<std::int32_t> levels;
  const char* model;
  std::int32_t degreesOfFreedom;
};

TEST(CountDegreesOfFreedom, HierarchicalModels) {
  const Case cases[] = {
      {{2, 3, 4}, " A B C", 17},
      {{2, 3, 4}, " AB C", 15},
      {{2, 3, 4}, " AB AC BC", 6},
      {{2, 3, 4}, " ABC", 0},
      {{2, 3, 4}, "", 23},
      {{2, 3, 4}, " AB", 18},     // C not fitted: 23 - 1 - 2 - 2
      {{2, 3, 4}, " AB AB", 18},  // redundant margins change nothing
      {{2, 3, 4}, " AB A", 18},
      {{2, 2}, " A B", 1},
      {{3, 1, 4}, " AC B", 0},  // a one-level variable adds nothing
      {{3, 1, 4}, " AB BC", 6},
      {{2, 2, 2, 2}, " AB BC CD", 8},
      {{2, 2, 2, 2}, " ABC ABD ACD BCD", 1},
      {{3, 3, 3}, " AB AC BC", 8},
  };
  for (const Case& c : cases) {
    testing::TestTable t(c.levels);
    const frame::StatementLine line(std::string("MODEL") + c.model);
    encodeControlVector(t.state, StatementState{}, line);
    // A margin takes a column of VariableCount words, so this is how many margins fit from
    // NextFree to MaxStorage, both ends included.
    const std::int32_t capacity =
        (t.state.MaxStorage - t.state.NextFree + 1) / t.state.VariableCount;
    ASSERT_TRUE(parseModelCard(t.state, capacity, t.context())) << c.model;
    EXPECT_EQ(t.state.DegreesOfFreedom, c.degreesOfFreedom) << c.model;
  }
}

TEST(CountDegreesOfFreedom, ManyOneLevelVariablesAreLeftOutOfTheEnumeration) {
  // 2 x 3 and 35 variables of one level: without leaving them out the
  // enumeration would visit 2^37 subsets.
  std::vector<std::int32_t> levels(37, 1);
  levels[0] = 2;
  levels[36] = 3;
  testing::TestTable t(levels);
  MarginMatrix writable(t.state.Work, t.state.NextFree, 37);
  for (std::int32_t row = 1; row <= 37; ++row) {
    writable.set(row, 1, 0);
    writable.set(row, 2, 0);
  }
  writable.set(1, 1, 1);   // margin A
  writable.set(1, 2, 37);  // margin of the last variable
  countDegreesOfFreedom(t.state, writable, 2, writable.after(2));
  // The 6 cells lose 1 for the constant, 2 - 1 for A and 3 - 1 for the last variable, which leaves
  // 2. A subset with a one-level variable would subtract a product containing 0.
  EXPECT_EQ(t.state.DegreesOfFreedom, 6 - 1 - 1 - 2);
}

}  // namespace
}  // namespace loglinear
