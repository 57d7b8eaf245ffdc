// Counts every allocation of the process through operator new, so that a
// test or benchmark can show that a routine allocates nothing.
#pragma once

namespace testing_support {

// The number of allocations made so far.
long allocationCount();

}  // namespace testing_support
