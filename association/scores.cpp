#include "association/scores.h"

#include <array>
#include <cmath>
#include <limits>

#include "frame/numeric.h"

namespace association {
namespace {

using frame::ext;
using frame::f64;

using Weights = Array3<kMaxRows, kMaxGroups>;

// The weighted inner product of dimensions m and p of group k.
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

// Dimension m of group k less c times dimension p.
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

void normalizePlain(ScoreTable& x, int count, const Weights& v, bool skip, int dimensions, int k) {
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

// A value of the centring as a 64-bit real; a value beyond that range
// clears `inRange` and is stored as 0 (the group is then restored).
double heldIfInRange(ext value, bool& inRange) {
  if (std::fabs(value) > std::numeric_limits<double>::max()) {
    inRange = false;
    return 0.0;
  }
  return f64(value);
}

// The values of one group that the centring changes.
struct CentringCopy {
  std::array<double, kMaxRows * kMaxDimensions> mu;
  std::array<double, kMaxColumns * kMaxDimensions> nu;
  std::array<double, kMaxRows> rowTau;
  std::array<double, kMaxColumns> colTau;
  double constant;

  void save(const AssociationState& s, int k) {
    const TableDims& d = s.Dims;
    for (int m = 1; m <= d.DimensionCount; ++m) {
      for (int i = 1; i <= d.RowCount; ++i) mu[(m - 1) * kMaxRows + i - 1] = s.MU(i, m, k);
      for (int j = 1; j <= d.ColumnCount; ++j) nu[(m - 1) * kMaxColumns + j - 1] = s.NU(j, m, k);
    }
    for (int i = 1; i <= d.RowCount; ++i) rowTau[i - 1] = s.RowTau(i, k);
    for (int j = 1; j <= d.ColumnCount; ++j) colTau[j - 1] = s.ColTau(j, k);
    constant = s.ConstantTau(k);
  }

  void restore(AssociationState& s, int k) const {
    const TableDims& d = s.Dims;
    for (int m = 1; m <= d.DimensionCount; ++m) {
      for (int i = 1; i <= d.RowCount; ++i) s.MU(i, m, k) = mu[(m - 1) * kMaxRows + i - 1];
      for (int j = 1; j <= d.ColumnCount; ++j) s.NU(j, m, k) = nu[(m - 1) * kMaxColumns + j - 1];
    }
    for (int i = 1; i <= d.RowCount; ++i) s.RowTau(i, k) = rowTau[i - 1];
    for (int j = 1; j <= d.ColumnCount; ++j) s.ColTau(j, k) = colTau[j - 1];
    s.ConstantTau(k) = constant;
  }
};

// The weighted centring of every dimension of group k.  False when some sum
// or shifted value leaves the range of a 64-bit real (the scores of a
// diverging fit); the centring then stops with the group partly changed.
bool centerGroup(AssociationState& state, int k) {
  const TableDims& d = state.Dims;
  bool inRange = true;
  double rowWeightSum = 0.0;
  double colWeightSum = 0.0;
  for (int i = 1; i <= d.RowCount; ++i)
    rowWeightSum = heldIfInRange(ext(rowWeightSum) + state.RowWeights(i, k), inRange);
  for (int j = 1; j <= d.ColumnCount; ++j)
    colWeightSum = heldIfInRange(ext(colWeightSum) + state.ColWeights(j, k), inRange);
  for (int m = 1; m <= d.DimensionCount && inRange; ++m) {
    double rowSum = 0.0;
    double colSum = 0.0;
    for (int i = 1; i <= d.RowCount; ++i) {
      rowSum =
          heldIfInRange(ext(rowSum) + ext(state.MU(i, m, k)) * state.RowWeights(i, k), inRange);
    }
    for (int j = 1; j <= d.ColumnCount; ++j) {
      colSum =
          heldIfInRange(ext(colSum) + ext(state.NU(j, m, k)) * state.ColWeights(j, k), inRange);
    }
    // A weight sum of 0 gives no shift.
    const double rowShift =
        rowWeightSum == 0.0 ? 0.0 : heldIfInRange(ext(rowSum) / rowWeightSum, inRange);
    const double colShift =
        colWeightSum == 0.0 ? 0.0 : heldIfInRange(ext(colSum) / colWeightSum, inRange);
    const double p = state.PHI(m, k);
    for (int i = 1; i <= d.RowCount; ++i) {
      state.RowTau(i, k) =
          heldIfInRange(ext(state.RowTau(i, k)) + ext(state.MU(i, m, k)) * p * colShift, inRange);
      state.MU(i, m, k) = heldIfInRange(ext(state.MU(i, m, k)) - rowShift, inRange);
    }
    for (int j = 1; j <= d.ColumnCount; ++j) {
      state.ColTau(j, k) =
          heldIfInRange(ext(state.ColTau(j, k)) + ext(state.NU(j, m, k)) * p * rowShift, inRange);
      state.NU(j, m, k) = heldIfInRange(ext(state.NU(j, m, k)) - colShift, inRange);
    }
    if (rowWeightSum != 0.0 && colWeightSum != 0.0) {
      state.ConstantTau(k) = heldIfInRange(
          ext(state.ConstantTau(k)) - ext(p) * rowSum / rowWeightSum * colSum / colWeightSum,
          inRange);
    }
  }
  return inRange;
}

}  // namespace

void centerScores(AssociationState& state) {
  CentringCopy saved;
  for (int k = 1; k <= state.Dims.GroupCount; ++k) {
    // A group that leaves the range keeps its values for this step.
    saved.save(state, k);
    if (!centerGroup(state, k)) saved.restore(state, k);
  }
}

void normalizeScores(ScoreTable& scores, int count, const Weights& weights,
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
