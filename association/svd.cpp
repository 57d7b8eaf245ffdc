#include "association/svd.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <utility>

#include "frame/numeric.h"

namespace association {
namespace {

using frame::ext;
using frame::f64;

// Element i (1-based) of a vector laid out with a stride.
struct StridedRef {
  double* base;
  int stride;
  double& operator()(int i) const { return base[(i - 1) * stride]; }
};

// x is negligible against dnorm when adding it changes nothing in extended
// precision.
bool negligibleAgainst(double x, double dnorm) { return ext(dnorm) + ext(x) == ext(dnorm); }

// The rank test: a ratio t is negligible against 100.
bool negligibleRatio(double t) { return ext(100.0) + ext(t) == ext(100.0); }

// Rotates the pairs (x(r), y(r)) for r = 1..count of two strided vectors.
void rotatePairs(double c, double s, StridedRef x, StridedRef y, int count) {
  for (int r = 1; r <= count; ++r) applyGivensRotation(c, s, x(r), y(r));
}

// Sets column j of a matrix aside, rows 1..m; swaps are done by the caller.
bool columnIsZero(const MatrixRef& a, int j, int m) {
  for (int i = 1; i <= m; ++i) {
    if (a(i, j) != 0.0) return false;
  }
  return true;
}

bool rowIsZero(const MatrixRef& a, int i, int columns) {
  if (a(i, i) != 0.0) return false;
  for (int j = 1; j <= columns; ++j) {
    if (a(i, j) != 0.0) return false;
  }
  return true;
}

// Step 2: zero columns move to the end; their input index goes to row 1 of
// the freed position.  Returns the number of columns kept.
int setAsideZeroColumns(const MatrixRef& a, int m, int n) {
  int kept = n;
  for (int j = n; j >= 1; --j) {
    if (!columnIsZero(a, j, m)) continue;
    if (j != kept) {
      for (int i = 1; i <= m; ++i) a(i, j) = a(i, kept);
    }
    a(1, kept) = j;
    --kept;
  }
  return kept;
}

// Step 4: zero rows move to the end, with the matching rows of B.  Returns
// the number of rows kept.
int setAsideZeroRows(const MatrixRef& a, int m, int n, int columnsKept, const MatrixRef& b,
                     int nb) {
  int kept = m;
  int i = 1;
  while (i <= n && i < kept) {
    if (!rowIsZero(a, i, columnsKept)) {
      ++i;
      continue;
    }
    for (int j = 1; j <= nb; ++j) std::swap(b(i, j), b(kept, j));
    for (int j = 1; j <= columnsKept; ++j) a(i, j) = a(kept, j);
    if (kept <= columnsKept) {
      for (int j = 1; j <= columnsKept; ++j) a(kept, j) = 0.0;
    }
    --kept;
  }
  return kept;
}

// Step 5: Householder reduction to upper bidiagonal form.
void reduceToBidiagonal(const MatrixRef& a, int rows, int columns, const MatrixRef& b, int nb,
                        const MatrixRef& work) {
  const int l = std::min(rows, columns);
  for (int j = 1; j <= l; ++j) {
    if (j < rows) {
      double t = 0.0;
      buildHouseholderReflector(1, j, j + 1, rows, &a(1, j), 1, t, j < columns ? &a(1, j + 1) : nullptr,
                                1, a.capacity, columns - j);
      buildHouseholderReflector(2, j, j + 1, rows, &a(1, j), 1, t, nb > 0 ? &b(1, 1) : nullptr, 1,
                                b.capacity, nb);
    }
    if (j < columns - 1) {
      buildHouseholderReflector(1, j + 1, j + 2, columns, &a(j, 1), a.capacity, work(j, 2),
                                &a(j + 1, 1), a.capacity, 1, rows - j);
    }
  }
}

// Step 8: the product of the right reflectors into the leading block of A.
void accumulateRightReflectors(const MatrixRef& a, int rows, int columns, const MatrixRef& work) {
  for (int i = columns; i >= 1; --i) {
    if (i <= std::min(rows, columns - 2)) {
      buildHouseholderReflector(2, i + 1, i + 2, columns, &a(i, 1), a.capacity, work(i, 2),
                                &a(1, i + 1), 1, a.capacity, columns - i);
    }
    for (int j = 1; j <= columns; ++j) a(i, j) = 0.0;
    a(i, i) = 1.0;
  }
}

// Step 11: the rows of V back in the column order of the input, and each
// set-aside column a unit vector with a zero singular value.
void restoreSetAsideColumns(const MatrixRef& a, int n, int columnsKept, double* s) {
  for (int k = columnsKept + 1; k <= n; ++k) {
    s[k - 1] = a(1, k);
    for (int i = 1; i <= columnsKept; ++i) a(i, k) = 0.0;
  }
  for (int k = columnsKept + 1; k <= n; ++k) {
    const int i = static_cast<int>(s[k - 1]);
    s[k - 1] = 0.0;
    for (int j = 1; j <= n; ++j) {
      a(k, j) = a(i, j);
      a(i, j) = 0.0;
    }
    a(i, k) = 1.0;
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

void buildHouseholderReflector(int mode, int p, int l1, int last, double* uBase, int stride,
                               double& up, double* wBase, int elementStride, int vectorStride,
                               int count) {
  if (p <= 0 || p >= l1 || l1 > last) return;
  const StridedRef u{uBase, stride};
  double cl = std::fabs(u(p));
  if (mode != 2) {
    for (int i = l1; i <= last; ++i) cl = std::max(std::fabs(u(i)), cl);
    if (cl <= 0.0) return;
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
  } else if (cl <= 0.0) {
    return;
  }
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

void diagonalizeBidiagonal(double* qBase, double* eBase, int n, double* vBase, int capacityV,
                           int rowsV, double* bBase, int capacityB, int columnsB,
                           SvdStatus& status) {
  status = SvdStatus::Complete;
  if (n <= 0) return;
  const StridedRef q{qBase, 1};
  const StridedRef e{eBase, 1};
  const MatrixRef v{vBase, capacityV};
  const MatrixRef b{bBase, capacityB};
  // Column c of V, and row r of B, as strided vectors.
  auto vColumn = [&](int c) { return StridedRef{&v(1, c), 1}; };
  auto bRow = [&](int r) { return StridedRef{&b(r, 1), capacityB}; };

  e(1) = 0.0;
  double dnorm = 0.0;
  for (int j = 1; j <= n; ++j) dnorm = std::max(f64(ext(std::fabs(q(j))) + std::fabs(e(j))), dnorm);
  const int budget = 10 * n;
  int sweeps = 0;
  bool failed = false;
  auto negligible = [dnorm](double x) { return negligibleAgainst(x, dnorm); };

  for (int k = n; k >= 1; --k) {
    double z;
    for (;;) {
      // A negligible q(k): chase e(k) out by right rotations.
      if (k > 1 && negligible(q(k))) {
        double cs = 0.0, sn = -1.0;
        for (int i = k - 1; i >= 1; --i) {
          double f = f64(-ext(sn) * e(i + 1));
          e(i + 1) = f64(ext(cs) * e(i + 1));
          computeGivensRotation(q(i), f, cs, sn);
          if (rowsV > 0) rotatePairs(cs, sn, vColumn(i), vColumn(k), rowsV);
        }
      }
      // Split: find the block l..k that is still coupled.
      int l = k;
      for (; l >= 1; --l) {
        if (negligible(e(l))) break;
        if (negligible(q(l - 1))) {
          double cs = 0.0, sn = -1.0;
          for (int i = l; i <= k; ++i) {
            double f = f64(-ext(sn) * e(i));
            e(i) = f64(ext(cs) * e(i));
            if (negligible(f)) break;
            computeGivensRotation(q(i), f, cs, sn);
            if (columnsB > 0) rotatePairs(cs, sn, bRow(i), bRow(l - 1), columnsB);
          }
          break;
        }
      }
      z = q(k);
      if (l == k) break;

      // Shift from the trailing 2 x 2 block and one implicit QR sweep.
      double x = q(l);
      double y = q(k - 1);
      double g = e(k - 1);
      double h = e(k);
      double f = f64(((ext(y) - z) * (ext(y) + z) + (ext(g) - h) * (ext(g) + h)) /
                     (ext(2.0) * h * y));
      if (std::fabs(f) >= 8.507059173023461e37) {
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
        if (rowsV > 0) rotatePairs(cs, sn, vColumn(i - 1), vColumn(i), rowsV);
        computeGivensRotation(f, h, cs, sn);
        q(i - 1) = f;
        f = f64(ext(cs) * g + ext(sn) * y);
        x = f64(-ext(sn) * g + ext(cs) * y);
        if (columnsB > 0) rotatePairs(cs, sn, bRow(i - 1), bRow(i), columnsB);
      }
      e(l) = 0.0;
      e(k) = f;
      q(k) = x;
      ++sweeps;
      if (sweeps > budget) {
        failed = true;
        break;
      }
    }
    // Make the singular value non-negative.
    if (z < 0.0) {
      q(k) = -z;
      for (int r = 1; r <= rowsV; ++r) v(r, k) = -v(r, k);
    }
  }

  // Sort the singular values into non-increasing order with their vectors.
  for (int i = 2; i <= n; ++i) {
    int best = i - 1;
    double candidate = q(i - 1);
    for (int j = i; j <= n; ++j) {
      if (q(j) > candidate) {
        candidate = q(j);
        best = j;
      }
    }
    if (best == i - 1) continue;
    std::swap(q(best), q(i - 1));
    for (int c = 1; c <= columnsB; ++c) std::swap(b(i - 1, c), b(best, c));
    for (int r = 1; r <= rowsV; ++r) std::swap(v(r, i - 1), v(r, best));
  }

  if (failed) {
    status = SvdStatus::SweepsExhausted;
    return;
  }
  const double t = q(1) == 0.0 ? 0.0 : f64(ext(q(n)) / q(1));
  status = negligibleRatio(t) ? SvdStatus::RankDeficient : SvdStatus::Complete;
}

void computeSingularValueDecomposition(double* aBase, int capacityA, int m, int n, double* bBase,
                                       int capacityB, int nb, double* s, double* workBase,
                                       SvdStatus& status) {
  status = SvdStatus::BadDimensions;
  if (m <= 0 || n <= 0) return;
  status = SvdStatus::Complete;
  const MatrixRef a{aBase, capacityA};
  const MatrixRef b{bBase, capacityB};
  const MatrixRef work{workBase, n};

  const int columnsKept = setAsideZeroColumns(a, m, n);
  int ns = 0;
  if (columnsKept > 0) {
    const int rowsKept = setAsideZeroRows(a, m, n, columnsKept, b, nb);
    reduceToBidiagonal(a, rowsKept, columnsKept, b, nb, work);

    const int l = std::min(rowsKept, columnsKept);
    s[0] = a(1, 1);
    for (int j = 2; j <= l; ++j) {
      s[j - 1] = a(j, j);
      work(j, 1) = a(j - 1, j);
    }
    ns = columnsKept;
    if (rowsKept < columnsKept) {
      ns = rowsKept + 1;
      s[ns - 1] = 0.0;
      work(ns, 1) = a(rowsKept, rowsKept + 1);
    }

    accumulateRightReflectors(a, rowsKept, columnsKept, work);
    diagonalizeBidiagonal(s, &work(1, 1), ns, aBase, capacityA, columnsKept, bBase, capacityB, nb,
                          status);
    if (status == SvdStatus::SweepsExhausted) return;
    if (status == SvdStatus::RankDeficient) {
      const double t = s[0] == 0.0 ? 0.0 : f64(ext(s[std::min(m, n) - 1]) / s[0]);
      if (!negligibleRatio(t)) status = SvdStatus::Complete;
    }
  }
  if (std::min(m, n) > ns) status = SvdStatus::RankDeficient;
  for (int j = ns + 1; j <= columnsKept; ++j) s[j - 1] = 0.0;
  if (columnsKept < n) restoreSetAsideColumns(a, n, columnsKept, s);
}

}  // namespace association
