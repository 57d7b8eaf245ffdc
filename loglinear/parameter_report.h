// The parameter report: the grand mean and
// the effects of every subset of variables that lies in a fitted margin,
// as rows or as interaction tables, with standard errors, z-scores and, on
// request, taus.
#pragma once

#include "frame/messages.h"
#include "loglinear/margin_matrix.h"
#include "loglinear/parameters.h"
#include "loglinear/state.h"

namespace loglinear {

struct ParameterReportInput {
  const TableShape& shape;     // the true level counts
  const DesignCoding& coding;  // as the transform left it
  ParameterWork& work;         // the transformed table
  const MarginMatrix& matrix;
};

// Writes the section from the transformed table.  The interaction tables
// show L - 1 levels of a variable with a contrast matrix; the level counts
// in the work array are left as they are.
void writeParameterReport(const LogLinearState& state, frame::Report& report,
                          const ParameterReportInput& input);

}  // namespace loglinear
