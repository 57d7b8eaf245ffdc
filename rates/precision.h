// The arithmetic of the analysis chain at either width: the module's own
// analysis stores 32-bit reals and evaluates in extended precision; the
// jackknife replicates store and evaluate in 64 bits, with the library's
// 64-bit logarithm and exponential.
#pragma once

#include <cmath>

#include "frame/numeric.h"
#include "frame/runtime.h"

namespace rates {

template <class Real>
struct Precision;

template <>
struct Precision<float> {
  using Eval = frame::ext;
  static float store(frame::ext v) { return frame::f32(v); }
  static frame::ext log(frame::ext x) { return frame::checkedLog(x); }
  static frame::ext exp(frame::ext x) { return frame::checkedExp(x); }
};

// The library's 64-bit functions with the checks of the frame's own: an
// argument outside the domain, a singularity or an overflow ends the run with
// the math run-time error; an underflow gives 0.  Inline, since the
// replicates take them for every cell.
template <>
struct Precision<double> {
  using Eval = double;
  // The largest argument whose exponential is still a finite 64-bit real.
  static constexpr double kExpLimit = 709.782712893384;
  static double store(double v) { return v; }
  static double log(double x) {
    if (!(x > 0)) [[unlikely]] {
      frame::mathFailure(x == 0 ? frame::MathError::Singularity : frame::MathError::Domain, "log");
    }
    return std::log(x);
  }
  static double exp(double x) {
    if (std::isnan(x)) [[unlikely]]
      frame::mathFailure(frame::MathError::Domain, "exp");
    if (x > kExpLimit) [[unlikely]]
      frame::mathFailure(frame::MathError::Overflow, "exp");
    return std::exp(x);
  }
};

// A running sum rounded to its stored width after every addition, each
// addition made at the evaluation width of that real.
template <class Real>
using RoundedSum = frame::RoundedSum<Real, typename Precision<Real>::Eval>;

}  // namespace rates
