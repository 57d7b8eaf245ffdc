#include "loglinear/standardized_residual.h"

#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>

#include "frame/numeric.h"

namespace loglinear {

using frame::ext;
using frame::f32;

// The extended power of 0.5 is slow (and switches the traps off and on
// again), and it is not always the extended square root: for some floats it
// is a neighbour of the root.  It is never further off (a test goes over
// every positive float), and the quotient rounded to extended and then to
// float is monotone in its divisor.  So when the quotients by the two
// neighbours of the root give the same float, the quotient by the power
// gives it too.  Otherwise, and for an infinite fitted value, a raw residual
// that is not finite, or quotients past the largest float, the power itself
// is taken, with its run-time errors and traps.
//
// Nothing else can fail on the quick path: the divisors lie between 2^-75
// and 2^64, so the extended quotients of finite floats neither overflow nor
// underflow, and they are rounded to float only when they are within its
// range.  The comparisons are quiet ones.
float standardizedResidual(float raw, float fitted) {
  constexpr ext kFloatMax = std::numeric_limits<float>::max();
  if (std::isfinite(fitted)) {
    const ext root = std::sqrt(ext(fitted));
    const ext below = raw / std::nextafter(root, ext(0));
    const ext above = raw / std::nextafter(root, std::numeric_limits<ext>::infinity());
    if (std::islessequal(std::fabs(below), kFloatMax) &&
        std::islessequal(std::fabs(above), kFloatMax)) {
      const float low = f32(below);
      if (std::bit_cast<std::uint32_t>(low) == std::bit_cast<std::uint32_t>(f32(above))) return low;
    }
  }
  return f32(raw / frame::checkedPow(fitted, 0.5f));
}

}  // namespace loglinear
