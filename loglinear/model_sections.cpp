// The marginal and parameter sections are not built yet: both write
// nothing and reserve nothing.
#include "loglinear/model_sections.h"

namespace loglinear {

bool writeMarginalSection(LogLinearState&, const MarginMatrix&, RunContext) { return true; }

bool writeParameterSection(LogLinearState&, const MarginMatrix&, RunContext) { return true; }

}  // namespace loglinear
