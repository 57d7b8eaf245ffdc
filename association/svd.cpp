// The decomposition's driver: zero columns and rows set aside, Householder
// reduction to bidiagonal form, the right reflectors accumulated into V, the
// QR iterations, and the set-aside columns restored.
#include "association/svd.h"

#include <algorithm>
#include <utility>

#include "association/svd_parts.h"
#include "frame/numeric.h"

namespace association {
namespace {

using frame::ext;
using frame::f64;

// Whether column j of A is 0 in rows 1..m.
bool columnIsZero(const MatrixRef& a, int j, int m) {
  for (int i = 1; i <= m; ++i) {
    if (a(i, j) != 0.0) return false;
  }
  return true;
}

// Whether row i of A is 0 in columns 1..columns.  A nonzero A(i, i) decides
// at once, also for an i beyond `columns`, where A(i, i) lies in a column
// that was set aside.
bool rowIsZero(const MatrixRef& a, int i, int columns) {
  if (a(i, i) != 0.0) return false;
  for (int j = 1; j <= columns; ++j) {
    if (a(i, j) != 0.0) return false;
  }
  return true;
}

// Zero columns move to the end, from the last column back; each takes the
// place of the last column still kept, which moves into its position, and
// leaves its own index in row 1 of the freed position.  Returns the number
// of columns kept.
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

// Zero rows among the first n move to the end: the last row still kept takes
// the place of a zero row (which is tested again), and the two rows of B are
// exchanged.  Returns the number of rows kept.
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

// Householder reduction to upper bidiagonal form: a left reflector for each
// column (applied to B as well) and a right reflector for each row, whose
// pivot values are kept in column 2 of the work array.
void reduceToBidiagonal(const MatrixRef& a, int rows, int columns, const MatrixRef& b, int nb,
                        const MatrixRef& work) {
  const int l = std::min(rows, columns);
  for (int j = 1; j <= l; ++j) {
    if (j < rows) {
      double t = 0.0;
      buildHouseholderReflector(1, j, j + 1, rows, &a(1, j), 1, t,
                                j < columns ? &a(1, j + 1) : nullptr, 1, a.capacity, columns - j);
      buildHouseholderReflector(2, j, j + 1, rows, &a(1, j), 1, t, nb > 0 ? &b(1, 1) : nullptr, 1,
                                b.capacity, nb);
    }
    if (j < columns - 1) {
      buildHouseholderReflector(1, j + 1, j + 2, columns, &a(j, 1), a.capacity, work(j, 2),
                                &a(j + 1, 1), a.capacity, 1, rows - j);
    }
  }
}

// The product of the right reflectors, from the last one back, into the
// leading block of A, which then holds V.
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

// The rows of V back in the column order of the input, and each set-aside
// column a unit vector with a zero singular value.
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

// The diagonal of the bidiagonal form into S and its superdiagonal into
// column 1 of the work array.  Returns the order ns of the form: one more
// than the rows kept, with a last diagonal element 0, when there are fewer
// rows than columns.
int extractBidiagonal(const MatrixRef& a, int rows, int columns, double* s, const MatrixRef& work) {
  s[0] = a(1, 1);
  for (int j = 2; j <= std::min(rows, columns); ++j) {
    s[j - 1] = a(j, j);
    work(j, 1) = a(j - 1, j);
  }
  if (rows >= columns) return columns;
  const int ns = rows + 1;
  s[ns - 1] = 0.0;
  work(ns, 1) = a(rows, rows + 1);
  return ns;
}

}  // namespace

bool negligibleAgainstLargest(double smallest, double largest) {
  const double t = largest == 0.0 ? 0.0 : f64(ext(smallest) / largest);
  return ext(100.0) + ext(t) == ext(100.0);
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

    ns = extractBidiagonal(a, rowsKept, columnsKept, s, work);
    accumulateRightReflectors(a, rowsKept, columnsKept, work);
    diagonalizeBidiagonal(s, &work(1, 1), ns, aBase, capacityA, columnsKept, bBase, capacityB, nb,
                          status);
    if (status == SvdStatus::SweepsExhausted) return;
    // The QR iterations judged the smallest of all ns values; the rank is
    // judged by the smallest of the first min(m, n).
    if (status == SvdStatus::RankDeficient &&
        !negligibleAgainstLargest(s[std::min(m, n) - 1], s[0])) {
      status = SvdStatus::Complete;
    }
  }
  if (std::min(m, n) > ns) status = SvdStatus::RankDeficient;
  for (int j = ns + 1; j <= columnsKept; ++j) s[j - 1] = 0.0;
  if (columnsKept < n) restoreSetAsideColumns(a, n, columnsKept, s);
}

}  // namespace association
