// countDegreesOfFreedom: the degrees of freedom of a hierarchical model.
#pragma once

#include <cstdint>

#include "loglinear/margin_matrix.h"
#include "loglinear/state.h"

namespace loglinear {

// DegreesOfFreedom := CellCount - 1 less the parameters of every variable
// subset that lies in a fitted margin.  The VariableCount words of the work
// array from `subsetVector` hold the current subset (scratch).
void countDegreesOfFreedom(LogLinearState& state, const MarginMatrix& matrix,
                           std::int32_t fittedMarginCount, std::int32_t subsetVector);

}  // namespace loglinear
