// The two elementary transformations of the decomposition: plane (Givens)
// rotations and Householder reflections, on strided vectors.
#include <algorithm>
#include <cfloat>
#include <cmath>

#include "association/svd.h"
#include "association/svd_parts.h"
#include "frame/numeric.h"

namespace association {
namespace {

using frame::ext;
using frame::f64;

// Forms the reflector from u(p) and u(l1..last): u(p) becomes -sign(u(p))
// times the length of the vector, up the pivot value of w.  False, and
// nothing changed, when the vector is 0.
bool formReflector(const StridedRef& u, int p, int l1, int last, double& up) {
  double cl = std::fabs(u(p));
  for (int i = l1; i <= last; ++i) cl = std::max(std::fabs(u(i)), cl);
  if (cl <= 0.0) return false;
  // The reciprocal of a cl below the normal range is kept extended, as it
  // would overflow a 64-bit real.
  const ext rc = cl < DBL_MIN ? ext(1.0) / cl : ext(f64(ext(1.0) / cl));
  double sm = f64(ext(u(p)) * rc * (ext(u(p)) * rc));
  for (int i = l1; i <= last; ++i) {
    const ext scaled = ext(u(i)) * rc;
    sm = f64(ext(sm) + scaled * scaled);
  }
  cl = f64(ext(cl) * frame::checkedSqrt(sm));
  if (u(p) > 0.0) cl = -cl;
  up = f64(ext(u(p)) - cl);
  u(p) = cl;
  return true;
}

// Applies I + w w' / b, b = up x u(p), to `count` vectors of W; nothing
// happens when b is 0 or above.
void applyReflector(const StridedRef& u, int p, int l1, int last, double up, double* wBase,
                    int elementStride, int vectorStride, int count) {
  if (count <= 0) return;
  const ext product = ext(up) * u(p);
  const double b = f64(product);
  if (product >= 0.0) return;
  // A b below the normal range of a 64-bit real (a column of values near
  // 1E-160) has lost its digits and its reciprocal would overflow: the
  // reflector is then applied with the extended product and reciprocal.
  const ext bScale = b > -DBL_MIN ? ext(1.0) / product : ext(f64(ext(1.0) / b));
  for (int vec = 1; vec <= count; ++vec) {
    const StridedRef w{wBase + (vec - 1) * vectorStride, elementStride};
    double sm = f64(ext(w(p)) * up);
    for (int i = l1; i <= last; ++i) sm = f64(ext(sm) + ext(w(i)) * u(i));
    if (sm == 0.0) continue;
    sm = f64(ext(sm) * bScale);
    w(p) = f64(ext(w(p)) + ext(sm) * up);
    for (int i = l1; i <= last; ++i) w(i) = f64(ext(w(i)) + ext(sm) * u(i));
  }
}

}  // namespace

void computeGivensRotation(double& a, double b, double& c, double& s) {
  double r;
  if (std::fabs(a) > std::fabs(b)) {
    const double u = f64(ext(a) + a);
    const double v = f64(ext(b) / u);
    r = f64(ext(u) * frame::checkedSqrt(ext(0.25) + ext(v) * v));
    c = f64(ext(a) / r);
    s = f64(ext(v) * (ext(c) + c));
  } else if (b != 0.0) {
    const double u = f64(ext(b) + b);
    const double v = f64(ext(a) / u);
    r = f64(ext(u) * frame::checkedSqrt(ext(0.25) + ext(v) * v));
    s = f64(ext(b) / r);
    c = f64(ext(v) * (ext(s) + s));
  } else {
    c = 1.0;
    s = 0.0;
    r = 0.0;
  }
  a = r;
}

void applyGivensRotation(double c, double s, double& x, double& y) {
  const double xr = f64(ext(c) * x + ext(s) * y);
  y = f64(ext(c) * y - ext(s) * x);
  x = xr;
}

void rotatePairs(double c, double s, StridedRef x, StridedRef y, int count) {
  for (int r = 1; r <= count; ++r) applyGivensRotation(c, s, x(r), y(r));
}

void buildHouseholderReflector(int mode, int p, int l1, int last, double* uBase, int stride,
                               double& up, double* wBase, int elementStride, int vectorStride,
                               int count) {
  if (p <= 0 || p >= l1 || l1 > last) return;
  const StridedRef u{uBase, stride};
  if (mode != 2) {
    if (!formReflector(u, p, l1, last, up)) return;
  } else if (std::fabs(u(p)) <= 0.0) {
    return;
  }
  applyReflector(u, p, l1, last, up, wBase, elementStride, vectorStride, count);
}

}  // namespace association
