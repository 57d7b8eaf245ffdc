// The fit of the log-linear model of no three-factor interaction, by
// iterative proportional fitting of the CG, CD and GD margins.
#pragma once

#include <cstdint>

#include "frame/messages.h"
#include "rates/state.h"

namespace rates {

// The margins and the fit to them are instantiated for 32-bit (the
// analysis) and 64-bit reals (the jackknife replicates).
template <class Real>
using CompGroupMargin = Matrix<Real, kMaxCompositions, kMaxGroups>;
template <class Real>
using CompDepMargin = Matrix<Real, kMaxCompositions, kMaxLevels>;
template <class Real>
using GroupDepMargin = Matrix<Real, kMaxGroups, kMaxLevels>;

template <class Real>
void sumCompGroupMargin(const BasicThreeWayTable<Real>& table, CompGroupMargin<Real>& margin,
                        const TableDims& dims);
template <class Real>
void sumCompDepMargin(const BasicThreeWayTable<Real>& table, CompDepMargin<Real>& margin,
                      const TableDims& dims);
template <class Real>
void sumGroupDepMargin(const BasicThreeWayTable<Real>& table, GroupDepMargin<Real>& margin,
                       const TableDims& dims);

// The margins of the observed and of the fitted table.
template <class Real>
struct FitWork {
  CompGroupMargin<Real> observedCG, fittedCG;
  CompDepMargin<Real> observedCD, fittedCD;
  GroupDepMargin<Real> observedGD, fittedGD;
};

// The margins of the observed table in `work`.
template <class Real>
void sumObservedMargins(const BasicThreeWayTable<Real>& table, FitWork<Real>& work,
                        const TableDims& dims);

// The observed margins through cell (c, g, d) summed again, after that cell
// of `table` changed; each sum is formed as sumObservedMargins forms it.
template <class Real>
void resumObservedMargins(const BasicThreeWayTable<Real>& table, FitWork<Real>& work,
                          const TableDims& dims, std::int32_t c, std::int32_t g, std::int32_t d);

template <class Real>
struct FitOutcome {
  std::int32_t cycles;
  Real deviation;
  bool converged;
};

// Fits the model to the observed margins in `work` in `fitted`, starting
// from what `fitted` holds; with `fittedMarginKnown` the fitted CG margin in
// `work` is that of `fitted` already (as a fit leaves it).
template <class Real>
FitOutcome<Real> fitToObservedMargins(BasicThreeWayTable<Real>& fitted, FitWork<Real>& work,
                                      const TableDims& dims, float tolerance,
                                      std::int32_t maxIterations, bool fittedMarginKnown);

// Fits the model to `working` in `fitted`, starting from what `fitted`
// holds, writes the fit statistics and, when the fit did not converge, the
// warning, and replaces `working` by the fit.
void fitNoThreeFactorModel(ThreeWayTable& working, ThreeWayTable& fitted, FitWork<float>& work,
                           const TableDims& dims, float tolerance, std::int32_t maxIterations,
                           frame::Report& report);

// True when a logarithm of 0 or a quotient 0/0 would follow from fitting
// `table` and adjusting the fit by the rate type: a group-by-level margin not
// above 0, a composition-by-group margin not above 0 (types 1 to 5) or a
// composition-by-level margin not above 0 (types 1, 2 and 5).
bool hasZeroMargin(const ThreeWayTable& table, FitWork<float>& work, const TableDims& dims,
                   std::int32_t rateType);

// The same test on the observed margins already in `work`.
template <class Real>
bool observedMarginHasZero(const FitWork<Real>& work, const TableDims& dims, std::int32_t rateType);

// True when a cell of `table` in use is below 0; the fit diverges on such a
// table.
bool hasNegativeCell(const ThreeWayTable& table, const TableDims& dims);

}  // namespace rates
