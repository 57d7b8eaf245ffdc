#include "association/scores.h"

#include <array>
#include <limits>

#include "frame/numeric.h"

namespace association {
namespace {

using frame::ext;
using frame::f64;

using Weights = Array3<kMaxRows, kMaxGroups>;

// <m,p> of group k.
double innerProduct(const ScoreTable& x, int count, const Weights& v, int m, int p, int k) {
  double sum = 0.0;
  for (int a = 1; a <= count; ++a) sum = f64(ext(sum) + ext(x(a, m, k)) * x(a, p, k) * v(a, k));
  return sum;
}

// Unit weighted length for dimension m of group k; a dimension of length 0
// is left as it is.
void normalizeDimension(ScoreTable& x, int count, const Weights& v, int m, int k) {
  double squares = 0.0;
  for (int a = 1; a <= count; ++a) {
    squares = f64(ext(squares) + ext(v(a, k)) * (ext(x(a, m, k)) * x(a, m, k)));
  }
  const double length = f64(frame::checkedSqrt(squares));
  if (length == 0.0) return;
  for (int a = 1; a <= count; ++a) x(a, m, k) = f64(ext(x(a, m, k)) / length);
}

// X(.,m) = X(.,m) - c X(.,p).
void subtractProjection(ScoreTable& x, int count, int m, int p, int k, double c) {
  for (int a = 1; a <= count; ++a) x(a, m, k) = f64(ext(x(a, m, k)) - ext(c) * x(a, p, k));
}

// False when the weighted sum of squares of some dimension of group k leaves
// the range of a 64-bit real (the scores of a diverging fit).  Otherwise no
// inner product of the normalisation can leave it either.
bool lengthsInRange(const ScoreTable& x, int count, const Weights& v, int dimensions, int k) {
  for (int m = 1; m <= dimensions; ++m) {
    double squares = 0.0;
    for (int a = 1; a <= count; ++a) {
      const ext next = ext(squares) + ext(v(a, k)) * (ext(x(a, m, k)) * x(a, m, k));
      if (next > std::numeric_limits<double>::max()) return false;
      squares = f64(next);
    }
  }
  return true;
}

void normalizePlain(ScoreTable& x, int count, const Weights& v, bool skip, int dimensions,
                    int k) {
  normalizeDimension(x, count, v, 1, k);
  std::array<double, kMaxDimensions> coefficients{};
  for (int m = 2; m <= dimensions; ++m) {
    if (!skip) {
      for (int p = 1; p < m; ++p) coefficients[p - 1] = innerProduct(x, count, v, m, p, k);
      for (int p = 1; p < m; ++p) subtractProjection(x, count, m, p, k, coefficients[p - 1]);
    }
    normalizeDimension(x, count, v, m, k);
  }
}

void normalizeMixed(ScoreTable& x, int count, const Weights& v, const DimensionFlags& flags,
                    bool skip, int dimensions, int k) {
  int pivot = 0;
  for (int m = 1; m <= dimensions; ++m) {
    if (flags[m] != 1) continue;
    normalizeDimension(x, count, v, m, k);
    pivot = m;
  }
  for (int m = 1; m <= dimensions; ++m) {
    if (m == pivot) continue;
    if (!skip) subtractProjection(x, count, m, pivot, k, innerProduct(x, count, v, m, pivot, k));
    normalizeDimension(x, count, v, m, k);
  }
}

}  // namespace

void CenterScores(AssociationState& state) {
  const TableDims& d = state.dims;
  for (int k = 1; k <= d.GroupCount; ++k) {
    double rowWeightSum = 0.0;
    double colWeightSum = 0.0;
    for (int i = 1; i <= d.RowCount; ++i) rowWeightSum = f64(ext(rowWeightSum) + state.RowWeights(i, k));
    for (int j = 1; j <= d.ColumnCount; ++j) colWeightSum = f64(ext(colWeightSum) + state.ColWeights(j, k));
    for (int m = 1; m <= d.DimensionCount; ++m) {
      double rowSum = 0.0;
      double colSum = 0.0;
      for (int i = 1; i <= d.RowCount; ++i) {
        rowSum = f64(ext(rowSum) + ext(state.MU(i, m, k)) * state.RowWeights(i, k));
      }
      for (int j = 1; j <= d.ColumnCount; ++j) {
        colSum = f64(ext(colSum) + ext(state.NU(j, m, k)) * state.ColWeights(j, k));
      }
      // A weight sum of 0 gives no shift.
      const double rowShift = rowWeightSum == 0.0 ? 0.0 : f64(ext(rowSum) / rowWeightSum);
      const double colShift = colWeightSum == 0.0 ? 0.0 : f64(ext(colSum) / colWeightSum);
      const double p = state.PHI(m, k);
      for (int i = 1; i <= d.RowCount; ++i) {
        state.RowTau(i, k) = f64(ext(state.RowTau(i, k)) + ext(state.MU(i, m, k)) * p * colShift);
        state.MU(i, m, k) = f64(ext(state.MU(i, m, k)) - rowShift);
      }
      for (int j = 1; j <= d.ColumnCount; ++j) {
        state.ColTau(j, k) = f64(ext(state.ColTau(j, k)) + ext(state.NU(j, m, k)) * p * rowShift);
        state.NU(j, m, k) = f64(ext(state.NU(j, m, k)) - colShift);
      }
      if (rowWeightSum != 0.0 && colWeightSum != 0.0) {
        state.ConstantTau(k) = f64(ext(state.ConstantTau(k)) -
                                   ext(p) * rowSum / rowWeightSum * colSum / colWeightSum);
      }
    }
  }
}

void NormalizeScores(ScoreTable& scores, int count, const Weights& weights,
                     const DimensionFlags& flags, bool skip, const TableDims& dims) {
  const int dimensions = dims.DimensionCount;
  if (dimensions < 1) return;
  int restricted = 0;
  for (int m = 1; m <= dimensions; ++m) {
    if (flags[m] == 1) ++restricted;
  }
  const bool plain = dimensions == 1 || restricted == 0 || restricted == dimensions;
  for (int k = 1; k <= dims.GroupCount; ++k) {
    // Scores beyond the range of the sums are left as they are.
    if (!lengthsInRange(scores, count, weights, dimensions, k)) continue;
    if (plain) {
      normalizePlain(scores, count, weights, skip, dimensions, k);
    } else {
      normalizeMixed(scores, count, weights, flags, skip, dimensions, k);
    }
  }
}

}  // namespace association
