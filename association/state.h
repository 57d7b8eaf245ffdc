// The data of the association module: fixed 64-bit tables for up to 10
// groups of 20 rows by 20 columns and 10 dimensions, column-major with
// 1-based indices (first index fastest).
#pragma once

#include <array>
#include <cstdint>

#include "frame/arrays.h"

namespace association {

constexpr int kMaxRows = 20;
constexpr int kMaxColumns = 20;
constexpr int kMaxGroups = 10;
constexpr int kMaxDimensions = 10;

// A fixed column-major array of doubles of one to three dimensions.
template <int... Extents>
using Array3 = frame::FixedArray<double, frame::IndexOrder::FirstFastest, Extents...>;

struct TableDims {
  std::int32_t RowCount = 0;
  std::int32_t ColumnCount = 0;
  std::int32_t GroupCount = 0;
  std::int32_t DimensionCount = 0;
};

// Restriction flags by dimension: 1 = equal in all groups.
struct RestrictionFlags {
  std::array<std::int32_t, kMaxDimensions + 1> PHI{};
  std::array<std::int32_t, kMaxDimensions + 1> MU{};
  std::array<std::int32_t, kMaxDimensions + 1> NU{};
};

// Margins of the observed counts over the cells of positive weight, formed
// by the report of every analysis.
struct ObservedMargins {
  Array3<kMaxRows, kMaxGroups> Rows{0.0};        // (row, group)
  Array3<kMaxColumns, kMaxGroups> Columns{0.0};  // (column, group)
  Array3<kMaxRows, kMaxColumns> Cells{0.0};      // (row, column), summed over the groups
  Array3<kMaxGroups> GroupTotals{0.0};
  Array3<kMaxRows> RowTotals{0.0};
  Array3<kMaxColumns> ColumnTotals{0.0};
  double Total = 0.0;
};

struct AssociationState {
  TableDims Dims;
  // Indexed (row, column, group).
  Array3<kMaxRows, kMaxColumns, kMaxGroups> ObservedCounts{0.0};
  Array3<kMaxRows, kMaxColumns, kMaxGroups> CellWeights{1.0};
  Array3<kMaxRows, kMaxColumns, kMaxGroups> FittedCounts{0.0};
  Array3<kMaxRows, kMaxColumns, kMaxGroups> PreviousFitted{0.0};
  // The parameters, indexed by row, column or dimension first, then group.
  Array3<kMaxGroups> ConstantTau{0.0};
  Array3<kMaxRows, kMaxGroups> RowTau{0.0};
  Array3<kMaxColumns, kMaxGroups> ColTau{0.0};
  Array3<kMaxDimensions, kMaxGroups> PHI{0.0};
  Array3<kMaxRows, kMaxDimensions, kMaxGroups> MU{0.0};     // (row, dimension, group)
  Array3<kMaxColumns, kMaxDimensions, kMaxGroups> NU{0.0};  // (column, dimension, group)
  Array3<kMaxRows, kMaxGroups> RowWeights{1.0};
  Array3<kMaxColumns, kMaxGroups> ColWeights{1.0};
  RestrictionFlags Restrictions;
  bool RowScoresRestricted = false;
  bool ColScoresRestricted = false;
  // [group] as read by RWT and CWT, 1 = unit weights; [0] unused.
  std::array<std::int32_t, kMaxGroups + 1> RowUnitWeightFlags = filledFlags();
  std::array<std::int32_t, kMaxGroups + 1> ColUnitWeightFlags = filledFlags();
  std::array<std::int32_t, 10> AssociationOptions{};  // [digit], 1 = on; [0] unused
  std::int32_t CycleCount = 0;
  double MaxDif = 0.0;
  bool Converged = false;
  // Fit statistics by group; element GroupCount + 1 holds the whole table.
  Array3<kMaxGroups + 1> PearsonByGroup{0.0};
  Array3<kMaxGroups + 1> LikelihoodRatioByGroup{0.0};
  ObservedMargins Margins;
  bool TableSeen = false;
  bool DataSeen = false;
  bool ModelSeen = false;
  // The iteration limit and the tolerance are the frame's settings
  // (MaxIterations, Tolerance64).

  bool option(int digit) const { return AssociationOptions[digit] == 1; }

 private:
  static std::array<std::int32_t, kMaxGroups + 1> filledFlags() {
    std::array<std::int32_t, kMaxGroups + 1> f{};
    f.fill(1);
    return f;
  }
};

}  // namespace association
