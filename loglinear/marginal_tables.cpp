/*
 * Sums the observed counts over each margin the model asked for and prints the totals. Two passes
 * go over the same matrix columns, so the one-variable lists come out before the cross-tables,
 * whatever the order of the margins. Both passes sum into one scratch table, which the next margin
 * overwrites, so a margin must be printed before the next sum. A column of zeros, as an equal
 * probability model has, matches neither pass and prints nothing.
 */
#include "loglinear/marginal_tables.h"

#include "loglinear/cross_table.h"
#include "loglinear/fitting.h"

namespace loglinear {
namespace {

static const frame::Layout kOpening{"('1',79('-')/)"};
static const frame::Layout kOneWayHeading{"(/' ONE-WAY MARGINAL TOTALS')"};
static const frame::Layout kForLevels{"(/' FOR LEVELS OF VAR',2X,A1)"};
static const frame::Layout kLevelTotal{"(1X,I3,2X,F10.2)"};
static const frame::Layout kTableHeading{"(/' MARGINAL TABLE')"};

// A margin of one variable: its first entry is set and, when there is a
// second row at all, the second entry is 0.
bool isOneWay(const MarginVariables& margin, std::int32_t variableCount) {
  return margin.rows[0] != 0 && (variableCount == 1 || margin.rows[1] == 0);
}

bool isMultiway(const MarginVariables& margin, std::int32_t variableCount) {
  return variableCount >= 2 && margin.rows[0] != 0 && margin.rows[1] != 0;
}

}  // namespace

void printMarginalTables(const LogLinearState& state, frame::Report& report,
                         const MarginMatrix& matrix, std::span<float> table) {
  const TableShape shape = TableShape::of(state);
  const std::int32_t nv = state.VariableCount;
  const std::span<const float> observed = state.observedCellCounts();
  float unused = 0.0f;
  report.write(kOpening);

  // Raised by the first one-variable margin, so the heading appears once, and not at all for a
  // model without such margins.
  bool headed = false;
  for (std::int32_t j = 1; j <= state.RequestedMarginCount; ++j) {
    const MarginVariables margin = matrix.column(j);
    if (!isOneWay(margin, nv)) continue;
    if (!headed) report.write(kOneWayHeading);
    headed = true;
    const std::int32_t v = margin.rows[0];
    report.write(kForLevels, {variableLetter(v)});
    fitOrSumMargin(shape, observed, table, margin, PassMode::Sum, unused);
    for (std::int32_t l = 1; l <= shape.levels[v]; ++l) {
      report.write(kLevelTotal, {l, table[static_cast<std::size_t>(l - 1)]});
    }
  }

  for (std::int32_t j = 1; j <= state.RequestedMarginCount; ++j) {
    const MarginVariables margin = matrix.column(j);
    if (!isMultiway(margin, nv)) continue;
    report.write(kTableHeading);
    fitOrSumMargin(shape, observed, table, margin, PassMode::Sum, unused);
    CrossTableRequest request;
    request.tables = {table, table, table};
    request.tableCount = 1;
    request.subset = true;
    // The list runs over the whole column, closing zeros included: with four variables, margin 1 3
    // is passed as 1, 3, 0, 0.
    request.variableList =
        std::span<const std::int32_t>(margin.rows.data(), static_cast<std::size_t>(nv));
    request.totals = {true, false, false};
    request.decimals = 2;
    printCrossTable(state, report, request);
  }
}

}  // namespace loglinear
