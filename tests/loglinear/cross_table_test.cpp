#include "loglinear/cross_table.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "test_table.h"

namespace loglinear {
namespace {

struct AxesCase {
  std::vector<std::int32_t> levels;
  std::int32_t capacity;
  bool usePreferences;
  std::int32_t preferredRow, preferredColumn;
  std::int32_t row, column;
};

TEST(ChoosePanelAxes, RowAndColumnVariables) {
  const AxesCase cases[] = {
      // automatic: the column variable has the most levels of those that fit
      {{3, 5, 5, 8}, 7, false, 0, 0, 4, 2},
      {{3, 5, 5, 8}, 6, false, 0, 0, 4, 2},
      {{2, 2}, 6, false, 0, 0, 2, 1},
      {{2, 3, 4}, 7, false, 0, 0, 2, 3},
      {{4, 3, 2}, 7, false, 0, 0, 2, 1},
      {{9, 10, 8}, 7, false, 0, 0, 1, 2},  // nothing fits: the two largest
      {{12, 9, 10}, 7, false, 0, 0, 3, 1},
      {{7, 8}, 6, false, 0, 0, 1, 2},  // none fits: the larger for the columns
      // preferences: kept unless the row variable has more levels and fits,
      // or the column variable does not fit either
      {{3, 4}, 7, true, 2, 1, 1, 2},
      {{3, 2, 9}, 7, true, 3, 1, 3, 1},
      {{3, 2, 9}, 7, true, 1, 2, 2, 1},
      {{3, 2}, 7, true, 2, 1, 2, 1},
      {{9, 12}, 7, true, 2, 1, 1, 2},
      // invalid preferences fall back to the automatic choice
      {{3, 4}, 7, true, 3, 1, 1, 2},
      {{3, 4}, 7, true, 2, 0, 1, 2},
      {{3, 4}, 7, true, 2, 2, 1, 2},
      {{3, 4}, 7, false, 1, 2, 1, 2},
  };
  for (const AxesCase& c : cases) {
    const PanelAxes axes =
        choosePanelAxes(c.levels, c.capacity, c.usePreferences, c.preferredRow, c.preferredColumn);
    EXPECT_EQ(axes.row, c.row) << "levels " << c.levels.size() << " prefs " << c.preferredRow;
    EXPECT_EQ(axes.column, c.column) << "levels " << c.levels.size() << " prefs " << c.preferredRow;
  }
}

TEST(OrdinalSuffix, Levels) {
  const std::pair<std::int32_t, const char*> cases[] = {
      {1, "ST"},  {2, "ND"},  {3, "RD"},  {4, "TH"},  {10, "TH"}, {11, "TH"},  {12, "TH"},
      {13, "TH"}, {19, "TH"}, {21, "ST"}, {22, "ND"}, {23, "RD"}, {111, "ST"}, {112, "ND"},
  };
  for (const auto& [level, suffix] : cases) EXPECT_EQ(ordinalSuffix(level), suffix) << level;
}

TEST(VariableLetter, CodeIsNumberPlus64) {
  EXPECT_EQ(variableLetter(1), "A");
  EXPECT_EQ(variableLetter(26), "Z");
  EXPECT_EQ(variableLetter(27), "[");
}

// A 2 x 14 table with totals, rows A and columns B by preference: panels of 7 and 7 level columns
// without a total column, then a totals panel with the row totals only.
TEST(PrintCrossTable, FourteenColumnsWithTotalsEndInATotalsPanel) {
  testing::TestTable t({2, 14});
  t.state.PreferredRowVariable = 1;
  t.state.PreferredColumnVariable = 2;
  std::vector<float> values(28);
  for (std::size_t i = 0; i < values.size(); ++i)
    values[i] = static_cast<float>(i % 2 == 0 ? 1 : 2);
  CrossTableRequest request;
  request.tables = {values, values, {}};
  request.tableCount = 1;
  request.totals = {true, false, false};
  printCrossTable(t.state, t.report, request);

  const auto& r = t.records.records;
  const std::vector<std::string> expected = {
      "               LEVELS OF VAR  B",
      " VAR  A         1         2         3         4         5         6         7",
      "    1        1.00      1.00      1.00      1.00      1.00      1.00      1.00",
      "    2        2.00      2.00      2.00      2.00      2.00      2.00      2.00",
      "       " + std::string(70, '-'),
      "             3.00      3.00      3.00      3.00      3.00      3.00      3.00",
      "",
      "               LEVELS OF VAR  B",
      " VAR  A         8         9        10        11        12        13        14",
      "    1        1.00      1.00      1.00      1.00      1.00      1.00      1.00",
      "    2        2.00      2.00      2.00      2.00      2.00      2.00      2.00",
      "       " + std::string(70, '-'),
      "             3.00      3.00      3.00      3.00      3.00      3.00      3.00",
      "",
      "               LEVELS OF VAR  B",
      " VAR  A",
      "    1       14.00",
      "    2       28.00",
      "",
      "            42.00",
      "",
  };
  EXPECT_EQ(r, expected);
}

// A three-way table with two control variables has headings for both, with
// a page break once the page holds its panels.
TEST(PrintCrossTable, ControlHeadingsAndPageBreaks) {
  testing::TestTable t({2, 2, 3, 2});
  std::vector<float> values(24, 1.0f);
  CrossTableRequest request;
  request.tables = {values, {}, {}};
  request.tableCount = 1;
  request.decimals = 3;
  printCrossTable(t.state, t.report, request);
  // Rows A, columns C; control variables B and D: 4 subtables of one panel.
  // Lines per panel (1 table, no totals): (4 + 2) / 5 + 2 + 2 = 5, so 11
  // panels a page: no page break.
  const auto& r = t.records.records;
  ASSERT_GE(r.size(), 9u);
  EXPECT_EQ(r[0], "");
  EXPECT_EQ(r[1], "");
  EXPECT_EQ(r[2], "    1ST LEVEL OF VAR  B:");
  EXPECT_EQ(r[3], "");
  EXPECT_EQ(r[4], "    1ST LEVEL OF VAR  D:");
  EXPECT_EQ(r[5], "");
  EXPECT_EQ(r[6], "");
  EXPECT_EQ(r[7], "               LEVELS OF VAR  C");
  EXPECT_EQ(r[8], " VAR  A         1         2         3");
  EXPECT_EQ(r[9], "    1       1.000     1.000     1.000");
  std::size_t headings = 0;
  for (const std::string& record : r) {
    if (record.find("LEVEL OF VAR") != std::string::npos) ++headings;
    EXPECT_NE(record, "1");
  }
  EXPECT_EQ(headings, 8u);
  EXPECT_EQ(std::count(r.begin(), r.end(), "    2ND LEVEL OF VAR  D:"), 2);
}

// Shown level counts below the table's own (as for contrast-coded
// variables): a 3 x 4 table printed as a compact 2 x 3 table, the level
// counts in the work array untouched.
TEST(PrintCrossTable, TheRequestsShownLevelsReplaceTheLevelCounts) {
  testing::TestTable t({3, 4});
  const std::vector<float> values = {1, 2, 3, 4, 5, 6};
  const std::vector<std::int32_t> list = {1, 2};
  const std::vector<std::int32_t> shown = {0, 2, 3};
  CrossTableRequest request;
  request.tables = {values, {}, {}};
  request.subset = true;
  request.variableList = list;
  request.decimals = 3;
  request.shownLevels = shown;
  printCrossTable(t.state, t.report, request);
  const std::vector<std::string> expected = {
      "               LEVELS OF VAR  B",
      " VAR  A         1         2         3",
      "    1       1.000     3.000     5.000",
      "    2       2.000     4.000     6.000",
      "",
  };
  EXPECT_EQ(t.records.records, expected);
  EXPECT_EQ(t.state.levelCount(1), 3);
  EXPECT_EQ(t.state.levelCount(2), 4);
}

TEST(PrintCrossTable, ATableOfOneVariablePrintsNothing) {
  testing::TestTable t({2, 3});
  std::vector<float> values(6, 1.0f);
  const std::vector<std::int32_t> list = {2, 0};
  CrossTableRequest request;
  request.tables = {values, {}, {}};
  request.subset = true;
  request.variableList = list;
  request.totals = {true, false, false};
  printCrossTable(t.state, t.report, request);
  EXPECT_TRUE(t.records.records.empty());
}

}  // namespace
}  // namespace loglinear

