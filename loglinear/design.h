// The DESIGN statement: contrast matrices for the variables, read from the
// design cards that follow the statement and stored in the work array.
#pragma once

#include "frame/run_frame.h"
#include "loglinear/state.h"

namespace loglinear {

// Reads the design cards that follow a DESIGN statement (the statement line
// has been read), echoes them, and stores a header per variable and the
// T matrices in the work array from DesignHeaderStart.  False after a
// failure, which has written its error block (and counted it): the run ends.
[[nodiscard]] bool processDesignMatrices(LogLinearState& state, frame::Frame& frame);

}  // namespace loglinear
