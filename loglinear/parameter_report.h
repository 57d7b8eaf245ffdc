// EstimateModelParameters, second half: the report of the grand mean and of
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

// Writes the section from the transformed table.  The LevelCounts of
// variables with a contrast matrix are lowered by one while the section
// runs (so that the cross-table printer sees the shown levels) and are
// restored before it returns.
void writeParameterReport(LogLinearState& state, frame::Report& report,
                          const ParameterReportInput& input);

}  // namespace loglinear
