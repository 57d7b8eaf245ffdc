// Arithmetic conventions of the three programs.
//
// Stored values are IEEE single (`float`) or double (`double`) reals; an
// expression is evaluated in x87 extended precision (`ext`) and rounded only
// when it is stored.  Write `float y = f32(ext(a) * b + c);` so that every
// rounding point is visible in the code.
#pragma once

#include <cmath>
#include <cstdint>
#include <limits>

#include "frame/runtime.h"

namespace frame {

using ext = long double;

inline float f32(ext v) { return static_cast<float>(v); }
inline double f64(ext v) { return static_cast<double>(v); }

// A running sum that is rounded to its stored width after every addition,
// each addition made in `Eval`: extended precision, unless the caller
// evaluates at the stored width itself.
template <class Real, class Eval = ext>
struct RoundedSum {
  Real value{0};
  RoundedSum& operator+=(Eval term) {
    value = static_cast<Real>(static_cast<Eval>(value) + term);
    return *this;
  }
};

// Where a saturating sum leaves the range of its stored width.
enum class Saturation {
  AboveLargest,            // a magnitude above the largest finite value, even
                           // one that rounding would bring back to it
  WhereRoundingOverflows,  // a magnitude that rounds to an infinity
};

// The smallest magnitude that rounds to an infinity of Real: halfway between
// its largest finite value and the next power of two.
template <class Real>
inline constexpr ext kRoundsToInfinity = [] {
  ext power = 1;
  for (int n = 0; n < std::numeric_limits<Real>::max_exponent; ++n) power *= 2;
  return (ext(std::numeric_limits<Real>::max()) + power) / 2;
}();

// Adds a term to a running sum stored as Real, in extended precision and
// rounded after the addition.  A sum that leaves the range of Real by `Rule`
// is held as an infinity of its sign from then on, without an overflow in
// the rounding.
template <Saturation Rule, class Real>
void addSaturating(Real& sum, ext term) {
  if (std::isinf(sum)) return;
  const ext next = ext(sum) + term;
  const bool beyond = Rule == Saturation::AboveLargest
                          ? std::fabs(next) > ext(std::numeric_limits<Real>::max())
                          : std::fabs(next) >= kRoundsToInfinity<Real>;
  if (beyond) {
    sum = next > 0 ? std::numeric_limits<Real>::infinity() : -std::numeric_limits<Real>::infinity();
    return;
  }
  sum = static_cast<Real>(next);
}

// Checked mathematical functions.  An argument outside the domain, a
// singularity or an overflow ends the run with the math run-time error
// (exit code 1); an underflow gives 0.
ext checkedLog(ext x);
ext checkedExp(ext x);
ext checkedSqrt(ext x);
ext checkedPow(ext base, ext exponent);

// The largest argument whose exponential is still a finite 64-bit real.
inline constexpr double kExpLimit = 709.782712893383973096;

// checkedLog and checkedExp in 64-bit arithmetic, with the library's 64-bit
// functions; inline, for loops that take them for every cell.
inline double checkedLog64(double x) {
  if (!(x > 0)) [[unlikely]] {
    mathFailure(x == 0 ? MathError::Singularity : MathError::Domain, "log");
  }
  return std::log(x);
}

inline double checkedExp64(double x) {
  if (std::isnan(x)) [[unlikely]]
    mathFailure(MathError::Domain, "exp");
  if (x > kExpLimit) [[unlikely]]
    mathFailure(MathError::Overflow, "exp");
  return std::exp(x);  // an underflow is not trapped: it gives 0
}

}  // namespace frame
