// parseModelCard: the margins of a MODEL statement, with its continuation
// lines, into the MarginMatrix.
#pragma once

#include <cstdint>

#include "frame/statements.h"
#include "loglinear/run_context.h"
#include "loglinear/state.h"

namespace loglinear {

// Encodes the model text of `line` from column `firstColumn` into the
// ControlVector from word `firstWord` (1-based) on: each column takes the
// next word except an asterisk, an upper-case letter stores its variable
// number, anything else 0; columns that would pass word 80 are dropped.
void encodeModelText(LogLinearState& state, const frame::StatementLine& line, int firstColumn,
                     int firstWord);

// Parses the ControlVector (filled by the MODEL run) and any continuation
// lines into the MarginMatrix at NextFree, reserves it, counts the degrees
// of freedom and writes the rest of the model section.  False for an invalid
// model or a matrix beyond the free space: the error block has been written
// (and counted), and the MODEL run ends.
[[nodiscard]] bool parseModelCard(LogLinearState& state, std::int32_t marginCapacity,
                                  RunContext context);

// The error block of a model that cannot be fitted as given.
void writeInvalidModel(frame::Report& report);

}  // namespace loglinear
