#include <gtest/gtest.h>

#include <cmath>

#include "loglinear/parameter_report_parts.h"

namespace loglinear {
namespace {

TEST(EffectFigures, StandardErrorZScoreAndTauStayPrintable) {
  struct Case {
    float effect;
    double variance;
    float standardError;
    float z;
  };
  const Case cases[] = {
      {-0.245f, 0.0130208f, 0.114109f, -2.14707f},
      {0.0f, 0.0f, 0.0f, kBeyondAnyField},            // one-level variable: no z-score
      {0.5f, -1.0e-9f, 0.0f, kBeyondAnyField},        // a completion that rounded below 0
      {3.0e25f, 1.0e-10f, 1.0e-5f, kBeyondAnyField},  // beyond any field
      {-3.0e25f, 1.0e-10f, 1.0e-5f, -kBeyondAnyField},
  };
  for (const Case& c : cases) {
    const float se = standardError(c.variance);
    EXPECT_NEAR(se, c.standardError, 1e-6f) << c.effect;
    const float z = zScore(c.effect, se);
    if (std::fabs(c.z) == kBeyondAnyField) {
      EXPECT_EQ(z, c.z) << c.effect;
    } else {
      EXPECT_NEAR(z, c.z, 1e-4f) << c.effect;
    }
  }
}

// A variance summed in double precision (the completion over several
// variables) is rounded once, in the square root: rounding it to a float
// first would give the neighbouring float for these.  Expected values: the
// exact square root rounded to the nearest float (decimal arithmetic).
TEST(EffectFigures, ADoubleVarianceIsRoundedOnlyInItsSquareRoot) {
  struct Case {
    double variance;
    float standardError;
  };
  const Case cases[] = {
      {0x1.4c31942b8b7bap-5, 0x1.9c6952p-3f},
      {0x1.4b00857a4cc64p-6, 0x1.23186ap-3f},
  };
  for (const Case& c : cases) EXPECT_EQ(standardError(c.variance), c.standardError) << c.variance;
}

TEST(EffectFigures, TauIsExpOfTheEffectUpToTheFieldLimit) {
  EXPECT_FLOAT_EQ(tau(0.0f), 1.0f);
  EXPECT_NEAR(tau(3.0971f), 22.134f, 0.001f);
  EXPECT_NEAR(tau(68.0f), std::exp(68.0f), 1e23f);
  EXPECT_EQ(tau(70.0f), kBeyondAnyField);
  EXPECT_EQ(tau(693.0f), kBeyondAnyField);  // would leave the 32-bit range
  EXPECT_EQ(tau(-500.0f), 0.0f);            // underflows to 0
}

}  // namespace
}  // namespace loglinear
