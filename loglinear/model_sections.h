// The optional sections of a MODEL run that follow the cell tables: the
// marginal tables (OPTIONS 4) and the model parameters (OPTIONS 2).  Each
// reserves and releases its own work space; false means a reservation
// failed (the storage block is written and counted) and the run ends.
#pragma once

#include "loglinear/margin_matrix.h"
#include "loglinear/run_context.h"
#include "loglinear/state.h"

namespace loglinear {

[[nodiscard]] bool writeMarginalSection(LogLinearState& state, const MarginMatrix& matrix,
                                        RunContext context);
[[nodiscard]] bool writeParameterSection(LogLinearState& state, const MarginMatrix& matrix,
                                         RunContext context);

}  // namespace loglinear
