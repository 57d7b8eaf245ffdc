/*
 * Guards log, exp, sqrt and pow by reporting bad arguments, and results too large, through
 * mathFailure with the function's name.
 */
#include "frame/numeric.h"

#include <cmath>
#include <limits>

#include "frame/runtime.h"

namespace frame {
ext checkedLog(ext x) {
  if (std::isnan(x) || x < 0) mathFailure(MathError::Domain, "log");
  if (x == 0) mathFailure(MathError::Singularity, "log");
  return std::log(x);
}

ext checkedExp(ext x) {
  if (std::isnan(x)) mathFailure(MathError::Domain, "exp");
  if (x > ext(kExpLimit)) mathFailure(MathError::Overflow, "exp");
  return std::exp(x);  // an underflow is not trapped: it gives 0
}

ext checkedSqrt(ext x) {
  if (std::isnan(x) || x < 0) mathFailure(MathError::Domain, "sqrt");
  return std::sqrt(x);
}

ext checkedPow(ext base, ext exponent) {
  if (std::isnan(base) || std::isnan(exponent)) mathFailure(MathError::Domain, "pow");
  // A negative base needs a whole exponent: (-2)^3 passes, (-2)^0.5 is a domain error.
  if (base < 0 && exponent != std::trunc(exponent)) mathFailure(MathError::Domain, "pow");
  if (base == 0 && exponent < 0) mathFailure(MathError::Singularity, "pow");
  ext result;
  {
    TrapsOff quiet;
    result = std::pow(base, exponent);
  }
  // The limit is that of double, even where ext could hold more; an infinite result fails here
  // too.
  if (std::fabs(result) > std::numeric_limits<double>::max()) {
    mathFailure(MathError::Overflow, "pow");
  }
  return result;
}

}  // namespace frame
