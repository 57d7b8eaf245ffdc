// The optional sections of a MODEL run after the cell tables, each with the
// work space it reserves in the work array and releases afterwards.
#include "loglinear/model_sections.h"

#include "frame/layout.h"
#include "loglinear/marginal_tables.h"
#include "loglinear/parameter_report.h"
#include "loglinear/parameters.h"
#include "loglinear/work_space.h"

namespace loglinear {
namespace {

static const frame::Layout kZeroInFit{"(/' ZERO PRESENT IN FIT, NO ESTIMATES WERE CALCULATED')"};

DesignCoding designCodingOf(const LogLinearState& state) {
  DesignCoding coding;
  for (std::int32_t v = 1; v <= state.VariableCount; ++v) coding.header[v] = state.designHeader(v);
  coding.data = state.designData();
  return coding;
}

}  // namespace

bool writeMarginalSection(LogLinearState& state, const MarginMatrix& matrix, RunContext context) {
  const std::int32_t saved = state.NextFree;
  if (!reserveWorkSpace(state, context.report, ReserveMode::More,
                        state.CellCount + 3 * state.VariableCount)) {
    return false;
  }
  printMarginalTables(state, context.report, matrix, state.Work.reals(saved, state.CellCount));
  state.NextFree = saved;
  return true;
}

bool writeParameterSection(LogLinearState& state, const MarginMatrix& matrix, RunContext context) {
  const TableShape shape = TableShape::of(state);
  DesignCoding coding = designCodingOf(state);
  const std::int32_t columns = parameterColumnCount(shape, coding);
  const std::int32_t n = state.CellCount;
  const std::int32_t saved = state.NextFree;
  // The ParameterWork, then 6 VariableCount words: the report's subset
  // enumeration (level counter, slot strides, subset list) and the
  // cross-table printer's three vectors, which both keep in fixed arrays of
  // their own; the words are reserved so that the storage figure and a
  // shortage are those of the section.
  if (!reserveWorkSpace(state, context.report, ReserveMode::More,
                        columns * n + 6 * state.VariableCount)) {
    return false;
  }

  ParameterWork work(state.Work.reals(saved, columns * n), n);
  if (!transformFittedValues(state.fittedValues(), shape, coding, work)) {
    context.report.write(kZeroInFit);
  } else {
    for (std::int32_t v = 1; v <= state.VariableCount; ++v)
      state.setDesignHeader(v, coding.header[v]);
    writeParameterReport(state, context.report, {shape, coding, work, matrix});
  }
  state.NextFree = saved;
  return true;
}

}  // namespace loglinear
