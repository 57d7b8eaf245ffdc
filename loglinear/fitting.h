// Iterative proportional fitting: fitLogLinearModel and its one-margin step
// fitOrSumMargin.
#pragma once

#include <cstdint>
#include <span>

#include "frame/messages.h"
#include "loglinear/margin_matrix.h"
#include "loglinear/state.h"

namespace loglinear {

enum class PassMode : std::int32_t {
  Fit = 1,  // adjust the fitted table to the observed margin
  Sum = 2,  // sum the observed counts into the marginal table
};

// One margin (a column of the MarginMatrix).  Fit: scales the fitted table
// (CellCount values) to the observed margin and raises `maximumDeviation`.
// Sum: writes the marginal table of the observed counts into `fittedOrOut`,
// one value per margin cell, the first margin variable fastest.
// The walk keeps its level counters and strides in fixed arrays of its own.
void fitOrSumMargin(const TableShape& shape, std::span<const float> observed,
                    std::span<float> fittedOrOut, const MarginVariables& margin, PassMode mode,
                    float& maximumDeviation);

// Fits the model of the MarginMatrix to the observed counts into the fitted
// values, from 1.0 or from the start table, until a cycle leaves no
// margin further than `tolerance` from the observed one or `maxIterations`
// cycles have run; then both chi-squares.  Results go to the state; the
// scratch reservation may write the storage block (counted, not fatal).
void fitLogLinearModel(LogLinearState& state, frame::Report& report, const MarginMatrix& matrix,
                       std::int32_t maxIterations, float tolerance);

}  // namespace loglinear
