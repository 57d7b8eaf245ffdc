// The report of one analysis: the cell and weights tables, the marginal
// tables, the goodness of fit and the convergence line, then the parameter
// sections.
#include "association/fit_report.h"

#include <cmath>
#include <limits>

#include "association/fitting.h"
#include "association/sections.h"
#include "frame/numeric.h"

namespace association {
namespace {

using frame::ext;
using frame::f64;

// Stands for a quotient without a value, a residual that cannot be formed, or a sum beyond the
// range of a 64-bit real.
constexpr double kInfinity = std::numeric_limits<double>::infinity();

static const frame::Layout kEmptyRecord{"(1X)"};

static const frame::Layout kCellHeading{
    "(1X,'GROUP  ROW  COL      OBSERVED            EXPECTED           STD RESID'/)"};
static const frame::Layout kCellLine{"(3X,I3,2X,I3,2X,I3,1X,F13.2,5X,F15.4,5X,F15.4)"};

static const frame::Layout kWeightHeading{
    "(1X,'GROUP  ROW  COL          WEIGHTS        OBS/WEIGHTS'/)"};
static const frame::Layout kWeightLine{"(3X,I3,2X,I3,2X,I3,2X,F15.4,5X,F15.4)"};
// The ten blanks and ten characters at the end fill the same 20 columns as 5X,F15.4 above, so the
// asterisks end where a quotient would.
static const frame::Layout kZeroWeightLine{"(3X,I3,2X,I3,2X,I3,2X,F15.4,10X,A10)"};

static const frame::Layout kCellMarginHeading{
    "(1X,'ROW    COL           MARGINALS          PROPORTIONS'/)"};
static const frame::Layout kCellMarginLine{"(1X,I3,4X,I3,5X,F15.4,6X,F15.8)"};
static const frame::Layout kGroupRowHeading{
    "(1X,'GROUP  ROW           MARGINALS          PROPORTIONS'/)"};
static const frame::Layout kGroupColumnHeading{
    "(1X,'GROUP  COL           MARGINALS          PROPORTIONS'/)"};
static const frame::Layout kGroupMarginLine{"(3X,I3,2X,I3,5X,F15.4,6X,F15.8)"};
static const frame::Layout kRowTotalHeading{
    "(1X,'ROW        ROW MARGINAL TOTALS          PROPORTIONS'/)"};
static const frame::Layout kColumnTotalHeading{
    "(1X,'COL        COL MARGINAL TOTALS          PROPORTIONS'/)"};
static const frame::Layout kTotalLine{"(1X,I3,12X,F15.4,6X,F15.8)"};
static const frame::Layout kGroupTotalHeading{
    "(1X,'GROUP    GROUP MARGINAL TOTALS          PROPORTIONS'/)"};
static const frame::Layout kGroupTotalLine{"(3X,I3,10X,F15.4,6X,F15.8)"};
static const frame::Layout kSampleSize{"(//1X,'TOTAL SAMPLE SIZE = ',F20.4)"};

static const frame::Layout kGroupFitHeading{"(' GOODNESS OF FIT INFORMATION FOR GROUPS'/)"};
// Takes the group, the two chi-squares, the degrees of freedom and the dissimilarity in this
// order; the fourth value is an integer, edited by I20 between the reals.
static const frame::Layout kGroupFit{
    "(1X,'GROUP = ',I3//15X,'LIKELIHOOD RATIO CHI-SQUARE = ',F20.5/15X,"
    "'         PEARSON CHI-SQUARE = ',F20.5/15X,'         DEGREES OF FREEDOM = ',I20/15X,"
    "'     INDEX OF DISSIMILARITY = ',F20.5/)"};
static const frame::Layout kTableFitHeading{"(' GOODNESS OF FIT INFORMATION FOR FULL TABLE')"};
static const frame::Layout kTableFit{
    "(/1X,'LIKELIHOOD RATIO CHI-SQUARE = ',F20.5/1X,'         PEARSON CHI-SQUARE = ',F20.5/1X,"
    "'     INDEX OF DISSIMILARITY = ',F20.5/)"};

static const frame::Layout kConvergence{"(/1X,'CONVERGENCE ON CYCLE',I5,5X,'MAX DIF = ',F7.5)"};

// A quotient whose divisor is 0 has no value: it prints as asterisks.
double ratio(ext numerator, double divisor) {
  if (divisor == 0.0) return kInfinity;
  return f64(numerator / divisor);
}

void printCellTable(const AssociationState& state, frame::Report& report) {
  const TableDims& d = state.Dims;
  report.write(frame::kSeparatorRuleAfterEmpty);
  report.write(kCellHeading);
  for (int k = 1; k <= d.GroupCount; ++k) {
    for (int i = 1; i <= d.RowCount; ++i) {
      for (int j = 1; j <= d.ColumnCount; ++j) {
        const double f = state.ObservedCounts(i, j, k);
        const double fitted = state.FittedCounts(i, j, k);
        // Stays 0 for a fitted count of 0 or below, which has no usable square root to divide by.
        double residual = 0.0;
        // Must be tested before the sign: an infinite count is also above 0, and dividing infinity
        // by infinity would give no number.
        if (!std::isfinite(fitted)) {
          residual = -kInfinity;
        } else if (fitted > 0.0) {
          // The deviation is measured in units of the square root of the fitted count: 12 observed
          // against 9 fitted gives 3 / 3 = 1.
          residual = f64((ext(f) - fitted) / frame::checkedPow(fitted, 0.5));
        }
        report.write(kCellLine, {k, i, j, f, fitted, residual});
      }
    }
  }
  report.write(kEmptyRecord);
}

void printWeightTable(const AssociationState& state, frame::Report& report) {
  const TableDims& d = state.Dims;
  report.write(frame::kSeparatorRuleAfterEmpty);
  report.write(kWeightHeading);
  for (int k = 1; k <= d.GroupCount; ++k) {
    for (int i = 1; i <= d.RowCount; ++i) {
      for (int j = 1; j <= d.ColumnCount; ++j) {
        const double w = state.CellWeights(i, j, k);
        // The weight is a divisor here, so a cell of weight 0 gets a line with text in place of
        // the quotient. A count of 30 with weight 1.5 shows 20.
        if (w != 0.0) {
          report.write(kWeightLine, {k, i, j, w, f64(ext(state.ObservedCounts(i, j, k)) / w)});
        } else {
          report.write(kZeroWeightLine, {k, i, j, w, "**********"});
        }
      }
    }
  }
}

// The margins of the observed counts over the cells of positive weight.
void formMargins(AssociationState& state) {
  const TableDims& d = state.Dims;
  ObservedMargins& mg = state.Margins;
  // One table serves all three calls and is not cleared between them, so sumMargins has to set the
  // elements it returns and not add to what they hold. Each result must be copied out before the
  // next call.
  MarginTable scratch{0.0};
  sumMargins(kRowMargins, state.ObservedCounts, scratch, state);
  for (int k = 1; k <= d.GroupCount; ++k) {
    for (int i = 1; i <= d.RowCount; ++i) mg.Rows(i, k) = scratch(i, k);
  }
  sumMargins(kCellMargins, state.ObservedCounts, scratch, state);
  // These margins run over the groups and are indexed by row and column, whereas the row and
  // column margins have the group as second index.
  mg.Cells = scratch;
  sumMargins(kColumnMargins, state.ObservedCounts, scratch, state);
  for (int k = 1; k <= d.GroupCount; ++k) {
    for (int j = 1; j <= d.ColumnCount; ++j) mg.Columns(j, k) = scratch(j, k);
  }
  // The totals below are summed from the margins just formed and not from the counts, so they
  // inherit the exclusion of cells without positive weight. Cell margins of 1, 2 in the first row
  // and 3, 4 in the second give row totals 3 and 7, column totals 4 and 6, and a table total of
  // 10.
  for (int k = 1; k <= d.GroupCount; ++k) {
    double total = 0.0;
    for (int i = 1; i <= d.RowCount; ++i) total = f64(ext(total) + mg.Rows(i, k));
    mg.GroupTotals(k) = total;
  }
  for (int i = 1; i <= d.RowCount; ++i) {
    double total = 0.0;
    for (int j = 1; j <= d.ColumnCount; ++j) total = f64(ext(total) + mg.Cells(i, j));
    mg.RowTotals(i) = total;
  }
  for (int j = 1; j <= d.ColumnCount; ++j) {
    double total = 0.0;
    for (int i = 1; i <= d.RowCount; ++i) total = f64(ext(total) + mg.Cells(i, j));
    mg.ColumnTotals(j) = total;
  }
  // This sum runs in the state itself, so it must be reset here or a second call would add to the
  // earlier total.
  mg.Total = 0.0;
  for (int i = 1; i <= d.RowCount; ++i) {
    for (int j = 1; j <= d.ColumnCount; ++j) mg.Total = f64(ext(mg.Total) + mg.Cells(i, j));
  }
}

// The margins of one kind in every group, each with its proportion of n.
template <class Table>
void printGroupMargins(const frame::Layout& heading, const Table& margin, int count, int groups,
                       double n, frame::Report& report) {
  report.write(frame::kSeparatorRuleAfterEmpty);
  report.write(heading);
  for (int k = 1; k <= groups; ++k) {
    for (int a = 1; a <= count; ++a) {
      // The divisor is the total of the whole table, so the proportions add up to 1 over all
      // groups together and not within each group.
      report.write(kGroupMarginLine, {k, a, margin(a, k), ratio(margin(a, k), n)});
    }
  }
}

// The row or column totals over the groups, each with its proportion of n.
template <class Totals>
void printTotals(const frame::Layout& heading, const Totals& totals, int count, double n,
                 frame::Report& report) {
  report.write(frame::kSeparatorRuleAfterEmpty);
  report.write(heading);
  for (int a = 1; a <= count; ++a) report.write(kTotalLine, {a, totals(a), ratio(totals(a), n)});
}

void printMarginalTables(const AssociationState& state, frame::Report& report) {
  const TableDims& d = state.Dims;
  const ObservedMargins& mg = state.Margins;
  const double n = mg.Total;
  // With a single group, the cell margins would repeat the observed counts of the weighted cells,
  // and the group margins would repeat the row and column totals, so those tables are left out.
  const bool groups = d.GroupCount >= 2;
  if (groups) {
    report.write(frame::kSeparatorRuleAfterEmpty);
    report.write(kCellMarginHeading);
    for (int i = 1; i <= d.RowCount; ++i) {
      for (int j = 1; j <= d.ColumnCount; ++j) {
        report.write(kCellMarginLine, {i, j, mg.Cells(i, j), ratio(mg.Cells(i, j), n)});
      }
    }
    printGroupMargins(kGroupRowHeading, mg.Rows, d.RowCount, d.GroupCount, n, report);
    printGroupMargins(kGroupColumnHeading, mg.Columns, d.ColumnCount, d.GroupCount, n, report);
  }
  printTotals(kRowTotalHeading, mg.RowTotals, d.RowCount, n, report);
  printTotals(kColumnTotalHeading, mg.ColumnTotals, d.ColumnCount, n, report);
  if (groups) {
    report.write(frame::kSeparatorRuleAfterEmpty);
    report.write(kGroupTotalHeading);
    for (int k = 1; k <= d.GroupCount; ++k) {
      report.write(kGroupTotalLine, {k, mg.GroupTotals(k), ratio(mg.GroupTotals(k), n)});
    }
  }
  report.write(kSampleSize, {n});
}

// Adds |observed - fitted| of the cells of group k with positive weight to
// a running sum, rows outer, columns inner.
void addAbsoluteDeviations(const AssociationState& state, int k, double& sum) {
  for (int i = 1; i <= state.Dims.RowCount; ++i) {
    for (int j = 1; j <= state.Dims.ColumnCount; ++j) {
      // Skips the same cells that the margins leave out, so that the deviations and the totals
      // they are divided by cover the same cells.
      if (state.CellWeights(i, j, k) <= 0.0) continue;
      // A sum beyond the range of a 64-bit real is held as infinity.
      const ext next =
          ext(sum) + std::fabs(ext(state.ObservedCounts(i, j, k)) - state.FittedCounts(i, j, k));
      // The comparison is made on the extended value, before it is narrowed. Once the sum is
      // infinite it stays so, because adding further absolute deviations cannot bring it back.
      sum = std::fabs(next) > std::numeric_limits<double>::max() ? kInfinity : f64(next);
    }
  }
}

void printGoodnessOfFit(const AssociationState& state, frame::Report& report) {
  const TableDims& d = state.Dims;
  report.write(frame::kSeparatorRuleAfterEmpty);
  if (d.GroupCount >= 2) {
    report.write(kGroupFitHeading);
    for (int k = 1; k <= d.GroupCount; ++k) {
      double deviation = 0.0;
      addAbsoluteDeviations(state, k, deviation);
      // Half the summed deviations as a share of the group total; the half is there because a
      // count placed in the wrong cell is missed in one and surplus in another. Observed 10, 20,
      // 30 against fitted 12, 18, 30 gives 4 / (2 x 60) = 0.0333. A group total of 0 makes the
      // divisor 0, which ratio handles.
      const double dissimilarity = ratio(deviation, f64(ext(2.0) * state.Margins.GroupTotals(k)));
      std::int32_t structuralZeros = 0;
      for (int i = 1; i <= d.RowCount; ++i) {
        for (int j = 1; j <= d.ColumnCount; ++j) {
          if (state.CellWeights(i, j, k) <= 0.0) ++structuralZeros;
        }
      }
      // A 5 x 4 table with one dimension and two cells without positive weight has 3 x 2 - 2 = 4
      // degrees of freedom.
      const std::int32_t df =
          (d.RowCount - d.DimensionCount - 1) * (d.ColumnCount - d.DimensionCount - 1) -
          structuralZeros;
      report.write(kGroupFit, {k, state.LikelihoodRatioByGroup(k), state.PearsonByGroup(k), df,
                               dissimilarity});
    }
  }
  // The deviations of the whole table, groups outer, then rows, columns.
  double deviation = 0.0;
  // Summed afresh through all groups in one running total, since the group loop above is skipped
  // for a single group and keeps its sums to itself.
  for (int k = 1; k <= d.GroupCount; ++k) addAbsoluteDeviations(state, k, deviation);
  // The statistics of the full table sit one place after those of the last group: with three
  // groups, at index 4.
  const int whole = d.GroupCount + 1;
  report.write(kTableFitHeading);
  report.write(kTableFit, {state.LikelihoodRatioByGroup(whole), state.PearsonByGroup(whole),
                           ratio(deviation, f64(ext(2.0) * state.Margins.Total))});
}

void printConvergence(const AssociationState& state, std::int32_t cycleCount,
                      std::int32_t maxIterations, bool totalsDiffer, frame::Report& report) {
  report.write(frame::kSeparatorRuleAfterEmpty);
  // A cycle count above the limit means that the fit did not converge. The warning about that is
  // already in the report by now, so this section then shows just its two rules.
  if (cycleCount <= maxIterations) {
    report.write(kConvergence, {cycleCount, state.MaxDif});
    if (totalsDiffer) {
      report.warningBlock({"  THE FITTED ROW OR COLUMN TOTALS DIFFER FROM THE OBSERVED ONES:",
                           "  THE CYCLES STOPPED AT A POINT THAT IS NOT A MAXIMUM-LIKELIHOOD FIT.",
                           "  OPTIONS 7 AND 8 FIT WITHOUT MAKING THE DIMENSIONS ORTHOGONAL."});
    }
  }
  report.write(frame::kSeparatorRuleAfterEmpty);
}

}  // namespace

void printAssociationReport(AssociationState& state, std::int32_t cycleCount,
                            std::int32_t maxIterations, bool totalsDiffer, frame::Report& report) {
  // Option 2 suppresses its table, while options 4 and 3 request theirs.
  if (!state.option(2)) printCellTable(state, report);
  if (state.option(4)) printWeightTable(state, report);
  // Runs whether or not the marginal tables are requested, because the goodness of fit divides by
  // the group totals and the table total. It writes the margins into the state, which is why the
  // state is not const here.
  formMargins(state);
  if (state.option(3)) printMarginalTables(state, report);
  printGoodnessOfFit(state, report);
  printConvergence(state, cycleCount, maxIterations, totalsDiffer, report);
  printParameterSections(state, report);
}

}  // namespace association
