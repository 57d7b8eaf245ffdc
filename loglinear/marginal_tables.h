// printMarginalTables: the totals of the observed counts over every margin
// of the MODEL statement, one-way margins as lists, the others as
// cross-tables with row and column totals.
#pragma once

#include <span>

#include "frame/messages.h"
#include "loglinear/margin_matrix.h"
#include "loglinear/state.h"

namespace loglinear {

// `table` is the scratch the marginal section reserves (CellCount words, enough for any
// margin); every column of the matrix is visited, redundant ones included.
void printMarginalTables(const LogLinearState& state, frame::Report& report,
                         const MarginMatrix& matrix, std::span<float> table);

}  // namespace loglinear
