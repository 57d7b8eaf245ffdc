/*
 * Carries one analysis from the run header through the fitting cycles to the printed report. The
 * steps share one state object: starting values go into it, the cycles work on it, and the
 * statistics and report are made from it afterwards, so the calls must keep this order. Cycling
 * stops on convergence, on fitted counts that are not finite, or when the requested number of
 * cycles is spent. The cycle number left in the state tells the report whether the fit converged.
 */
#include "association/analysis.h"

#include "association/fit_report.h"
#include "frame/writer.h"

namespace association {
namespace {

static const frame::Layout kRestrictionHeading{
    "(1X,'RESTRICTIONS REQUESTED:  DIMENSION      PHI    MU    NU')"};
static const frame::Layout kRestrictionLine{"(32X,I3,7X,I2,2(4X,I2))"};
static const frame::Layout kTraceHeading{"(1X,'*********  ITERATION DETAIL  *********')"};
static const frame::Layout kTraceLine{"(1X,'CYCLE = ',I5,5X,'MAX DIF = ',F10.5)"};
static const frame::Layout kNotConverged{
    "(1X,'WARNING: THE PROGRAM DID NOT CONVERGE IN',I5,' CYCLES')"};

void writeHeader(const AssociationState& state, const AnalysisSettings& settings,
                 frame::Report& report) {
  const TableDims& d = state.Dims;
  report.write(frame::kSeparatorRule);
  report.messageLine({"TABLE HAS ", d.RowCount, " ROWS, ", d.ColumnCount, " COLUMNS AND ",
                      d.GroupCount, " GROUPS."});
  report.messageLine(" ");
  report.messageLine({"NUMBER OF DIMENSIONS REQUESTED = ", d.DimensionCount});
  report.messageLine({"NUMBER OF ITERATIONS REQUESTED = ", settings.maxIterations});
  report.messageLine({"TOLERANCE LEVEL REQUESTED = ", settings.tolerance});
  report.messageLine(" ");
  // With no dimensions there is nothing to restrict, so the heading is left out too.
  if (d.DimensionCount >= 1) {
    report.write(kRestrictionHeading);
    for (int m = 1; m <= d.DimensionCount; ++m) {
      report.write(kRestrictionLine, {m, state.Restrictions.PHI[m], state.Restrictions.MU[m],
                                      state.Restrictions.NU[m]});
    }
  }
  report.write(frame::kSeparatorRule);
}

// The iteration trace of one analysis: its heading once, then a line at
// every tenth cycle that ends without convergence.
struct IterationTrace {
  bool headingWritten = false;
  std::int32_t nextCycle = 10;

  void afterCycle(std::int32_t cycle, double maxDif, bool quiet, frame::Report& report,
                  frame::RecordSink& console) {
    // The test is for equality, so the cycles must arrive one by one: passing over cycle 10 would
    // leave nextCycle at 10 and silence the trace for the rest of the analysis.
    if (cycle != nextCycle) return;
    if (!quiet) {
      if (!headingWritten) {
        report.write(kTraceHeading);
        frame::writeRecords(console, kTraceHeading);
        headingWritten = true;
      }
      report.write(kTraceLine, {cycle, maxDif});
      frame::writeRecords(console, kTraceLine, {cycle, maxDif});
    }
    nextCycle += 10;
  }
};

}  // namespace

void runAssociationAnalysis(AssociationState& state, AnalysisWork& work,
                            const AnalysisSettings& settings, frame::Report& report,
                            frame::RecordSink& console) {
  writeHeader(state, settings, report);
  computeStartingValues(state, work.start);

  // Options 7 and 8 switch something off, so each is negated before it enters the control.
  const FitControl control{settings.tolerance, !state.option(7), !state.option(8)};
  IterationTrace trace;
  bool converged = false;
  // Declared outside the loop because its final value is kept. With a limit of 50, convergence in
  // cycle 12 leaves 12 and running out leaves 51; a limit of 0 skips the loop and leaves 1, again
  // above the limit.
  std::int32_t cycle = 1;
  for (; cycle <= settings.maxIterations; ++cycle) {
    const CycleOutcome outcome = runFittingCycle(cycle, state, work.fit, control);
    if (outcome == CycleOutcome::Converged) {
      converged = true;
      break;
    }
    // Fitted counts beyond the range of a 64-bit real end the cycles as if
    // they had run out.
    if (outcome == CycleOutcome::NotFinite) {
      cycle = settings.maxIterations + 1;
      break;
    }
    trace.afterCycle(cycle, state.MaxDif, state.option(1), report, console);
  }
  state.CycleCount = cycle;
  if (!converged) {
    report.write(kNotConverged, {settings.maxIterations});
    // Brings the fitted counts up to date with the state before the statistics and the cell table
    // are made.
    computeFittedCounts(state.FittedCounts, state);
  }
  // A converged fit whose fitted totals miss the observed ones stopped at a
  // fixed point of the cycle, which the orthogonalisation can make.
  const bool totalsDiffer = converged && fittedTotalsDiffer(state, settings.tolerance, work.fit);
  computeFitStatistics(state);
  printAssociationReport(state, state.CycleCount, settings.maxIterations, totalsDiffer, report);
}

}  // namespace association
