// runAssociationAnalysis: one analysis at each EXECUTE, from the header to
// the last section of the report.
#pragma once

#include <cstdint>

#include "association/fitting.h"
#include "association/starting_values.h"
#include "association/state.h"
#include "frame/messages.h"
#include "frame/records.h"

namespace association {

// The work storage of the analyses, kept for the whole run.
struct AnalysisWork {
  StartingWork start;
  FittingWork fit;
};

struct AnalysisSettings {
  double tolerance = 0.0;
  std::int32_t maxIterations = 0;
};

// The run header, the starting values, the cycles with the iteration trace
// (report, then console), the non-convergence line, the fit statistics and
// the report.
void runAssociationAnalysis(AssociationState& state, AnalysisWork& work,
                            const AnalysisSettings& settings, frame::Report& report,
                            frame::RecordSink& console);

}  // namespace association
