// Singular value decomposition A = U diag(S) V' by Householder
// bidiagonalisation and implicit-shift QR sweeps.  Every routine works in
// place in the caller's column-major arrays (1-based, each with its row
// capacity) and allocates nothing.
#pragma once

#include <cstdint>

namespace association {

// Status codes of the decomposition.
constexpr std::int32_t kSvdComplete = 0;
constexpr std::int32_t kSvdRankDeficient = 33;
constexpr std::int32_t kSvdBadDimensions = 34;
constexpr std::int32_t kSvdSweepsExhausted = 129;

// A column-major matrix in caller storage: element (i, j), 1-based.
struct MatrixRef {
  double* base;
  int capacity;
  double& operator()(int i, int j) const { return base[(i - 1) + capacity * (j - 1)]; }
};

// A: m x n (capacity at least max(m, n)); on return its leading n x n block
// holds V.  B: m x nb, returned as U' B.  S: n values.  work: n x 2.
void ComputeSingularValueDecomposition(double* a, int capacityA, int m, int n, double* b,
                                       int capacityB, int nb, double* s, double* work,
                                       std::int32_t& status);

// QR iterations on the bidiagonal form (q diagonal, e superdiagonal with
// e(i) between q(i-1) and q(i)); q and e are 1-based vectors of n.
void DiagonalizeBidiagonal(double* q, double* e, int n, double* v, int capacityV, int rowsV,
                           double* b, int capacityB, int columnsB, std::int32_t& status);

// Builds (mode other than 2) or applies (mode 2) the reflector
// Q = I + w w' / b with w(p) = up and w(i) = u(i) for i = l1..last.
void BuildHouseholderReflector(int mode, int p, int l1, int last, double* u, int stride,
                               double& up, double* w, int elementStride, int vectorStride,
                               int count);

// The rotation (c, s) with c a + s b = r and -s a + c b = 0; a becomes r.
void ComputeGivensRotation(double& a, double b, double& c, double& s);

// x, y become c x + s y and c y - s x.
void ApplyGivensRotation(double c, double s, double& x, double& y);

}  // namespace association
