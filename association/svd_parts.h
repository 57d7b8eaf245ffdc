// What the routines of the decomposition share among themselves: strided
// vectors, the rank test and the rotation of pairs of vectors.
#pragma once

namespace association {

// Element i (1-based) of a vector laid out with a stride.
struct StridedRef {
  double* base;
  int stride;
  double& operator()(int i) const { return base[(i - 1) * stride]; }
};

// The rank test: the ratio of `smallest` to `largest` (0 when `largest` is 0)
// is negligible when adding it to 100 changes nothing in extended precision.
bool negligibleAgainstLargest(double smallest, double largest);

// Rotates the pairs (x(r), y(r)) for r = 1..count of two strided vectors.
void rotatePairs(double c, double s, StridedRef x, StridedRef y, int count);

}  // namespace association
