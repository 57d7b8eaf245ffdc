// The fitting cycle and the starting values allocate nothing: every table
// has its fixed shape.
#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <cstdlib>
#include <memory>
#include <new>

#include "association/fitting.h"
#include "association/starting_values.h"

namespace {
std::atomic<long> allocations{0};
}  // namespace

// The replacement pair allocates with malloc and frees with free; GCC cannot
// see that the two belong together once they are inlined.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
void* operator new(std::size_t size) {
  ++allocations;
  if (void* p = std::malloc(size == 0 ? 1 : size)) return p;
  throw std::bad_alloc();
}
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
#pragma GCC diagnostic pop

namespace association {
namespace {

TEST(FittingCycle, AllocatesNothing) {
  auto s = std::make_unique<AssociationState>();
  s->dims = {kMaxRows, kMaxColumns, kMaxGroups, 5};
  for (int k = 1; k <= kMaxGroups; ++k) {
    for (int i = 1; i <= kMaxRows; ++i) {
      for (int j = 1; j <= kMaxColumns; ++j) {
        s->ObservedCounts(i, j, k) = 20.0 + 10.0 * std::cos(0.3 * i * j + k);
      }
    }
  }
  s->restrictions.MU[2] = 1;
  s->restrictions.PHI[3] = 1;
  auto start = std::make_unique<StartingWork>();
  auto work = std::make_unique<FittingWork>();
  const FitControl control{-1.0, 5, true, false};
  const long before = allocations.load();
  ComputeStartingValues(*s, *start);
  for (int cycle = 1; cycle <= 3; ++cycle) {
    EXPECT_EQ(RunFittingCycle(cycle, *s, *work, control), CycleOutcome::Continue);
  }
  EXPECT_EQ(allocations.load() - before, 0);
}

}  // namespace
}  // namespace association
