// The MODEL run: encode the statement, parse the model, fit it, and write
// the fit section of the report.
#pragma once

#include "frame/run_frame.h"
#include "frame/statements.h"
#include "loglinear/module.h"
#include "loglinear/run_context.h"
#include "loglinear/state.h"

namespace loglinear {

// The analysis of the MODEL statement `line` (its order check done).  False
// after an error block that ends the run.
[[nodiscard]] bool runModel(LogLinearState& state, const StatementState& statements,
                            ResidualArray& residuals, const frame::StatementLine& line,
                            RunContext context);

// ControlVector from the option flags, the PRE choices and the model text
// of columns 7 to 80.
void encodeControlVector(LogLinearState& state, const StatementState& statements,
                         const frame::StatementLine& line);

}  // namespace loglinear
