// Layouts that several sections of the log-linear report share.
#pragma once

#include "frame/layout.h"

namespace loglinear {

// The rule between the parts of the report, an empty record on each side.
inline const frame::Layout kSectionRule{"(/1X,79('-')/)"};
inline const frame::Layout kTwoEmptyRecords{"(/)"};

}  // namespace loglinear
