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
  BasicGroupLevelMatrix<Real>& rates;
  BasicGroupLevelMatrix<Real>& logRates;
  BasicContrastLevelMatrix<Real>& contrasts;
  BasicContrastLevelMatrix<Real>& logContrasts;
};

// Replaces the group totals by the sums of `table` and fills the rates,
// log-rates and (when there are contrasts) the contrasts.  Instantiated for
// 32-bit and 64-bit reals.
template <class Real>
void computeRatesAndContrasts(const BasicThreeWayTable<Real>& table, RateResults<Real> results,
                              const ContrastGroupMatrix& coefficients,
                              std::array<Real, kMaxGroups + 1>& groupTotals, const TableDims& dims,
                              std::int32_t contrastCount);

void writeRateSection(const GroupLevelMatrix& rates, const GroupLevelMatrix& logRates,
                      const TableDims& dims, frame::Report& report);
void writeContrastSection(const ContrastLevelMatrix& contrasts,
                          const ContrastLevelMatrix& logContrasts, const TableDims& dims,
                          std::int32_t contrastCount, frame::Report& report);

}  // namespace rates
