// Until the design matrices are stored, a DESIGN statement reads its cards
// up to the end card and keeps nothing.
#pragma once

#include "frame/run_frame.h"

namespace loglinear {

void skipDesignCards(frame::Frame& frame);

}  // namespace loglinear
