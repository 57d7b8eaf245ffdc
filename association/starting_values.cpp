#include "association/starting_values.h"

#include "association/svd.h"
#include "frame/numeric.h"

namespace association {
namespace {

using frame::ext;
using frame::f64;

// ln 0.001, the logarithm of every count at or below the floor.
const double kLogFloor = f64(frame::checkedLog(kCountFloor));

// The log counts of group k, their row and column sums, and from their
// means the constant and the main effects.
void computeMainEffects(AssociationState& state, StartingWork& work, int k) {
  const TableDims& d = state.Dims;
  for (int j = 1; j <= d.ColumnCount; ++j) {
    for (int i = 1; i <= d.RowCount; ++i) {
      const double f = state.ObservedCounts(i, j, k);
      work.logCounts(i, j) = f > kCountFloor ? f64(frame::checkedLog(f)) : kLogFloor;
    }
  }
  for (int i = 1; i <= d.RowCount; ++i) work.rowSums(i) = 0.0;
  for (int j = 1; j <= d.ColumnCount; ++j) work.columnSums(j) = 0.0;
  state.ConstantTau(k) = 0.0;
  for (int j = 1; j <= d.ColumnCount; ++j) {
    for (int i = 1; i <= d.RowCount; ++i) {
      const double l = work.logCounts(i, j);
      work.rowSums(i) = f64(ext(work.rowSums(i)) + l);
      work.columnSums(j) = f64(ext(work.columnSums(j)) + l);
      state.ConstantTau(k) = f64(ext(state.ConstantTau(k)) + l);
    }
  }
  // A table without rows or columns has nothing to average: all effects 0.
  const int cells = d.RowCount * d.ColumnCount;
  if (cells <= 0) {
    state.ConstantTau(k) = 0.0;
    for (int i = 1; i <= d.RowCount; ++i) state.RowTau(i, k) = 0.0;
    for (int j = 1; j <= d.ColumnCount; ++j) state.ColTau(j, k) = 0.0;
    return;
  }
  const double constant = f64(ext(state.ConstantTau(k)) / cells);
  state.ConstantTau(k) = constant;
  for (int i = 1; i <= d.RowCount; ++i) {
    state.RowTau(i, k) = f64(ext(work.rowSums(i)) / d.ColumnCount - constant);
  }
  for (int j = 1; j <= d.ColumnCount; ++j) {
    state.ColTau(j, k) = f64(ext(work.columnSums(j)) / d.RowCount - constant);
  }
}

// PHI, MU and NU of group k from the decomposition of the weighted
// double-centred log table: the singular values and, unscaled by the square
// roots of the weights, the left and right singular vectors.
void computeGroupScores(AssociationState& state, StartingWork& work, int k) {
  const TableDims& d = state.Dims;
  for (int j = 1; j <= d.ColumnCount; ++j) {
    for (int i = 1; i <= d.RowCount; ++i) {
      work.residuals(i, j) = f64(
          (ext(work.logCounts(i, j)) -
           (ext(state.ColTau(j, k)) + state.ConstantTau(k) + state.RowTau(i, k))) *
          frame::checkedSqrt(state.RowWeights(i, k)) * frame::checkedSqrt(state.ColWeights(j, k)));
    }
  }
  for (int j = 1; j <= d.RowCount; ++j) {
    for (int i = 1; i <= d.RowCount; ++i) work.leftVectors(i, j) = i == j ? 1.0 : 0.0;
  }
  // The status is not examined: a rank-deficient table still gives every
  // singular value and vector, and after an exhausted sweep budget the
  // values reached serve as starting values all the same.  (No table with a
  // dimension to fit has fewer than two rows or columns.)
  SvdStatus status = SvdStatus::Complete;
  computeSingularValueDecomposition(
      work.residuals.data(), kMaxRows, d.RowCount, d.ColumnCount, work.leftVectors.data(), kMaxRows,
      d.RowCount, work.singularValues.data(), work.decompositionWork.data(), status);
  for (int m = 1; m <= d.DimensionCount; ++m) {
    state.PHI(m, k) = work.singularValues(m);
    for (int i = 1; i <= d.RowCount; ++i) {
      state.MU(i, m, k) =
          f64(ext(work.leftVectors(m, i)) / frame::checkedSqrt(state.RowWeights(i, k)));
    }
  }
  for (int j = 1; j <= d.ColumnCount; ++j) {
    for (int m = 1; m <= d.DimensionCount; ++m) {
      state.NU(j, m, k) =
          f64(ext(work.residuals(j, m)) / frame::checkedSqrt(state.ColWeights(j, k)));
    }
  }
}

// The group totals over cells of positive weight and their sum, the shares
// of the restricted averages.
void computeGroupTotals(const AssociationState& state, StartingWork& work) {
  const TableDims& d = state.Dims;
  work.grandTotal = 0.0;
  for (int k = 1; k <= d.GroupCount; ++k) {
    double total = 0.0;
    for (int j = 1; j <= d.ColumnCount; ++j) {
      for (int i = 1; i <= d.RowCount; ++i) {
        if (state.CellWeights(i, j, k) > 0.0)
          total = f64(ext(total) + state.ObservedCounts(i, j, k));
      }
    }
    work.groupTotals(k) = total;
  }
  for (int k = 1; k <= d.GroupCount; ++k)
    work.grandTotal = f64(ext(work.grandTotal) + work.groupTotals(k));
}

// The share of group k in the restricted averages; equal shares when no
// cell of positive weight holds a count.
ext groupShare(const StartingWork& work, int k, int groups) {
  if (work.grandTotal == 0.0) return ext(1.0) / groups;
  return ext(work.groupTotals(k)) / work.grandTotal;
}

// The weighted inner product of dimension m of group k's scores with group
// 1's, with the weights of group k.
template <int N1, int N2>
double innerWithFirstGroup(const Array3<kMaxRows, kMaxDimensions, kMaxGroups>& scores, int count,
                           const Array3<N1, N2>& weights, int m, int k) {
  double sum = 0.0;
  for (int a = 1; a <= count; ++a) {
    sum = f64(ext(sum) + ext(scores(a, m, k)) * scores(a, m, 1) * weights(a, k));
  }
  return sum;
}

void negateDimension(Array3<kMaxRows, kMaxDimensions, kMaxGroups>& scores, int count, int m,
                     int k) {
  for (int a = 1; a <= count; ++a) scores(a, m, k) = -scores(a, m, k);
}

// Before the averaging: each later group's singular vectors of a restricted
// dimension are turned to agree in sign with group 1's, keeping the group's
// term PHI x MU x NU, so that the average does not cancel them.
void alignSigns(AssociationState& state, int m) {
  const TableDims& d = state.Dims;
  const bool muRestricted = state.Restrictions.MU[m] == 1;
  const bool nuRestricted = state.Restrictions.NU[m] == 1;
  if (!muRestricted && !nuRestricted) return;
  for (int k = 2; k <= d.GroupCount; ++k) {
    if (muRestricted && innerWithFirstGroup(state.MU, d.RowCount, state.RowWeights, m, k) < 0.0) {
      negateDimension(state.MU, d.RowCount, m, k);
      negateDimension(state.NU, d.ColumnCount, m, k);
    }
    if (nuRestricted &&
        innerWithFirstGroup(state.NU, d.ColumnCount, state.ColWeights, m, k) < 0.0) {
      negateDimension(state.NU, d.ColumnCount, m, k);
      if (muRestricted) {
        state.PHI(m, k) = -state.PHI(m, k);
      } else {
        negateDimension(state.MU, d.RowCount, m, k);
      }
    }
  }
}

// The share-weighted mean over the groups of one dimension of restricted
// scores, put into every group.
void averageScores(AssociationState& state, const StartingWork& work,
                   Array3<kMaxRows, kMaxDimensions, kMaxGroups>& scores, int count, int m) {
  const int groups = state.Dims.GroupCount;
  for (int a = 1; a <= count; ++a) {
    double mean = 0.0;
    for (int k = 1; k <= groups; ++k) {
      mean = f64(ext(mean) + groupShare(work, k, groups) * scores(a, m, k));
    }
    for (int k = 1; k <= groups; ++k) scores(a, m, k) = mean;
  }
}

void averageRestrictedParameters(AssociationState& state, const StartingWork& work) {
  const TableDims& d = state.Dims;
  for (int m = 1; m <= d.DimensionCount; ++m) {
    alignSigns(state, m);
    if (state.Restrictions.MU[m] == 1) averageScores(state, work, state.MU, d.RowCount, m);
    if (state.Restrictions.NU[m] == 1) averageScores(state, work, state.NU, d.ColumnCount, m);
    if (state.Restrictions.PHI[m] == 1) {
      double mean = 0.0;
      for (int k = 1; k <= d.GroupCount; ++k) {
        mean = f64(ext(mean) + groupShare(work, k, d.GroupCount) * state.PHI(m, k));
      }
      for (int k = 1; k <= d.GroupCount; ++k) state.PHI(m, k) = mean;
    }
  }
}

}  // namespace

void computeStartingValues(AssociationState& state, StartingWork& work) {
  const TableDims& d = state.Dims;
  for (int k = 1; k <= d.GroupCount; ++k) {
    computeMainEffects(state, work, k);
    if (d.DimensionCount >= 1) computeGroupScores(state, work, k);
  }
  if (d.DimensionCount < 1) return;
  computeGroupTotals(state, work);
  averageRestrictedParameters(state, work);
}

}  // namespace association
