// Rates, log-rates and contrasts of the rescaled adjusted table, and the
// report sections that show them.
#pragma once

#include <array>
#include <cstdint>

#include "frame/messages.h"
#include "rates/state.h"

namespace rates {

// The results of one analysis.
template <class Real>
struct RateResults {
  BasicGroupLevelMatrix<Real>& Rates;
  BasicGroupLevelMatrix<Real>& LogRates;
  BasicContrastLevelMatrix<Real>& Contrasts;
  BasicContrastLevelMatrix<Real>& LogContrasts;
};

// Replaces the group totals by the sums of `table` and fills the rates,
// log-rates and (when there are contrasts) the contrasts.  Instantiated for
// 32-bit and 64-bit reals.
template <class Real>
void ComputeRatesAndContrasts(const BasicThreeWayTable<Real>& table, RateResults<Real> results,
                              const ContrastGroupMatrix& coefficients,
                              std::array<Real, kMaxGroups + 1>& groupTotals, const TableDims& dims,
                              std::int32_t contrastCount);

void WriteRateSection(const GroupLevelMatrix& rates, const GroupLevelMatrix& logRates,
                      const TableDims& dims, frame::Report& report);
void WriteContrastSection(const ContrastLevelMatrix& contrasts, const ContrastLevelMatrix& logContrasts,
                          const TableDims& dims, std::int32_t contrastCount, frame::Report& report);

}  // namespace rates
