// The parameter sections of the association report: the estimated
// parameters (always), the cross-products of the scores (option 9), the
// correlations, distances and regressions of pairs of points (option 5) and
// the contributions of the points to the axes (option 6).
#pragma once

#include "association/state.h"
#include "frame/messages.h"

namespace association {

void printParameterSections(const AssociationState& state, frame::Report& report);

}  // namespace association
