// The fit of the log-linear model of no three-factor interaction, by
// iterative proportional fitting of the CG, CD and GD margins.
#pragma once

#include <cstdint>

#include "frame/messages.h"
#include "rates/state.h"

namespace rates {

using CompGroupMargin = Matrix<float, kMaxCompositions, kMaxGroups>;
using CompDepMargin = Matrix<float, kMaxCompositions, kMaxLevels>;
using GroupDepMargin = Matrix<float, kMaxGroups, kMaxLevels>;

void SumCompGroupMargin(const ThreeWayTable& table, CompGroupMargin& margin, const TableDims& dims);
void SumCompDepMargin(const ThreeWayTable& table, CompDepMargin& margin, const TableDims& dims);
void SumGroupDepMargin(const ThreeWayTable& table, GroupDepMargin& margin, const TableDims& dims);

// The margins of the observed and of the fitted table.
struct FitWork {
  CompGroupMargin ObservedCG, FittedCG;
  CompDepMargin ObservedCD, FittedCD;
  GroupDepMargin ObservedGD, FittedGD;
};

// Fits the model to `working` in `fitted`, starting from what `fitted`
// holds, and replaces `working` by the fit.  With `printFitStatistics` the
// statistics and the non-convergence warning go to the report.
void FitNoThreeFactorModel(ThreeWayTable& working, ThreeWayTable& fitted, FitWork& work,
                           const TableDims& dims, bool printFitStatistics, float tolerance,
                           std::int32_t maxIterations, frame::Report& report);

// True when a logarithm of 0 or a quotient 0/0 would follow from fitting
// `table` and adjusting the fit by the rate type: a group-by-level margin not
// above 0, a composition-by-group margin not above 0 (types 1 to 5) or a
// composition-by-level margin not above 0 (types 1, 2 and 5).
bool HasZeroMargin(const ThreeWayTable& table, FitWork& work, const TableDims& dims,
                   std::int32_t rateType);

}  // namespace rates
