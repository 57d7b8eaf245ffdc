/*
 * Turns a chi-square statistic into an upper-tail probability by a route chosen from the degrees
 * of freedom. Two degrees use the exponential directly; the other routes form a normal deviate z
 * and share one polynomial for its tail.
 */
#include "loglinear/tail_probability.h"

#include <cmath>

#include "frame/numeric.h"

namespace loglinear {
namespace {

using frame::ext;
using frame::f32;

constexpr float kHalf = 0.5f;
constexpr float kTenth = 0.1f;
constexpr float kSkewTerm = 0.04f;
constexpr float kSixth = 0.166667f;
constexpr float kTwo = 2.0f;
constexpr float kOne = 1.0f;
constexpr float kFour = 4.0f;
constexpr float kBelowMean = 0.501f;
constexpr float kC1 = 0.196854f;
constexpr float kC2 = 0.115194f;
constexpr float kC3 = 0.000344f;
constexpr float kC4 = 0.019527f;

// Q(z) = 1 / (1 + c1 z + c2 z^2 + c3 z^3 + c4 z^4)^4: twice the normal
// upper tail beyond z.
ext twoSidedNormalTail(float z) {
  ext polynomial = kOne + z * (kC1 + z * (kC2 + z * (kC3 + z * ext(kC4))));
  return kOne / frame::checkedPow(polynomial, kFour);
}

}  // namespace

float computeChiSquareTailProbability(float chiSquare, std::int32_t degreesOfFreedom) {
  if (degreesOfFreedom == 1) {
    float z = f32(frame::checkedSqrt(chiSquare));
    // The square root drops the sign of the deviate, so both normal tails count and nothing is
    // halved.
    return f32(twoSidedNormalTail(z));
  }
  if (degreesOfFreedom == 2) return f32(frame::checkedExp(-(ext(chiSquare) * kHalf)));

  float a = f32(ext(degreesOfFreedom - 1) * kHalf);
  float b = f32(ext(chiSquare) * kHalf);
  // With 5 degrees of freedom a is 2, so statistics below about 4.2 return here. This also keeps
  // spread, a divisor below, away from zero.
  if (ext(b) - kTenth < a) return kBelowMean;
  float numerator = f32(ext(b) - ext(kSkewTerm) / degreesOfFreedom - a - kSixth);
  ext spread = std::fabs(ext(a) - b);
  float z =
      f32(numerator / spread *
          frame::checkedSqrt(kTwo * ext(a) * frame::checkedLog(ext(a) / b) + kTwo * (ext(b) - a)));
  return f32(kHalf * twoSidedNormalTail(z));
}

}  // namespace loglinear
