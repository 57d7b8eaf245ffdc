// The arithmetic of the analysis chain at either width: the module's own
// analysis stores 32-bit reals and evaluates in extended precision; the
// jackknife replicates store and evaluate in 64 bits, with the library's
// 64-bit logarithm and exponential.
#pragma once

#include "frame/numeric.h"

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

// The replicates: stored and evaluated in 64 bits, with the library's
// 64-bit logarithm and exponential, checked as the frame checks its own.
template <>
struct Precision<double> {
  using Eval = double;
  static double store(double v) { return v; }
  static double log(double x) { return frame::checkedLog64(x); }
  static double exp(double x) { return frame::checkedExp64(x); }
};

// A running sum rounded to its stored width after every addition, each
// addition made at the evaluation width of that real.
template <class Real>
using RoundedSum = frame::RoundedSum<Real, typename Precision<Real>::Eval>;

}  // namespace rates
