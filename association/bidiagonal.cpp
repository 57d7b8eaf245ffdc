// The QR iterations that make the bidiagonal form diagonal: for each
// singular value from the last one up, the negligible superdiagonal
// elements split the form, and implicit-shift sweeps with plane rotations
// run on the block still coupled to it.
#include <algorithm>
#include <cmath>
#include <utility>

#include "association/svd.h"
#include "association/svd_parts.h"
#include "frame/numeric.h"

namespace association {
namespace {

using frame::ext;
using frame::f64;

// From here on the shift takes g = |f| without forming f * f: the largest
// 64-bit real below 2^126.  The two ways give the same g: the square is
// formed in extended precision, whose range holds the square of any 64-bit
// real, and sqrt(1 + f * f) rounds to |f| for every |f| from about 2^27 on.
// The bound only keeps the square of a huge f from being formed, far inside
// both limits.
constexpr double kShiftSquareBound = 0x1.fffffffffffffp+125;

// The bidiagonal form (q the diagonal, e the superdiagonal with e(i) between
// q(i-1) and q(i)), the rows of V that the right rotations act on and the
// columns of B that the left rotations act on.
struct BidiagonalForm {
  StridedRef q;
  StridedRef e;
  MatrixRef v;
  int rowsV;
  MatrixRef b;
  int columnsB;
  double dnorm;  // the largest |q(j)| + |e(j)|, fixed for the whole call

