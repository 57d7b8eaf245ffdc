// Arithmetic conventions of the three programs.
//
// Stored values are IEEE single (`float`) or double (`double`) reals; an
// expression is evaluated in x87 extended precision (`ext`) and rounded only
// when it is stored.  Write `float y = f32(ext(a) * b + c);` so that every
// rounding point is visible in the code.
#pragma once

#include <cstdint>

namespace frame {

using ext = long double;

inline float f32(ext v) { return static_cast<float>(v); }
inline double f64(ext v) { return static_cast<double>(v); }

// A running sum that is rounded to its stored width after every addition.
template <class Real>
struct RoundedSum {
  Real value{0};
  RoundedSum& operator+=(ext term) {
    value = static_cast<Real>(static_cast<ext>(value) + term);
    return *this;
  }
};

// Checked mathematical functions.  An argument outside the domain, a
// singularity or an overflow ends the run with the math run-time error
// (exit code 1); an underflow gives 0.
ext checkedLog(ext x);
ext checkedExp(ext x);
ext checkedSqrt(ext x);
ext checkedPow(ext base, ext exponent);

}  // namespace frame
