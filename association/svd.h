// Singular value decomposition A = U diag(S) V' by Householder
// bidiagonalisation and implicit-shift QR sweeps.  Every routine works in
// place in the caller's column-major arrays (1-based, each with its row
// capacity) and allocates nothing.
#pragma once

#include <cstdint>

#include "frame/arrays.h"

namespace association {

// How a decomposition ended.
enum class SvdStatus : std::int32_t {
  Complete,         // full rank by the rank test
  RankDeficient,    // complete, but columns or rows were set aside, or the smallest
                    // of the first min(m, n) singular values is negligible
  BadDimensions,    // m or n not positive: nothing was done
  SweepsExhausted,  // the QR sweeps used up their budget: the values reached are
                    // returned, and the driver restores no set-aside column
};

using frame::MatrixRef;

// A: m x n (capacity at least max(m, n)); on return its leading n x n block
// holds V.  B: m x nb, returned as U' B.  S: n values.  work: n x 2.
void computeSingularValueDecomposition(double* a, int capacityA, int m, int n, double* b,
                                       int capacityB, int nb, double* s, double* work,
                                       SvdStatus& status);

// QR iterations on the bidiagonal form (q diagonal, e superdiagonal with
// e(i) between q(i-1) and q(i)); q and e are 1-based vectors of n.  q becomes
// the singular values, non-negative and non-increasing; the right rotations
// act on rows 1..rowsV of the columns of V, the left ones on columns
// 1..columnsB of the rows of B.
void diagonalizeBidiagonal(double* q, double* e, int n, double* v, int capacityV, int rowsV,
                           double* b, int capacityB, int columnsB, SvdStatus& status);

// Builds (mode other than 2) or applies (mode 2) the reflector
// Q = I + w w' / b with w(p) = up and w(i) = u(i) for i = l1..last.
void buildHouseholderReflector(int mode, int p, int l1, int last, double* u, int stride, double& up,
                               double* w, int elementStride, int vectorStride, int count);

// The rotation (c, s) with c a + s b = r and -s a + c b = 0; a becomes r.
void computeGivensRotation(double& a, double b, double& c, double& s);

// x, y become c x + s y and c y - s x.
void applyGivensRotation(double c, double s, double& x, double& y);

}  // namespace association