namespace loglinear {
namespace {

std::size_t countOf(const std::vector<std::string>& records, const std::string& text) {
  return static_cast<std::size_t>(std::count(records.begin(), records.end(), text));
}

TEST(PrintCrossTable, PageBreaksAfterTheEstimatedPanelsOfAPage) {
  struct Case {
    std::vector<std::int32_t> levels;
    std::size_t pageBreaks;
    std::size_t headings;
  };
  const Case cases[] = {
      // rows B (8), columns A (30): panels of 7, 7, 7, 7 and 2 levels; 29
      // lines a panel, so two panels a page
      {{30, 8}, 2, 0},
      // rows A (30), columns C (2), control B (8 levels): 96 lines a panel,
      // none fits a page, so each of the 8 subtables starts a page
      {{30, 8, 2}, 7, 8},
      // rows A (9), columns B (30), control C (8): five panels a subtable, 33
      // lines a panel, one panel a page: every panel repeats the heading
      {{9, 30, 8}, 39, 40},
  };
  for (const Case& c : cases) {
    testing::TestTable t(c.levels);
    std::vector<float> values(static_cast<std::size_t>(t.state.CellCount), 1.0f);
    CrossTableRequest request;
    request.tables = {values, values, {}};
    request.tableCount = 2;
    request.totals = {true, true, false};
    printCrossTable(t.state, t.report, request);
    EXPECT_EQ(countOf(t.records.records, "1"), c.pageBreaks) << c.levels.size();
    std::size_t headings = 0;
    for (const std::string& record : t.records.records) {
      if (record.find(" LEVEL OF VAR") != std::string::npos) ++headings;
    }
    EXPECT_EQ(headings, c.headings) << c.levels.size();
    EXPECT_NE(t.records.records.front(), "1");  // never a break before the first panel
  }
}

}  // namespace
}  // namespace loglinear
