// The estimated parameters section, its warnings for negative association
// parameters, and the cross-products of the scores across dimensions.
#include <array>
#include <cstdint>
#include <span>

#include "association/sections.h"
#include "frame/numeric.h"

namespace association {
namespace {

using frame::ext;
using frame::f64;

// The layouts follow Fortran format rules: by convention a 1 in the first column starts a new
// page, 1X leaves that column blank, and slashes at the end add empty records.
static const frame::Layout kParameterHeading{"('1ESTIMATED MODEL PARAMETERS'//)"};
static const frame::Layout kConstantHeading{"(1X,'GROUP          CONSTANT TAU'/)"};
static const frame::Layout kConstantLine{"(3X,I3,10X,F12.6)"};
static const frame::Layout kRowTauHeading{"(1X,'GROUP     ROW          ROW TAU-S')"};
static const frame::Layout kColTauHeading{"(1X,'GROUP     COL          COL TAU-S')"};
static const frame::Layout kTauLine{"(3X,I3,5X,I3,7X,F12.6)"};
static const frame::Layout kPhiHeading{"(1X,'GROUP     DIMENSION             PHI')"};
static const frame::Layout kPhiLine{"(3X,I3,11X,I3,4X,F12.6)"};
static const frame::Layout kRowScoreHeading{
    "(1X,'GROUP',3X,'DIMENSION',3X,'ROW',5X,'ROW SCORE(MU)',5X,'ADJUSTED ROW SCORE')"};
static const frame::Layout kColScoreHeading{
    "(1X,'GROUP',3X,'DIMENSION',3X,'COL',5X,'COL SCORE(NU)',5X,'ADJUSTED COL SCORE')"};
// F12.6 has room for -9999.999999; by the Fortran rules a wider number fills its field with
// asterisks.
static const frame::Layout kScoreLine{"(3X,I3,9X,I3,3X,I3,6X,F12.6,11X,F12.6)"};

static const frame::Layout kThreeEmptyRecords{"(//)"};
static const frame::Layout kRowGridTitle{
    "(1X,'CROSS-DIMENSION CORRELATIONS FOR GROUP',I3,' ROW SCORES(MU-S)'/)"};
static const frame::Layout kColGridTitle{
    "(1X,'CROSS-DIMENSION CORRELATIONS FOR GROUP',I3,' COL SCORES(NU-S)'/)"};
// The ten columns are written out here and repeated as 10 in kGridRow. Both must change together
// with kMaxDimensions, or the headings and values no longer line up.
static const frame::Layout kGridHeader{
    "(' DIM |   1  |   2  |   3  |   4  |   5  |   6  |   7  |   8  |   9  |  10  |')"};
static const frame::Layout kGridRule{"(1X,76('-'))"};
// F6.4 leaves six characters for a value, which 1.0000 fills exactly.
static const frame::Layout kGridRow{"(1X,I3,1X,10('|',F6.4),'|')"};
static const frame::Layout kGridClosing{"(1X,76('-')//)"};

// A record of two blanks.
void blankLine(frame::Report& report) { report.messageLine(" "); }

// Score times the square root of its association parameter; none when the
// parameter is negative.
double adjustedScore(double score, double phi) {
  // A negative PHI has no real square root. kNoValue takes the place of the score, and the warning
  // block printed later explains the asterisks.
  if (phi < 0.0) return kNoValue;
  // Splitting PHI evenly keeps the association term: the adjusted row score times the adjusted
  // column score is MU x NU x PHI. A score of 0.5 with PHI = 4 becomes 0.5 x 2 = 1.
  return f64(ext(score) * frame::checkedSqrt(phi));
}

void printScoreList(const AssociationState& state, frame::Report& report, bool rows) {
  const TableDims& d = state.Dims;
  const std::int32_t points = rows ? d.RowCount : d.ColumnCount;
  report.write(frame::kSeparatorRuleAfterEmpty);
  report.write(rows ? kRowScoreHeading : kColScoreHeading);
  for (std::int32_t k = 1; k <= d.GroupCount; ++k) {
    blankLine(report);
    for (std::int32_t m = 1; m <= d.DimensionCount; ++m) {
      blankLine(report);
      // PHI belongs to a group and a dimension, so one value adjusts all the points of this block,
      // for rows and columns alike.
      const double phi = state.PHI(m, k);
      for (std::int32_t p = 1; p <= points; ++p) {
        const double score = rows ? state.MU(p, m, k) : state.NU(p, m, k);
        report.write(kScoreLine, {k, m, p, score, adjustedScore(score, phi)});
      }
    }
  }
}

// The 10 by 10 grid of one group's score cross-products.
using Grid = Array3<kMaxDimensions, kMaxDimensions>;

// Prints all ten rows and columns whatever the model's dimensions; the caller must have zeroed the
// unused part of the grid.
void printGrid(const Grid& g, frame::Report& report) {
  report.write(kGridHeader);
  std::array<double, kMaxDimensions> row{};
  for (std::int32_t m = 1; m <= kMaxDimensions; ++m) {
    // A record needs its ten values side by side, but neighbours along the second index are not
    // adjacent in the grid, so they are copied out first.
    for (std::int32_t n = 1; n <= kMaxDimensions; ++n) row[n - 1] = g(m, n);
    report.write(kGridRule);
    report.write(kGridRow, {m, std::span<const double>(row)});
  }
  report.write(kGridClosing);
}

}  // namespace

// Gathers one row's scores over the dimensions. Dimension m lands at index m - 1, and only the
// first `count` entries are set here, so readers must stop at `count`.
DimensionValues rowPoint(const AssociationState& state, std::int32_t i, std::int32_t k) {
  DimensionValues x;
  x.count = state.Dims.DimensionCount;
  for (std::int32_t m = 1; m <= x.count; ++m) x.values[m - 1] = state.MU(i, m, k);
  return x;
}

DimensionValues columnPoint(const AssociationState& state, std::int32_t j, std::int32_t k) {
  DimensionValues x;
  x.count = state.Dims.DimensionCount;
  for (std::int32_t m = 1; m <= x.count; ++m) x.values[m - 1] = state.NU(j, m, k);
  return x;
}

// Uses the same index shift as rowPoint and columnPoint, so entry m - 1 here belongs with entry m
// - 1 of a point.
DimensionValues associationOf(const AssociationState& state, std::int32_t k) {
  DimensionValues w;
  w.count = state.Dims.DimensionCount;
  for (std::int32_t m = 1; m <= w.count; ++m) w.values[m - 1] = state.PHI(m, k);
  return w;
}

// One negative dimension is enough to answer true for the whole group. Without dimensions the loop
// does not run and the answer is false.
bool hasNegativeAssociation(const AssociationState& state, std::int32_t k) {
  for (std::int32_t m = 1; m <= state.Dims.DimensionCount; ++m) {
    if (state.PHI(m, k) < 0.0) return true;
  }
  return false;
}

void printEstimatedParameters(const AssociationState& state, frame::Report& report) {
  const TableDims& d = state.Dims;
  report.write(kParameterHeading);
  report.write(kConstantHeading);
  for (std::int32_t k = 1; k <= d.GroupCount; ++k)
    report.write(kConstantLine, {k, state.ConstantTau(k)});

  report.write(frame::kSeparatorRuleAfterEmpty);
  report.write(kRowTauHeading);
  for (std::int32_t k = 1; k <= d.GroupCount; ++k) {
    blankLine(report);
    for (std::int32_t i = 1; i <= d.RowCount; ++i)
      report.write(kTauLine, {k, i, state.RowTau(i, k)});
  }
  report.write(frame::kSeparatorRuleAfterEmpty);
  report.write(kColTauHeading);
  for (std::int32_t k = 1; k <= d.GroupCount; ++k) {
    blankLine(report);
    for (std::int32_t j = 1; j <= d.ColumnCount; ++j)
      report.write(kTauLine, {k, j, state.ColTau(j, k)});
  }

  // The independence model has neither PHI nor scores, so these lists are left out; the closing
  // rule below is written either way.
  if (d.DimensionCount >= 1) {
    report.write(frame::kSeparatorRuleAfterEmpty);
    report.write(kPhiHeading);
    for (std::int32_t k = 1; k <= d.GroupCount; ++k) {
      blankLine(report);
      for (std::int32_t m = 1; m <= d.DimensionCount; ++m)
        report.write(kPhiLine, {k, m, state.PHI(m, k)});
    }
    printScoreList(state, report, true);
    printScoreList(state, report, false);
  }
  report.write(kSectionClosingRule);
}

void printNegativeAssociationWarnings(const AssociationState& state, frame::Report& report) {
  for (std::int32_t k = 1; k <= state.Dims.GroupCount; ++k) {
    for (std::int32_t m = 1; m <= state.Dims.DimensionCount; ++m) {
      // A PHI of exactly 0 draws no warning, since its square root exists and the adjusted scores
      // are simply 0. Each negative PHI gets its own block, so one group can have several.
      if (state.PHI(m, k) >= 0.0) continue;
      report.warningBlock(
          {{"  NEGATIVE ASSOCIATION PARAMETER FOR GROUP", k, " DIMENSION", m, "."},
           {"  ADJUSTED SCORES SHOWN AS ASTERISKS; GROUP LEFT OUT OF OPTIONS 5 AND 6."}});
    }
  }
}

// Forms weighted sums of products as they stand: no mean is subtracted and no length divided out.
// They read as correlations only as far as the scores are already centered and scaled.
void printCrossDimensionProducts(const AssociationState& state, frame::Report& report) {
  const TableDims& d = state.Dims;
  report.write(kThreeEmptyRecords);
  Grid g;
  for (std::int32_t k = 1; k <= d.GroupCount; ++k) {
    // Clearing the whole grid both starts the sums at 0 and blanks the dimensions the model does
    // not use, which printGrid prints too.
    g.fill(0.0);
    for (std::int32_t m = 1; m <= d.DimensionCount; ++m) {
      for (std::int32_t n = 1; n <= d.DimensionCount; ++n) {
        for (std::int32_t i = 1; i <= d.RowCount; ++i) {
          // With unit weights and scores (0.6, 0.8) and (0.8, -0.6) in two dimensions, the
          // diagonal entries are 0.36 + 0.64 = 1 and the others 0.48 - 0.48 = 0.
          g(m, n) = f64(ext(g(m, n)) +
                        ext(state.MU(i, m, k)) * state.MU(i, n, k) * state.RowWeights(i, k));
        }
      }
    }
    report.write(kRowGridTitle, {k});
    printGrid(g, report);

    // The row grid has been printed by now, so the same storage can be cleared and used for the
    // columns.
    g.fill(0.0);
    for (std::int32_t m = 1; m <= d.DimensionCount; ++m) {
      for (std::int32_t n = 1; n <= d.DimensionCount; ++n) {
        for (std::int32_t j = 1; j <= d.ColumnCount; ++j) {
          g(m, n) = f64(ext(g(m, n)) +
                        ext(state.ColWeights(j, k)) * state.NU(j, m, k) * state.NU(j, n, k));
        }
      }
    }
    report.write(kColGridTitle, {k});
    printGrid(g, report);
  }
  report.write(frame::kSeparatorRuleAfterEmpty);
}

void printParameterSections(const AssociationState& state, frame::Report& report) {
  printEstimatedParameters(state, report);
  printNegativeAssociationWarnings(state, report);
  // The sections below deal with several dimensions at once, so options 9, 5 and 6 have no effect
  // on a model with fewer than two.
  if (state.Dims.DimensionCount < 2) return;
  // The sections come out in the fixed order 9, 5, 6, whatever the order in which the options were
  // given.
  if (state.option(9)) printCrossDimensionProducts(state, report);
  if (state.option(5)) printPairStatistics(state, report);
  if (state.option(6)) printPointContributions(state, report);
}

}  // namespace association
