// The EXECUTE driver: one analysis run with its whole report.
#pragma once

#include "frame/run_frame.h"
#include "rates/jackknife.h"
#include "rates/state.h"

namespace rates {

// Runs the analysis on the state the statements left.  Returns Close after
// a fatal error.
frame::Flow runRateAnalysis(RateState& state, AnalysisWork& work, frame::Frame& frame);

}  // namespace rates
