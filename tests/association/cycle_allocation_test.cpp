// The fitting cycle and the starting values allocate nothing: every table
// has its fixed shape.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "allocation_counter.h"
#include "association/fitting.h"
#include "association/starting_values.h"

namespace association {
namespace {

TEST(FittingCycle, AllocatesNothing) {
  auto s = std::make_unique<AssociationState>();
  // The largest rows, columns and groups are used, so a table sized by the data would show up as
  // an allocation.
  s->Dims = {kMaxRows, kMaxColumns, kMaxGroups, 5};
  for (int k = 1; k <= kMaxGroups; ++k) {
    for (int i = 1; i <= kMaxRows; ++i) {
      for (int j = 1; j <= kMaxColumns; ++j) {
        s->ObservedCounts(i, j, k) = 20.0 + 10.0 * std::cos(0.3 * i * j + k);
      }
    }
  }
  s->Restrictions.MU[2] = 1;
  s->Restrictions.PHI[3] = 1;
  auto start = std::make_unique<StartingWork>();
  auto work = std::make_unique<FittingWork>();
  // The largest change in a fitted count cannot be below 0, so a tolerance of -1 keeps each cycle
  // at Continue.
  const FitControl control{-1.0, true, false};
  // Taken after the make_unique calls, so that the state and work areas themselves are not
  // counted.
  const long before = testing_support::allocationCount();
  computeStartingValues(*s, *start);
  for (int cycle = 1; cycle <= 3; ++cycle) {
    EXPECT_EQ(runFittingCycle(cycle, *s, *work, control), CycleOutcome::Continue);
  }
  EXPECT_EQ(testing_support::allocationCount() - before, 0);
}

}  // namespace
}  // namespace association
