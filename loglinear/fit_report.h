// The parts of the MODEL report that follow the fit: the fit lines with the
// non-convergence warning, goodness of fit, and the cell tables.
#pragma once

#include "frame/messages.h"
#include "loglinear/module.h"
#include "loglinear/state.h"

namespace loglinear {

// Fit lines, warning, goodness of fit with degrees of freedom, p-values and
// the index of dissimilarity.
void writeFitReport(const LogLinearState& state, frame::Report& report);

// Index of dissimilarity: half the absolute differences of observed and
// fitted counts over the observed total (0 for a total of 0); with the start
// table in use only cells with a positive start value count in the numerator.
float indexOfDissimilarity(const LogLinearState& state);

// Observed and fitted counts, then raw and standardized residuals.  False
// when the printers' scratch cannot be reserved (the storage block is
// written and counted) and the run ends.
[[nodiscard]] bool writeCellTables(LogLinearState& state, ResidualArray& residuals,
                                   frame::Report& report);

}  // namespace loglinear
