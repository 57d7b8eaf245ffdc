// Rate adjustment by rate type: the adjusted table of the working table, and
// the rescaling of its groups to the group totals.
#pragma once

#include <array>
#include <cstdint>

#include "frame/messages.h"
#include "rates/state.h"

namespace rates {

// The working storage of adjustTable; its content means nothing between calls.
template <class Real>
struct AdjustmentWork {
  Matrix<Real, kMaxCompositions, kMaxGroups> M;    // (c, g)
  Matrix<Real, kMaxCompositions, kMaxGroups> tau;  // (c, g), the taus of type 1
  std::array<Real, kMaxCompositions + 1> A{};      // (c)
  std::array<Real, kMaxGroups + 1> B{};            // (g)
  Matrix<Real, kMaxCompositions, kMaxLevels> CD;   // (c, d)
  Matrix<Real, kMaxGroups, kMaxLevels> GD;         // (g, d)
  std::array<Real, kMaxLevels + 1> DS{};           // (d)
  Real S = 0;
};

// Writes every cell of `out` in use from `in` by the rate type (0 to 5),
// relative to the standard group (0 = the average of the groups).  The tau
// sections of types 1, 3 and 5 go to the report unless `noTaus`.  When
// `knownLogs` is given it holds the logarithm of every cell of `in` in use,
// and types 1, 2 and 5 take them from it instead of from `in`.
// Instantiated for 32-bit (the analysis) and 64-bit reals (the jackknife).
template <class Real>
void adjustTable(const BasicThreeWayTable<Real>& in, BasicThreeWayTable<Real>& out,
                 BasicThreeWayTable<Real>& log, AdjustmentWork<Real>& work, const TableDims& dims,
                 std::int32_t rateType, std::int32_t standardGroup, bool noTaus,
                 frame::Report& report, const BasicThreeWayTable<Real>* knownLogs = nullptr);

// Scales each group of `table` so that its cells add up to its group total.
template <class Real>
void rescaleGroupTotals(BasicThreeWayTable<Real>& table,
                        const std::array<Real, kMaxGroups + 1>& groupTotals, const TableDims& dims);

}  // namespace rates
