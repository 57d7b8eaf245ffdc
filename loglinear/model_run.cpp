/*
 * Carries one model from its statement to the finished report. The option flags and text become
 * control words, the cell values are checked, and the parsed margins are placed at the first free
 * element, where the fit and the later sections read them. A step that returns false ends the call
 * at once. On success the free position returns to where it began, so the next model reuses the
 * space.
 */
#include "loglinear/model_run.h"

#include "loglinear/fit_report.h"
#include "loglinear/fitting.h"
#include "loglinear/margin_matrix.h"
#include "loglinear/model_card.h"
#include "loglinear/model_sections.h"
#include "loglinear/report_layouts.h"

namespace loglinear {
namespace {

static const frame::Layout kModelHeading{"(' MARGINALS FIT TO THE DATA:'/)"};
static const frame::Layout kModelEcho{"(1X,A)"};
static const frame::Layout kStorageLines{
    "(/1X,79('-')//1X,'STORAGE SPACE USED FOR PROBLEM  =',1X,I10/"
    "1X,'MAXIMUM STOARGE SPACE AVAILABLE =',1X,I10//1X,79('-'))"};

// The fit takes logarithms of observed counts over fitted values and scales
// the start values to the observed total: refuse negative counts, and
// start values that are negative or all 0 while the start table is in use.
bool cellValuesUsable(const LogLinearState& state, frame::Report& report) {
  for (float observed : state.observedCellCounts()) {
    if (observed < 0.0f) {
      report.errorBlock({" NEGATIVE OBSERVED COUNTS ARE NOT ALLOWED.", " MODEL NOT FITTED."});
      return false;
    }
  }
  // Without a START statement these words may hold the design block, so they are looked at only
  // when the table is in use.
  if (!state.UseStartTable) return true;
  bool anyPositive = false;
  for (float start : state.startTable()) {
    if (start < 0.0f) {
      report.errorBlock({" NEGATIVE START VALUES ARE NOT ALLOWED.", " MODEL NOT FITTED."});
      return false;
    }
    if (start > 0.0f) anyPositive = true;
  }
  if (!anyPositive) {
    report.errorBlock({" START VALUES ARE ALL ZERO.", " MODEL NOT FITTED."});
    return false;
  }
  return true;
}

}  // namespace

void encodeControlVector(LogLinearState& state, const StatementState& statements,
                         const frame::StatementLine& line) {
  auto& word = state.ControlVector;
  word.fill(0);
  if (!state.PrintCellTables) word[2] = 1;
  // PrintTaus alone leaves word 4 at 0, and the parser then switches the flag off in the state.
  if (state.PrintParameters) word[3] = state.PrintTaus ? 2 : 1;
  if (state.UseStartTable) word[4] = 1;
  if (state.PrintMarginals) word[6] = 1;
  if (statements.PreRowChoice != 0) word[7] = statements.PreRowChoice;
  if (statements.PreColumnChoice != 0) word[8] = statements.PreColumnChoice;
  // Words 11 to 80 take 70 columns, so text past column 76 gets in only as far as asterisks before
  // it free words.
  encodeModelText(state, line, 7, 11);
}

bool runModel(LogLinearState& state, const StatementState& statements, ResidualArray& residuals,
              const frame::StatementLine& line, RunContext context) {
  frame::Report& report = context.report;
  encodeControlVector(state, statements, line);
  report.write(frame::kSeparatorRuleBetweenEmpty);
  report.write(kModelHeading);
  report.write(kModelEcho, {line.columns(6, 80)});
  if (!cellValuesUsable(state, report)) return false;

  const std::int32_t s0 = state.NextFree;
  if (state.VariableCount == 0) {  // a TABLE statement without level counts
    writeInvalidModel(report);
    return false;
  }
  // Both ends count: with MaxStorage 1000, s0 901 and 3 variables, 100 words are free and hold 33
  // whole columns. The zero test above must come first because of the division.
  state.MarginCapacity = (state.MaxStorage - s0 + 1) / state.VariableCount;
  if (!parseModelCard(state, state.MarginCapacity, context)) return false;

  // Parsing has moved NextFree past the matrix, so the view starts from the saved s0.
  const MarginMatrix matrix(state.Work, s0, state.VariableCount);
  fitLogLinearModel(state, report, matrix, context.settings.MaxIterations,
                    context.settings.Tolerance32);
  writeFitReport(state, report);
  if (state.PrintCellTables && !writeCellTables(state, residuals, report)) return false;
  if (state.PrintMarginals && !writeMarginalSection(state, matrix, context)) return false;
  if (state.PrintParameters && !writeParameterSection(state, matrix, context)) return false;

  state.NextFree = s0;
  report.write(kStorageLines, {state.StorageUsed, state.MaxStorage});
  return true;
}

}  // namespace loglinear
