// Rates, log-rates and contrasts of the rescaled adjusted table, and the
// report sections that show them.
#pragma once

#include <array>
#include <cstdint>

#include "frame/messages.h"
#include "rates/state.h"

namespace rates {

// The results of one analysis.
struct RateResults {
  GroupLevelMatrix& Rates;
  GroupLevelMatrix& LogRates;
  ContrastLevelMatrix& Contrasts;
  ContrastLevelMatrix& LogContrasts;
};

// Replaces the group totals by the sums of `table` and fills the rates,
// log-rates and (when there are contrasts) the contrasts.
void ComputeRatesAndContrasts(const ThreeWayTable& table, RateResults results,
                              const ContrastGroupMatrix& coefficients,
                              std::array<float, kMaxGroups + 1>& groupTotals, const TableDims& dims,
                              std::int32_t contrastCount);

void WriteRateSection(const GroupLevelMatrix& rates, const GroupLevelMatrix& logRates,
                      const TableDims& dims, frame::Report& report);
void WriteContrastSection(const ContrastLevelMatrix& contrasts, const ContrastLevelMatrix& logContrasts,
                          const TableDims& dims, std::int32_t contrastCount, frame::Report& report);

}  // namespace rates
