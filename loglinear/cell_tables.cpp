/*
 * Prints two pairs of cell tables for a fitted model: observed counts with fitted values, then raw
 * with standardized residuals. Each pair goes through printCrossTable after a heading written
 * here. The residuals are computed between the two printings into the caller's array, which the
 * second request only views. One scratch reservation, made before anything is written, covers both
 * printings.
 */
#include <cmath>

#include "frame/numeric.h"
#include "loglinear/cross_table.h"
#include "loglinear/fit_report.h"
#include "loglinear/report_layouts.h"
#include "loglinear/standardized_residual.h"
#include "loglinear/work_space.h"

namespace loglinear {
namespace {

static const frame::Layout kCellHeading{"('1OBSERVED COUNTS AND FITTED VALUES')"};
static const frame::Layout kResidualHeading{"('1RESIDUALS AND STANDARDIZED RESIDUALS')"};

// Raw residual o - f and standardized residual (o - f) / f^0.5 of every cell
// with a positive fitted value; 0 and 0 elsewhere.
void computeResiduals(const LogLinearState& state, ResidualArray& residuals) {
  const std::int32_t n = state.CellCount;
  for (std::int32_t i = 0; i < n; ++i) {
    const float observed = state.observedCellCounts()[i];
    const float fitted = state.fittedValues()[i];
    float raw = 0.0f;
    float standardized = 0.0f;
    // The test is also false for a NaN, so such a cell keeps both zeros. With 12 observed and 9
    // fitted, raw is 3 and standardized is 3 / 3 = 1.
    if (fitted > 0.0f) {
      raw = frame::f32(frame::ext(observed) - fitted);
      standardized = standardizedResidual(raw, fitted);
    }
    residuals[i] = raw;
    residuals[n + i] = standardized;
  }
}

}  // namespace

bool writeCellTables(LogLinearState& state, ResidualArray& residuals, frame::Report& report) {
  const std::int32_t v = state.VariableCount;
  const std::int32_t n = state.CellCount;
  const std::int32_t saved = state.NextFree;
  // The printer's three scratch vectors.
  if (!reserveWorkSpace(state, report, ReserveMode::UpTo, saved + 3 * v - 1)) return false;

  report.write(frame::kSeparatorRuleBetweenEmpty);
  report.write(kCellHeading);
  CrossTableRequest counts;
  counts.tables = {state.observedCellCounts(), state.fittedValues(), {}};
  counts.tableCount = 2;
  counts.totals = {true, true, false};
  printCrossTable(state, report, counts);

  report.write(frame::kSeparatorRuleBetweenEmpty);
  report.write(kResidualHeading);
  computeResiduals(state, residuals);
  CrossTableRequest residualTables;
  const std::span<const float> all(residuals);
  // Raw residuals fill the first n elements and standardized ones the next n, so the array needs
  // room for 2n.
  residualTables.tables = {all.subspan(0, n), all.subspan(n, n), {}};
  residualTables.tableCount = 2;
  printCrossTable(state, report, residualTables);

  state.NextFree = saved;
  return true;
}

}  // namespace loglinear
