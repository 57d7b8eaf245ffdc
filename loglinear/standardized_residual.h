// The standardized residual of a cell, (o - f) / f^0.5.
#pragma once

namespace loglinear {

// f32(raw / checkedPow(fitted, 0.5)) for a fitted value above 0: the same
// bits for every input, and the same run-time errors and traps.
float standardizedResidual(float raw, float fitted);

}  // namespace loglinear
