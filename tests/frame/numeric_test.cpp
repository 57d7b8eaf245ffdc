// The running sums: rounded after every addition at the width asked for, and
// the two ways a saturating sum leaves the range of its width.
#include "frame/numeric.h"

#include <gtest/gtest.h>

#include <cfenv>
#include <cmath>
#include <cstdlib>
#include <limits>

#include "frame/runtime.h"

namespace frame {
namespace {

constexpr float kFloatMax = std::numeric_limits<float>::max();
constexpr double kDoubleMax = std::numeric_limits<double>::max();
constexpr float kFloatInf = std::numeric_limits<float>::infinity();
constexpr double kDoubleInf = std::numeric_limits<double>::infinity();

// The largest float is (2 - 2^-23) 2^127, its last place 2^104; halfway to
// 2^128 lies (2 - 2^-24) 2^127.  For doubles: 2^1024 - 2^970.
static_assert(kRoundsToInfinity<float> == (2.0L - 0x1p-24L) * 0x1p127L);
static_assert(kRoundsToInfinity<double> == (2.0L - 0x1p-53L) * 0x1p1023L);

TEST(RoundedSum, RoundsAfterEveryAdditionAtItsEvaluationWidth) {
  // 1 + 2^-24 rounds back to 1 in a float: each addition is lost.
  RoundedSum<float> rounded;
  rounded += 1.0L;
  for (int n = 0; n < 4; ++n) rounded += 0x1p-24L;
  EXPECT_EQ(rounded.value, 1.0f);
  // 1 + 2^-53 + 2^-70 lies just above the tie between 1 and 1 + 2^-52.  One
  // addition of doubles rounds it up; in extended precision it first rounds
  // to the tie itself, which then goes to the even 1.
  RoundedSum<double, double> atWidth;
  RoundedSum<double> extended;
  atWidth += 1.0;
  extended += 1.0L;
  atWidth += 0x1p-53 + 0x1p-70;
  extended += 0x1p-53L + 0x1p-70L;
  EXPECT_EQ(atWidth.value, 1.0 + 0x1p-52);
  EXPECT_EQ(extended.value, 1.0);
}

TEST(SaturatingSum, AboveLargestHoldsWhatRoundingWouldBringBack) {
  // DBL_MAX + 2^969 rounds to DBL_MAX, but it is above it.
  double above = kDoubleMax;
  addSaturating<Saturation::AboveLargest>(above, 0x1p969L);
  EXPECT_EQ(above, kDoubleInf);
  double rounding = kDoubleMax;
  addSaturating<Saturation::WhereRoundingOverflows>(rounding, 0x1p969L);
  EXPECT_EQ(rounding, kDoubleMax);
  // At the largest itself neither rule saturates.
  double at = kDoubleMax - 0x1p971;
  addSaturating<Saturation::AboveLargest>(at, 0x1p971L);
  EXPECT_EQ(at, kDoubleMax);
}

TEST(SaturatingSum, WhereRoundingOverflowsTakesTheHalfwayPoint) {
  struct Case {
    float start;
    long double term;
    float expected;
  };
  const Case cases[] = {
      {kFloatMax, 0x1p102L, kFloatMax},  // rounds back to the largest
      {kFloatMax, 0x1p103L, kFloatInf},  // halfway: rounds to 2^128
      {-kFloatMax, -0x1p103L, -kFloatInf},
      {1.0f, 0x1p-25L, 1.0f},  // below the last place: rounded away
  };
  for (const Case& k : cases) {
    float sum = k.start;
    addSaturating<Saturation::WhereRoundingOverflows>(sum, k.term);
    EXPECT_EQ(sum, k.expected) << k.start << " + " << static_cast<double>(k.term);
  }
}

TEST(SaturatingSum, AnInfinityIsHeldWhateverFollows) {
  float sum = kFloatMax;
  addSaturating<Saturation::WhereRoundingOverflows>(sum, 0x1p104L);
  addSaturating<Saturation::WhereRoundingOverflows>(sum, -0x1p120L);
  addSaturating<Saturation::WhereRoundingOverflows>(sum,
                                                    -std::numeric_limits<long double>::infinity());
  EXPECT_EQ(sum, kFloatInf);
  double held = -kDoubleMax;
  addSaturating<Saturation::AboveLargest>(held, -0x1p1000L);
  addSaturating<Saturation::AboveLargest>(held, 0x1p1023L);
  EXPECT_EQ(held, -kDoubleInf);
}

TEST(SaturatingSum, LeavingTheRangeRaisesNoOverflowTrap) {
  EXPECT_EXIT(
      {
        enableFloatingPointTraps();
        float sum = kFloatMax;
        addSaturating<Saturation::WhereRoundingOverflows>(sum, 0x1p120L);
        double held = kDoubleMax;
        addSaturating<Saturation::AboveLargest>(held, 0x1p1000L);
        std::exit(std::isinf(sum) && std::isinf(held) ? 0 : 2);
      },
      testing::ExitedWithCode(0), "");
}

}  // namespace
}  // namespace frame
