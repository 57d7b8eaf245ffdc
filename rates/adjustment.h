// Rate adjustment by rate type: the adjusted table of the working table, and
// the rescaling of its groups to the group totals.
#pragma once

#include <array>
#include <cstdint>

#include "frame/messages.h"
#include "rates/state.h"

namespace rates {

// The working storage of AdjustTable; its content means nothing between calls.
struct AdjustmentWork {
  Matrix<float, kMaxCompositions, kMaxGroups> M;   // (c, g)
  Matrix<float, kMaxCompositions, kMaxGroups> Tau;  // (c, g), the taus of type 1
  std::array<float, kMaxCompositions + 1> A{};     // (c)
  std::array<float, kMaxGroups + 1> B{};           // (g)
  Matrix<float, kMaxCompositions, kMaxLevels> CD;  // (c, d)
  Matrix<float, kMaxGroups, kMaxLevels> GD;        // (g, d)
  std::array<float, kMaxLevels + 1> DS{};          // (d)
  float S = 0.0f;
};

// Writes every cell of `out` in use from `in` by the rate type (0 to 5),
// relative to the standard group (0 = the average of the groups).  The tau
// sections of types 1, 3 and 5 go to the report unless `noTaus`.
void AdjustTable(const ThreeWayTable& in, ThreeWayTable& out, ThreeWayTable& log,
                 AdjustmentWork& work, const TableDims& dims, std::int32_t rateType,
                 std::int32_t standardGroup, bool noTaus, frame::Report& report);

// Scales each group of `table` so that its cells add up to its group total.
void RescaleGroupTotals(ThreeWayTable& table, const std::array<float, kMaxGroups + 1>& groupTotals,
                        const TableDims& dims);

}  // namespace rates