  // x is negligible against dnorm when adding it changes nothing in
  // extended precision.
  bool negligible(double x) const { return ext(dnorm) + ext(x) == ext(dnorm); }
  StridedRef vColumn(int c) const { return {&v(1, c), 1}; }
  StridedRef bRow(int r) const { return {&b(r, 1), b.capacity}; }
};

// A negligible q(k) (k > 1): right rotations of columns i and k of the form,
// i from k - 1 up to 1, move e(k) up column k until nothing of it is left,
// so that the split finds q(k) on its own.
void chaseSuperdiagonalOut(BidiagonalForm& form, int k) {
  double cs = 0.0, sn = -1.0;
  for (int i = k - 1; i >= 1; --i) {
    double f = f64(-ext(sn) * form.e(i + 1));
    form.e(i + 1) = f64(ext(cs) * form.e(i + 1));
    computeGivensRotation(form.q(i), f, cs, sn);
    if (form.rowsV > 0) rotatePairs(cs, sn, form.vColumn(i), form.vColumn(k), form.rowsV);
  }
}

// A negligible q(l-1) above a coupled e(l): left rotations of rows i and
// l - 1, for i = l..k, cancel e(l) and what each rotation moves on into
// e(i), until that is negligible.
void cancelSuperdiagonal(BidiagonalForm& form, int l, int k) {
  double cs = 0.0, sn = -1.0;
  for (int i = l; i <= k; ++i) {
    double f = f64(-ext(sn) * form.e(i));
    form.e(i) = f64(ext(cs) * form.e(i));
    if (form.negligible(f)) break;
    computeGivensRotation(form.q(i), f, cs, sn);
    if (form.columnsB > 0) rotatePairs(cs, sn, form.bRow(i), form.bRow(l - 1), form.columnsB);
  }
}

// The first row l of the block l..k still coupled to q(k): l = k when e(k)
// is negligible.  The search ends at the latest at l = 1, as e(1) is 0.
int findCoupledBlock(BidiagonalForm& form, int k) {
  int l = k;
  for (; l >= 1; --l) {
    if (form.negligible(form.e(l))) break;
    if (form.negligible(form.q(l - 1))) {
      cancelSuperdiagonal(form, l, k);
      break;
    }
  }
  return l;
}

// One implicit QR sweep over the block l..k, shifted by the eigenvalue of
// the trailing 2 x 2 block nearer to z = q(k).
void sweepBlock(BidiagonalForm& form, int l, int k, double z) {
  const StridedRef& q = form.q;
  const StridedRef& e = form.e;
  double x = q(l);
  double y = q(k - 1);
  double g = e(k - 1);
  double h = e(k);
  double f = f64(((ext(y) - z) * (ext(y) + z) + (ext(g) - h) * (ext(g) + h)) / (ext(2.0) * h * y));
  if (std::fabs(f) >= kShiftSquareBound) {
    g = std::fabs(f);
  } else {
    g = f64(frame::checkedSqrt(ext(1.0) + ext(f) * f));
  }
  const double t = f >= 0.0 ? f64(ext(f) + g) : f64(ext(f) - g);
  f = f64(((ext(x) - z) * (ext(x) + z) + ext(h) * (ext(y) / t - h)) / x);
  double cs = 1.0, sn = 1.0;
  for (int i = l + 1; i <= k; ++i) {
    g = e(i);
    y = q(i);
    h = f64(ext(sn) * g);
    g = f64(ext(cs) * g);
    computeGivensRotation(f, h, cs, sn);
    e(i - 1) = f;
    f = f64(ext(x) * cs + ext(g) * sn);
    g = f64(-ext(x) * sn + ext(g) * cs);
    h = f64(ext(y) * sn);
    y = f64(ext(y) * cs);
    if (form.rowsV > 0) rotatePairs(cs, sn, form.vColumn(i - 1), form.vColumn(i), form.rowsV);
    computeGivensRotation(f, h, cs, sn);
    q(i - 1) = f;
    f = f64(ext(cs) * g + ext(sn) * y);
    x = f64(-ext(sn) * g + ext(cs) * y);
    if (form.columnsB > 0) rotatePairs(cs, sn, form.bRow(i - 1), form.bRow(i), form.columnsB);
  }
  e(l) = 0.0;
  e(k) = f;
  q(k) = x;
}

// The sweeps of the whole call share one budget of 10 x n; once it is spent,
// every later singular value gets at most one more sweep.
struct SweepBudget {
  int limit;
  int used = 0;
  bool exhausted = false;
};

// Sweeps until q(k) stands alone or the budget runs out.  Returns z, the
// value q(k) had before the last sweep (q(k) itself when it converged).
double convergeSingularValue(BidiagonalForm& form, int k, SweepBudget& budget) {
  for (;;) {
    if (k > 1 && form.negligible(form.q(k))) chaseSuperdiagonalOut(form, k);
    const int l = findCoupledBlock(form, k);
    const double z = form.q(k);
    if (l == k) return z;
    sweepBlock(form, l, k, z);
    ++budget.used;
    if (budget.used > budget.limit) {
      budget.exhausted = true;
      return z;
    }
  }
}

// A negative z becomes the singular value -z, with column k of V negated.
// A value accepted when the budget ran out keeps what the last sweep left
// when z is 0 or above.
void makeNonNegative(BidiagonalForm& form, int k, double z) {
  if (z >= 0.0) return;
  form.q(k) = -z;
  for (int r = 1; r <= form.rowsV; ++r) form.v(r, k) = -form.v(r, k);
}

// The singular values into non-increasing order with their rows of B and
// columns of V; equal values keep their order.
void sortSingularValues(BidiagonalForm& form, int n) {
  for (int i = 2; i <= n; ++i) {
    int best = i - 1;
    double candidate = form.q(i - 1);
    for (int j = i; j <= n; ++j) {
      if (form.q(j) > candidate) {
        candidate = form.q(j);
        best = j;
      }
    }
    if (best == i - 1) continue;
    std::swap(form.q(best), form.q(i - 1));
    for (int c = 1; c <= form.columnsB; ++c) std::swap(form.b(i - 1, c), form.b(best, c));
    for (int r = 1; r <= form.rowsV; ++r) std::swap(form.v(r, i - 1), form.v(r, best));
  }
}

}  // namespace

void diagonalizeBidiagonal(double* qBase, double* eBase, int n, double* vBase, int capacityV,
                           int rowsV, double* bBase, int capacityB, int columnsB,
                           SvdStatus& status) {
  status = SvdStatus::Complete;
  if (n <= 0) return;
  BidiagonalForm form{{qBase, 1}, {eBase, 1}, {vBase, capacityV}, rowsV, {bBase, capacityB},
                      columnsB,   0.0};
  form.e(1) = 0.0;
  for (int j = 1; j <= n; ++j) {
    form.dnorm = std::max(f64(ext(std::fabs(form.q(j))) + std::fabs(form.e(j))), form.dnorm);
  }
  SweepBudget budget{10 * n};
  for (int k = n; k >= 1; --k) makeNonNegative(form, k, convergeSingularValue(form, k, budget));
  sortSingularValues(form, n);
  if (budget.exhausted) {
    status = SvdStatus::SweepsExhausted;
    return;
  }
  status = negligibleAgainstLargest(form.q(n), form.q(1)) ? SvdStatus::RankDeficient
                                                          : SvdStatus::Complete;
}

}  // namespace association
