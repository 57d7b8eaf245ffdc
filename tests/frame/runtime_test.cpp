/*
 * Pins how bad arithmetic ends a run: the checked functions report a domain, singularity or range
 * error and exit with code 1, while trapped hardware exceptions exit with 129, 130 or 131 by kind.
 * Each fatal case runs inside EXPECT_EXIT, in a child process, so neither the exit nor the enabled
 * traps reach the tests that follow.
 */
#include "frame/runtime.h"

#include <gtest/gtest.h>

#include "frame/numeric.h"

namespace frame {
namespace {

TEST(CheckedMath, Values) {
  EXPECT_DOUBLE_EQ(static_cast<double>(checkedLog(1.0L)), 0.0);
  EXPECT_DOUBLE_EQ(static_cast<double>(checkedExp(0.0L)), 1.0);
  EXPECT_EQ(checkedExp(-100000.0L), 0.0L);  // an underflow gives 0
  EXPECT_DOUBLE_EQ(static_cast<double>(checkedSqrt(4.0L)), 2.0);
  EXPECT_DOUBLE_EQ(static_cast<double>(checkedPow(-2.0L, 3.0L)), -8.0);
}

TEST(CheckedMath, FailuresEndTheRun) {
  EXPECT_EXIT(checkedLog(-1.0L), testing::ExitedWithCode(1),
              "run-time error M6201: MATH\n- log: DOMAIN error");
  EXPECT_EXIT(checkedLog(0.0L), testing::ExitedWithCode(1), "M6202: MATH\n- log: SING error");
  EXPECT_EXIT(checkedSqrt(-1e-30L), testing::ExitedWithCode(1), "- sqrt: DOMAIN error");
  // e^1000 is about 2e434, past the largest double (about 1.8e308) though an x87 long double could
  // hold it, so the double range sets the limit.
  EXPECT_EXIT(checkedExp(1000.0L), testing::ExitedWithCode(1), "M6203: MATH\n- exp: OVERFLOW");
  EXPECT_EXIT(checkedPow(-2.0L, 0.5L), testing::ExitedWithCode(1), "- pow: DOMAIN error");
}

float divide(float a, float b) { return a / b; }

TEST(FloatingPointTraps, EndTheRun) {
  // Volatile operands keep the arithmetic at run time; a result folded by the compiler would raise
  // no trap.
  volatile float zero = 0.0f;
  volatile float big = 3e38f;
  EXPECT_EXIT(
      {
        enableFloatingPointTraps();
        volatile float r = divide(1.0f, zero);
        (void)r;
      },
      testing::ExitedWithCode(130),
      "run-time error M6103: MATH\n- floating-point error: divide by 0");
  EXPECT_EXIT(
      {
        enableFloatingPointTraps();
        volatile float r = divide(zero, zero);
        (void)r;
      },
      testing::ExitedWithCode(129), "floating-point error: invalid");
  EXPECT_EXIT(
      {
        enableFloatingPointTraps();
        volatile float r = big * big;
        (void)r;
      },
      testing::ExitedWithCode(131), "floating-point error: overflow");
}

// This runs in the test process itself, so a trap from the overflowing 1e400 would kill the whole
// program.
TEST(FloatingPointTraps, HeldOffForConversions) {
  enableFloatingPointTraps();
  {
    TrapsOff quiet;
    volatile double r = std::strtod("1e400", nullptr);
    (void)r;
  }
  fedisableexcept(FE_ALL_EXCEPT);
  SUCCEED();
}

}  // namespace
}  // namespace frame
