// The fit statistics of an analysis and its report: the cell table, the
// weights table, the marginal tables, the goodness of fit and the
// convergence line, followed by the parameter sections.
#pragma once

#include <cstdint>

#include "association/state.h"
#include "frame/messages.h"

namespace association {

// Pearson and likelihood-ratio chi-squares of every group (32-bit running
// sums) and of the whole table.
void computeFitStatistics(AssociationState& state);

// The whole report of one analysis.  `cycleCount` is the cycle on which the
// fit converged, or a value above `maxIterations` when the cycles ran out.
// `totalsDiffer` (the fitted totals of a converged fit differ from the
// observed ones) adds a warning after the convergence line.  It also forms
// state.Margins.
void printAssociationReport(AssociationState& state, std::int32_t cycleCount,
                            std::int32_t maxIterations, bool totalsDiffer, frame::Report& report);

}  // namespace association
