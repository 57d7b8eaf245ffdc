// Layouts that several sections of the log-linear report share.
#pragma once

#include "frame/layout.h"

namespace loglinear {

// Two empty records, between the parts of a section.
inline const frame::Layout kTwoEmptyRecords{"(/)"};

}  // namespace loglinear
