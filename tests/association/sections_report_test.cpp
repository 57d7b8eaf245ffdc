// The parameter sections written from hand-built states: the records are laid out
// by hand from the section layouts; the numbers are worked out on paper.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "association/sections.h"
#include "frame/records.h"

namespace association {
namespace {

using Lines = std::vector<std::string>;

// Hand-built states go through printParameterSections into an in-memory sink, and the records that
// come back are compared with expected text, record by record. The expected output is put together
// from blocks: the parameter page comes first, then the grids of option 9, the pair statistics of
// option 5 and the point contributions of option 6. The state behind those blocks is shared, so a
// changed score or weight there changes several blocks at once. Warnings for negative parameters
// stand between the closing rule of the parameter page and the option sections.
const std::string kEmpty;
const std::string kBlank = "  ";  // a message line holding one blank
// The rules are 80 characters long: a blank in position 1, where page headings carry a 1, and then
// 79 marks.
const std::string kDashes = " " + std::string(79, '-');
const std::string kEquals = " " + std::string(79, '=');
const std::string kGridDashes = " " + std::string(76, '-');

// The two arguments must be different vectors, because a vector may not insert a range of its own
// elements.
void append(Lines& to, const Lines& more) { to.insert(to.end(), more.begin(), more.end()); }

// Each call uses a new sink and a new report, so neither records nor the warning count carry over
// from one state to the next. The count is copied out only when the caller passes a pointer.
Lines written(const AssociationState& state, std::int32_t* warnings = nullptr) {
  frame::MemoryRecords sink;
  frame::Report report(sink);
  printParameterSections(state, report);
  if (warnings) *warnings = report.warningCount;
  return sink.records;
}

// The common part is compared first and the lengths last, so a short result is never read past its
// end and the first differing record is still named. One missing record shifts the rest, so the
// lowest record number reported is the one to look at.
void expectLines(const Lines& actual, const Lines& expected) {
  const std::size_t n = std::min(actual.size(), expected.size());
  for (std::size_t r = 0; r < n; ++r) EXPECT_EQ(actual[r], expected[r]) << "record " << r + 1;
  EXPECT_EQ(actual.size(), expected.size());
}

// The 2 x 2 table with rows (10, 20) and (30, 40) under one dimension, its
// saturated parameters from the logarithms of the counts: constant
// (ln 10 + ln 20 + ln 30 + ln 40)/4, taus the row and column means less the
// constant, PHI ln(1.5)/2 and scores of 1/sqrt 2 in absolute value, so that
// PHI * MU * NU of cell (1,1) is ln(10*40/(20*30))/4.
AssociationState pinnedExample() {
  AssociationState s;
  // The order is rows, columns, groups, dimensions; the state with three rows and two dimensions
  // further down is written as {3, 2, 1, 2}.
  s.Dims = {2, 2, 1, 1};
  const double l11 = std::log(10.0), l12 = std::log(20.0), l21 = std::log(30.0),
               l22 = std::log(40.0);
  // The sum of the logarithms is 12.388394, so the constant is 3.097099, the value on the expected
  // page.
  const double c = (l11 + l12 + l21 + l22) / 4;
  s.ConstantTau(1) = c;
  // Row 1 has mean log 2.649159, and less the constant this is -0.447940. The second row gives the
  // same number with the other sign, since the two deviations must sum to 0.
  s.RowTau(1, 1) = (l11 + l12) / 2 - c;
  s.RowTau(2, 1) = (l21 + l22) / 2 - c;
  s.ColTau(1, 1) = (l11 + l21) / 2 - c;
  s.ColTau(2, 1) = (l12 + l22) / 2 - c;
  // PHI takes the size of the association and the scores carry its sign, so PHI is positive here
  // although ln(10*40/(20*30)) is negative.
  s.PHI(1, 1) = std::log(1.5) / 2;
  const double h = std::sqrt(0.5);
  // MU and NU have opposite signs in cell (1,1): 0.202733 * -0.707107 * 0.707107 = -0.101366,
  // which is ln(400/600)/4. Changing the sign of one score vector alone would describe the
  // opposite association.
  s.MU(1, 1, 1) = -h;
  s.MU(2, 1, 1) = h;
  s.NU(1, 1, 1) = h;
  s.NU(2, 1, 1) = -h;
  return s;
}

TEST(SectionsReport, SaturatedTwoByTwoParameterPage) {
  AssociationState s = pinnedExample();
  s.AssociationOptions[5] = s.AssociationOptions[6] = s.AssociationOptions[9] =
      1;  // one dimension: no effect
  // The count starts at -1, so the 0 checked at the end must have come from the report.
  std::int32_t warnings = -1;
  // An adjusted score is the score times the square root of PHI: 0.707107 * sqrt(0.202733) =
  // 0.318381. Numbers below 1 are written without a zero before the point, so the text has
  // .318381.
  const Lines expected = {
      "1ESTIMATED MODEL PARAMETERS",
      kEmpty,
      kEmpty,
      " GROUP          CONSTANT TAU",
      kEmpty,
      "     1              3.097099",
      kEmpty,
      kDashes,
      " GROUP     ROW          ROW TAU-S",
      kBlank,
      "     1       1           -.447940",
      "     1       2            .447940",
      kEmpty,
      kDashes,
      " GROUP     COL          COL TAU-S",
      kBlank,
      "     1       1           -.245207",
      "     1       2            .245207",
      kEmpty,
      kDashes,
      " GROUP     DIMENSION             PHI",
      kBlank,
      "     1             1         .202733",
      kEmpty,
      kDashes,
      " GROUP   DIMENSION   ROW     ROW SCORE(MU)     ADJUSTED ROW SCORE",
      kBlank,
      kBlank,
      "     1           1     1          -.707107               -.318381",
      "     1           1     2           .707107                .318381",
      kEmpty,
      kDashes,
      " GROUP   DIMENSION   COL     COL SCORE(NU)     ADJUSTED COL SCORE",
      kBlank,
      kBlank,
      "     1           1     1           .707107                .318381",
      "     1           1     2          -.707107               -.318381",
      kEmpty,
      kEquals,
  };
  expectLines(written(s, &warnings), expected);
  EXPECT_EQ(warnings, 0);
}

TEST(SectionsReport, IndependenceModelHasNoAssociationLists) {
  AssociationState s = pinnedExample();
  // PHI, MU and NU keep their values in the state; the dimension count alone must keep their lists
  // off the page.
  s.Dims.DimensionCount = 0;
  s.AssociationOptions[5] = s.AssociationOptions[6] = s.AssociationOptions[9] = 1;
  const Lines all = written(s);
  // The count is asserted because the indexes below would otherwise read past the end. Twenty
  // records are the heading, constant, row and column lists plus the closing rule, which follows
  // the column list directly.
  ASSERT_EQ(all.size(), 20u);
  EXPECT_EQ(all[17], "     1       2            .245207");
  EXPECT_EQ(all[18], kEmpty);
  EXPECT_EQ(all[19], kEquals);
}

// Three rows, two columns, two dimensions with PHI 4 and 1:
//   rows (1,-1), (0,0), (1,-1) with row weights 0.5, 1, 0.5;
//   columns (1,0), (0.5,0.5) with unit weights.
// Row 2 is 0 on both axes (no inertia), rows 1 and 3 are identical.
AssociationState twoDimensionState() {
  AssociationState s;
  s.Dims = {3, 2, 1, 2};
  // The taus are free values and do not come from a table of counts; they are only printed, so
  // they need not agree with the scores.
  s.ConstantTau(1) = 1.5;
  s.RowTau(1, 1) = 0.1;
  s.RowTau(2, 1) = -0.2;
  s.RowTau(3, 1) = 0.1;
  s.ColTau(1, 1) = 0.25;
  s.ColTau(2, 1) = -0.25;
  // PHI is indexed by dimension and then group, MU and NU by row or column, then dimension, then
  // group. The values 4 and 1 have whole square roots, which keeps the adjusted scores easy to
  // check.
  s.PHI(1, 1) = 4.0;
  s.PHI(2, 1) = 1.0;
  // Row 2 is skipped, so its scores stay 0 and its weight stays 1. The pair and contribution
  // blocks rely on this row for their asterisks.
  for (int i : {1, 3}) {
    s.MU(i, 1, 1) = 1.0;
    s.MU(i, 2, 1) = -1.0;
    s.RowWeights(i, 1) = 0.5;
  }
  // NU(1, 2, 1) is not set and stays 0, which puts column 1 wholly on dimension 1.
  s.NU(1, 1, 1) = 1.0;
  s.NU(2, 1, 1) = 0.5;
  s.NU(2, 2, 1) = 0.5;
  // The flags are indexed by option number: 5 writes the pair statistics, 6 the point
  // contributions and 9 the grids.
  s.AssociationOptions[5] = s.AssociationOptions[6] = s.AssociationOptions[9] = 1;
  return s;
}

// In the score lists one blank record opens a group and another opens each dimension, so two stand
// before dimension 1 and one before dimension 2. Adjusted scores are doubled on dimension 1, where
// sqrt(4) = 2, and unchanged on dimension 2, where sqrt(1) = 1. The row weights do not enter: row
// 1 has weight 0.5 and still shows 2.000000.
Lines twoDimensionParameterPage() {
  return {
      "1ESTIMATED MODEL PARAMETERS",
      kEmpty,
      kEmpty,
      " GROUP          CONSTANT TAU",
      kEmpty,
      "     1              1.500000",
      kEmpty,
      kDashes,
      " GROUP     ROW          ROW TAU-S",
      kBlank,
      "     1       1            .100000",
      "     1       2           -.200000",
      "     1       3            .100000",
      kEmpty,
      kDashes,
      " GROUP     COL          COL TAU-S",
      kBlank,
      "     1       1            .250000",
      "     1       2           -.250000",
      kEmpty,
      kDashes,
      " GROUP     DIMENSION             PHI",
      kBlank,
      "     1             1        4.000000",
      "     1             2        1.000000",
      kEmpty,
      kDashes,
      " GROUP   DIMENSION   ROW     ROW SCORE(MU)     ADJUSTED ROW SCORE",
      kBlank,
      kBlank,
      "     1           1     1          1.000000               2.000000",
      "     1           1     2           .000000                .000000",
      "     1           1     3          1.000000               2.000000",
      kBlank,
      "     1           2     1         -1.000000              -1.000000",
      "     1           2     2           .000000                .000000",
      "     1           2     3         -1.000000              -1.000000",
      kEmpty,
      kDashes,
      " GROUP   DIMENSION   COL     COL SCORE(NU)     ADJUSTED COL SCORE",
      kBlank,
      kBlank,
      "     1           1     1          1.000000               2.000000",
      "     1           1     2           .500000               1.000000",
      kBlank,
      "     1           2     1           .000000                .000000",
      "     1           2     2           .500000                .500000",
      kEmpty,
      kEquals,
  };
}

// A grid whose first two rows are given; rows 3 to 10 are zeros.
Lines grid(const std::string& title, const std::string& row1, const std::string& row2) {
  // These eight cells fill columns 3 to 10. The grid has ten rows and ten columns whatever the
  // number of dimensions, and those not in use show zeros.
  const std::string zeros = "| .0000| .0000| .0000| .0000| .0000| .0000| .0000| .0000|";
  Lines g = {title, kEmpty,
             " DIM |   1  |   2  |   3  |   4  |   5  |   6  |   7  |   8  |   9  |  10  |"};
  g.push_back(kGridDashes);
  g.push_back("   1 " + row1 + zeros);
  g.push_back(kGridDashes);
  g.push_back("   2 " + row2 + zeros);
  for (int m = 3; m <= 10; ++m) {
    g.push_back(kGridDashes);
    // The row number takes four positions, so 10 gets one blank less than 3 to 9 and the cell
    // borders stay in line.
    g.push_back((m < 10 ? "   " : "  ") + std::to_string(m) + " | .0000| .0000" + zeros);
  }
  append(g, {kGridDashes, kEmpty, kEmpty});
  return g;
}

// Row grid: G(1,1) = 0.5 + 0.5, G(1,2) = -(0.5 + 0.5) = -1 (too wide for
// F6.4), G(2,2) = 1.  Column grid: G(1,1) = 1 + 0.25, G(1,2) = 0 + 0.25,
// G(2,2) = 0 + 0.25.
Lines twoDimensionGrids() {
  Lines g = {kEmpty, kEmpty, kEmpty};
  // The sums use the unadjusted scores and the row weights; row 2 adds nothing because its scores
  // are 0. The value -1.0000 needs seven characters and the cell has six, so both mirrored cells
  // show asterisks.
  append(g, grid(" CROSS-DIMENSION CORRELATIONS FOR GROUP  1 ROW SCORES(MU-S)", "|1.0000|******",
                 "|******|1.0000"));
  // The sums are not scaled to 1, so a diagonal cell can exceed it, as 1.2500 does here.
  append(g, grid(" CROSS-DIMENSION CORRELATIONS FOR GROUP  1 COL SCORES(NU-S)", "|1.2500| .2500",
                 "| .2500| .2500"));
  append(g, {kEmpty, kDashes});
  return g;
}

// Pairs with weights 4 and 1.  Row 1 with column 1: Sxy 4, Sxx 5, Syy 4,
// Sdd 1: CORR 4/sqrt 20, b1 1, e1 1, s1 1/2, t1 2, b2 0.8, e2 0.8, s2 0.4,
// t2 2.  Row 1 with column 2: Sxy 1.5, Sxx 5, Syy 1.25, Sdd 3.25: CORR 0.6,
// b1 1.2, e1 3.2, s1 1.6, t1 0.75, b2 0.3, e2 0.8, s2 0.4, t2 0.75.  Row 2
// is 0: no correlation, no regression on it, the other slope 0 with s 0 and
// no t.  Rows 1 and 3 are identical: CORR 1, DIST 0, slopes 1, s 0, no t.
// Columns: Sxy 2, Sxx 4, Syy 1.25, Sdd 1.25: CORR 2/sqrt 5, b1 1.6, e1 0.8,
// s1 0.8, t1 2, b2 0.5, e2 0.25, s2 0.25, t2 2.
Lines twoDimensionPairs() {
  // B-COL is the slope Sxy/Syy, the regression of the row point on the column point, and B-ROW is
  // Sxy/Sxx, the reverse.
  const std::string rowColHeading =
      " ROW  COL    CORR     DIST    B-COL  STDERR  T-VALUE    B-ROW  STDERR  T-VALUE";
  // DIST is the square root of Sdd, so row 1 and column 2 give sqrt(3.25) = 1.8028. Asterisks mark
  // a value that does not exist, and they change sides with the zero point: in pair (1, 2) of the
  // rows the second point is 0 and B-ROW1 has no value, while in pair (2, 3) the first is 0 and
  // B-ROW2 has none. Pairs within one set are listed once, with the lower number first.
  return {
      kEmpty,
      "1CORRELATIONS, DISTANCES, AND REGRESSION COEFFICIENTS FOR GROUP =   1",
      kEmpty,
      kEmpty,
      rowColHeading,
      kEmpty,
      "   1    1   .8944   1.0000   1.0000   .5000   2.0000    .8000   .4000   2.0000",
      "   1    2   .6000   1.8028   1.2000  1.6000    .7500    .3000   .4000    .7500",
      "   2    1 *******   2.0000    .0000   .0000 ******** ******** ******* ********",
      "   2    2 *******   1.1180    .0000   .0000 ******** ******** ******* ********",
      "   3    1   .8944   1.0000   1.0000   .5000   2.0000    .8000   .4000   2.0000",
      "   3    2   .6000   1.8028   1.2000  1.6000    .7500    .3000   .4000    .7500",
      "1",
      kEmpty,
      " ROW  ROW    CORR     DIST   B-ROW1  STDERR  T-VALUE   B-ROW2  STDERR  T-VALUE",
      kEmpty,
      "   1    2 *******   2.2361 ******** ******* ********    .0000   .0000 ********",
      "   1    3  1.0000    .0000   1.0000   .0000 ********   1.0000   .0000 ********",
      "   2    3 *******   2.2361    .0000   .0000 ******** ******** ******* ********",
      "1",
      kEmpty,
      " COL  COL    CORR     DIST   B-COL1  STDERR  T-VALUE   B-COL2  STDERR  T-VALUE",
      kEmpty,
      "   1    2   .8944   1.1180   1.6000   .8000   2.0000    .5000   .2500   2.0000",
      kEmpty,
      kEquals,
  };
}

// Row 1: Q = 4 + 1 = 5, c = 2/sqrt 5 and -1/sqrt 5, shares 0.8 and 0.2;
// row 2 has no inertia.  Column 1: Q = 4, c = 1 and 0; column 2: Q = 1.25,
// c = 1/sqrt 1.25 and 0.5/sqrt 1.25.
Lines twoDimensionContributions() {
  // Ten asterisks take the width of 1.00000000, so the columns stay in line when a point has no
  // inertia.
  const std::string stars = "           **********            **********";
  // Each contribution is the square of its correlation, and the correlation keeps the sign of the
  // score: row 1 on dimension 2 has -.44721360 and .20000000. For a point with inertia the
  // contributions sum to 1.
  return {
      kEmpty,
      "1CONTRIBUTION OF DIMENSIONS TO POINT INERTIA FOR GROUP =   1",
      kEmpty,
      kEmpty,
      " DIM     ROW POINT          CORRELATION          CONTRIBUTION",
      kEmpty,
      "   1             1            .89442719             .80000000",
      "   2             1           -.44721360             .20000000",
      "   1             2" + stars,
      "   2             2" + stars,
      "   1             3            .89442719             .80000000",
      "   2             3           -.44721360             .20000000",
      "1",
      kEmpty,
      " DIM     COL POINT          CORRELATION          CONTRIBUTION",
      kEmpty,
      "   1             1           1.00000000            1.00000000",
      "   2             1            .00000000             .00000000",
      "   1             2            .89442719             .80000000",
      "   2             2            .44721360             .20000000",
      kEmpty,
      kEquals,
  };
}

TEST(SectionsReport, TwoDimensionsWithEveryOption) {
  // The blocks are appended in the order in which the sections must be written, so a changed
  // section order fails here even when each section is right by itself.
  Lines expected = twoDimensionParameterPage();
  append(expected, twoDimensionGrids());
  append(expected, twoDimensionPairs());
  append(expected, twoDimensionContributions());
  std::int32_t warnings = -1;
  expectLines(written(twoDimensionState(), &warnings), expected);
  EXPECT_EQ(warnings, 0);
}

TEST(SectionsReport, EachOptionAlone) {
  // The section is kept as a function pointer; option 0 with a null pointer stands for the run
  // without options, where the parameter page is the whole output.
  struct Case {
    int option;
    Lines (*section)();
  };
  for (const Case& c : {Case{9, twoDimensionGrids}, Case{5, twoDimensionPairs},
                        Case{6, twoDimensionContributions}, Case{0, nullptr}}) {
    SCOPED_TRACE(c.option);
    AssociationState s = twoDimensionState();
    // The shared state comes with options 5, 6 and 9 switched on, so the flags are cleared before
    // a single one is set.
    s.AssociationOptions = {};
    if (c.option != 0) s.AssociationOptions[c.option] = 1;
    Lines expected = twoDimensionParameterPage();
    if (c.section) append(expected, c.section());
    expectLines(written(s), expected);
  }
}

// Two groups; group 2 has the state of the two-dimension case with its PHI
// of dimension 1 negative.  Its dimension-1 adjusted scores are asterisks,
// one warning follows the closing rule, and the pair statistics and point
// contributions hold group 1 alone.
TEST(SectionsReport, NegativeAssociationParameter) {
  AssociationState s = twoDimensionState();
  // With option 9 off, no grids stand among the expected records.
  s.AssociationOptions[9] = 0;
  s.Dims.GroupCount = 2;
  s.ConstantTau(2) = -0.5;
  // Scores, taus and weights are copied from group 1, so whatever differs in the scores section
  // for group 2 comes from its PHI.
  for (int i = 1; i <= 3; ++i) {
    s.RowTau(i, 2) = s.RowTau(i, 1);
    s.RowWeights(i, 2) = s.RowWeights(i, 1);
    for (int m = 1; m <= 2; ++m) s.MU(i, m, 2) = s.MU(i, m, 1);
  }
  for (int j = 1; j <= 2; ++j) {
    s.ColTau(j, 2) = s.ColTau(j, 1);
    for (int m = 1; m <= 2; ++m) s.NU(j, m, 2) = s.NU(j, m, 1);
  }
  // This is dimension 1 of group 2. The adjusted score needs the square root of PHI, which has no
  // real value for -0.25; dimension 2 stays positive, so its adjusted scores are still printed.
  s.PHI(1, 2) = -0.25;
  s.PHI(2, 2) = 1.0;

  const std::string stars = "           ************";  // 11X, then F12.6 in asterisks
  // The asterisks replace the whole adjusted column of the negative dimension, even for row 2,
  // whose score is 0. The PHI list and the plain scores still show their numbers.
  Lines expected = {
      "1ESTIMATED MODEL PARAMETERS",
      kEmpty,
      kEmpty,
      " GROUP          CONSTANT TAU",
      kEmpty,
      "     1              1.500000",
      "     2              -.500000",
      kEmpty,
      kDashes,
      " GROUP     ROW          ROW TAU-S",
      kBlank,
      "     1       1            .100000",
      "     1       2           -.200000",
      "     1       3            .100000",
      kBlank,
      "     2       1            .100000",
      "     2       2           -.200000",
      "     2       3            .100000",
      kEmpty,
      kDashes,
      " GROUP     COL          COL TAU-S",
      kBlank,
      "     1       1            .250000",
      "     1       2           -.250000",
      kBlank,
      "     2       1            .250000",
      "     2       2           -.250000",
      kEmpty,
      kDashes,
      " GROUP     DIMENSION             PHI",
      kBlank,
      "     1             1        4.000000",
      "     1             2        1.000000",
      kBlank,
      "     2             1        -.250000",
      "     2             2        1.000000",
      kEmpty,
      kDashes,
      " GROUP   DIMENSION   ROW     ROW SCORE(MU)     ADJUSTED ROW SCORE",
      kBlank,
      kBlank,
      "     1           1     1          1.000000               2.000000",
      "     1           1     2           .000000                .000000",
      "     1           1     3          1.000000               2.000000",
      kBlank,
      "     1           2     1         -1.000000              -1.000000",
      "     1           2     2           .000000                .000000",
      "     1           2     3         -1.000000              -1.000000",
      kBlank,
      kBlank,
      "     2           1     1          1.000000" + stars,
      "     2           1     2           .000000" + stars,
      "     2           1     3          1.000000" + stars,
      kBlank,
      "     2           2     1         -1.000000              -1.000000",
      "     2           2     2           .000000                .000000",
      "     2           2     3         -1.000000              -1.000000",
      kEmpty,
      kDashes,
      " GROUP   DIMENSION   COL     COL SCORE(NU)     ADJUSTED COL SCORE",
      kBlank,
      kBlank,
      "     1           1     1          1.000000               2.000000",
      "     1           1     2           .500000               1.000000",
      kBlank,
      "     1           2     1           .000000                .000000",
      "     1           2     2           .500000                .500000",
      kBlank,
      kBlank,
      "     2           1     1          1.000000" + stars,
      "     2           1     2           .500000" + stars,
      kBlank,
      "     2           2     1           .000000                .000000",
      "     2           2     2           .500000                .500000",
      kEmpty,
      kEquals,
      " ++WARNING",
      "   NEGATIVE ASSOCIATION PARAMETER FOR GROUP          2 DIMENSION          1.",
      "   ADJUSTED SCORES SHOWN AS ASTERISKS; GROUP LEFT OUT OF OPTIONS 5 AND 6.",
      " ++WARNING",
  };
  // These blocks are the ones for a single group, so any record written for group 2 would make the
  // comparison fail.
  append(expected, twoDimensionPairs());
  append(expected, twoDimensionContributions());
  std::int32_t warnings = -1;
  expectLines(written(s, &warnings), expected);
  // A warning is framed by two ++WARNING records but counts once.
  EXPECT_EQ(warnings, 1);
}

// Negative parameters on several groups and dimensions: one warning each,
// in group order and then dimension order; with every group left out,
// the pair statistics and point contributions write nothing.
TEST(SectionsReport, NegativeParametersInEveryGroup) {
  AssociationState s = twoDimensionState();
  s.Dims.GroupCount = 2;
  // Three of the four parameters are negative, and each group has at least one. Group 2 is
  // therefore left out as well, although its dimension 1 is positive.
  s.PHI(1, 1) = -1.0;
  s.PHI(2, 1) = -2.0;
  s.PHI(1, 2) = 1.0;
  s.PHI(2, 2) = -0.5;
  s.AssociationOptions[9] = 0;
  std::int32_t warnings = -1;
  const Lines all = written(s, &warnings);
  EXPECT_EQ(warnings, 3);
  // The tail starts with the closing rule, so it also shows that no record stands between the rule
  // and the first warning. Options 5 and 6 are still on, and ending at the last warning shows that
  // they wrote nothing.
  const Lines tail = {
      kEquals,
      " ++WARNING",
      "   NEGATIVE ASSOCIATION PARAMETER FOR GROUP          1 DIMENSION          1.",
      "   ADJUSTED SCORES SHOWN AS ASTERISKS; GROUP LEFT OUT OF OPTIONS 5 AND 6.",
      " ++WARNING",
      " ++WARNING",
      "   NEGATIVE ASSOCIATION PARAMETER FOR GROUP          1 DIMENSION          2.",
      "   ADJUSTED SCORES SHOWN AS ASTERISKS; GROUP LEFT OUT OF OPTIONS 5 AND 6.",
      " ++WARNING",
      " ++WARNING",
      "   NEGATIVE ASSOCIATION PARAMETER FOR GROUP          2 DIMENSION          2.",
      "   ADJUSTED SCORES SHOWN AS ASTERISKS; GROUP LEFT OUT OF OPTIONS 5 AND 6.",
      " ++WARNING",
  };
  // Without this check a short output would put the start of the range before the first record.
  ASSERT_GE(all.size(), tail.size());
  expectLines(Lines(all.end() - static_cast<std::ptrdiff_t>(tail.size()), all.end()), tail);
}

}  // namespace
}  // namespace association
