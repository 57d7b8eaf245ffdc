// The module data of the rate-adjustment program: the dimensions, the
// three-way tables, the group, contrast and result arrays, and the settings
// of its statements.  Everything has a fixed size; nothing is allocated while
// the program runs.
#pragma once

#include <array>
#include <cstdint>

#include "frame/arrays.h"

namespace rates {

constexpr std::int32_t kMaxCompositions = 150;
constexpr std::int32_t kMaxGroups = 10;
constexpr std::int32_t kMaxLevels = 10;
constexpr std::int32_t kMaxContrasts = 10;

// The dimensions of the table in force: I, J and K.
struct TableDims {
  std::int32_t CompositionCount = 0;     // I, composition categories
  std::int32_t RateGroupCount = 0;       // J, groups
  std::int32_t DependentLevelCount = 0;  // K, levels of the dependent variable
};

// A 150 x 10 x 10 table of reals indexed (c, g, d) from 1, the composition
// varying fastest, then the group, then the level.
template <class Real>
using BasicThreeWayTable = frame::FixedArray<Real, frame::IndexOrder::FirstFastest,
                                             kMaxCompositions, kMaxGroups, kMaxLevels>;

// The module's tables are 32-bit; the jackknife replicates run in 64 bits.
using ThreeWayTable = BasicThreeWayTable<float>;
using ThreeWayTable64 = BasicThreeWayTable<double>;

// A matrix indexed (r, c) from 1, each row contiguous.
template <class Real, std::int32_t Rows, std::int32_t Cols>
using Matrix = frame::FixedArray<Real, frame::IndexOrder::LastFastest, Rows, Cols>;

template <class Real>
using BasicGroupLevelMatrix = Matrix<Real, kMaxGroups, kMaxLevels>;
template <class Real>
using BasicContrastLevelMatrix = Matrix<Real, kMaxContrasts, kMaxLevels>;
using GroupLevelMatrix = BasicGroupLevelMatrix<float>;
using ContrastLevelMatrix = BasicContrastLevelMatrix<float>;
using ContrastGroupMatrix = Matrix<float, kMaxContrasts, kMaxGroups>;

// The option flags of OPTIONS.
struct RateOptions {
  bool SuppressFrequencies = false;   // 1: no cell frequencies
  bool SuppressTaus = false;          // 2: no tau sections
  bool UseNoThreeFactorFits = false;  // 3: adjust the fit of no three-factor interaction
  bool JackknifeVariance = false;     // 4: jackknife standard deviations
  bool SuppressZeroNotices = false;   // 5: no zero-frequency notices
};

// The whole module state.
struct RateState {
  TableDims Dims;

  ThreeWayTable ObservedTable;  // the counts read by DATA
  ThreeWayTable WorkingTable;   // rebuilt at every EXECUTE
  ThreeWayTable AdjustedTable;  // adjusted and rescaled
  ThreeWayTable LogTable;       // scratch of the adjustment
  ThreeWayTable FittedTable;    // the fit of no three-factor interaction, from 1 in every cell

  std::array<float, kMaxGroups + 1> GroupTotals{};  // indexed from 1
  ContrastGroupMatrix ContrastCoefficients;
  std::int32_t ContrastCount = 0;
  GroupLevelMatrix Rates;
  GroupLevelMatrix LogRates;
  ContrastLevelMatrix Contrasts;
  ContrastLevelMatrix LogContrasts;

  std::int32_t RateType = 0;
  std::int32_t StandardGroup = 0;  // 0 = no standard group
  RateOptions Options;
  bool TableGiven = false;
  bool RatesGiven = false;

  // Gathers the values of DATA and CONTRASTS in their read order.
  std::array<float, kMaxCompositions * kMaxGroups * kMaxLevels> ReadScratch{};
};

}  // namespace rates
