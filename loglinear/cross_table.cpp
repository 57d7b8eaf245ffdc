/*
 * Prints up to three equally shaped tables as two-way panels, repeated for each combination of the
 * remaining control variables' levels. A printer object first fixes the widths, then picks the row
 * and column variables and their strides, and from these derives how many panels share a page. It
 * then walks the control levels, splits each subtable into panels by column, and passes rows to
 * writeTableRow. The two sides communicate through PanelState, whose layout code, row start and
 * column totals must be set before the first row of a panel is written.
 */
#include "loglinear/cross_table.h"

#include <algorithm>

#include "loglinear/margin_matrix.h"
#include "loglinear/table_row.h"

namespace loglinear {
namespace {

constexpr std::int32_t kPageLength = 60;

static const frame::Layout kPageBreak{"('1')"};
static const frame::Layout kControlHeadings{"(/25(/2X,I3,2A1,' LEVEL OF VAR',2X,A1,':'/))"};
static const frame::Layout kColumnHeading{
    "(15X,'LEVELS OF VAR',2X,A1/' VAR',2X,A1,2X,12(5X,I3,2X))"};
static const frame::Layout kRowSeparator{"(8X,12(A1,9X))"};
static const frame::Layout kRule{"(7X,125A1)"};
static const frame::Layout kEndOfPanel{"(8X,12(A1,9X))"};

constexpr std::string_view kLetters = "ABCDEFGHIJKLMNOPQRSTUVWXYZ[\\]^_`abcdefghijklmnopqrstuvwxyz";

// The length matches the 125A1 of kRule. The longest rule requested is 123 dashes, for 11 level
// columns with totals.
struct Dashes {
  std::array<std::string_view, 125> items;
  Dashes() { items.fill("-"); }
};
static const Dashes kDashes;

// The variables in print order (1 the row variable, 2 the column variable,
// then the control variables): current level, variable number, stride.
struct PrintOrder {
  std::array<std::int32_t, kMaxVariables + 1> level{};
  std::array<std::int32_t, kMaxVariables + 1> variable{};
  std::array<std::int32_t, kMaxVariables + 1> stride{};
};

// The table's shape with the level counts the request shows.
TableShape shapeOf(const LogLinearState& state, const CrossTableRequest& request) {
  // Strides are later built from these counts, so shownLevels must describe how the tables are
  // actually stored, not just which levels to display. It is indexed by variable number from 1.
  TableShape shape = TableShape::of(state);
  if (!request.shownLevels.empty()) {
    for (std::int32_t v = 1; v <= shape.variableCount; ++v)
      shape.levels[v] = request.shownLevels[v];
  }
  return shape;
}

class CrossTablePrinter {
 public:
  CrossTablePrinter(const LogLinearState& state, frame::Report& report,
                    const CrossTableRequest& request)
      : state_(state), report_(report), request_(request), shape_(shapeOf(state, request)) {}

  void run();

 private:
  // Takes a print order, not a variable number or table position: 1 is the row variable, 2 the
  // column variable.
  std::int32_t levelsOf(std::int32_t order) const { return shape_.levels[print_.variable[order]]; }
  std::int32_t collectVariables(
      std::array<std::int32_t, kMaxVariables + 1>& positionVariable) const;
  std::int32_t setPanelWidths();
  void setPrintOrder(const std::array<std::int32_t, kMaxVariables + 1>& positionVariable,
                     std::int32_t capacity);
  std::int32_t linesPerPanel() const;
  void writeSubTable();
  void writePanel(std::int32_t base);
  void writeControlHeadings();
  void startRows(std::int32_t n);
  bool advanceSubTable();

  const LogLinearState& state_;
  frame::Report& report_;
  const CrossTableRequest& request_;
  const TableShape shape_;
  PanelState panel_;
  PrintOrder print_;
  std::int32_t decimals_ = 2;
  std::int32_t headingsPerWrite_ = 0;
  std::int32_t panelsPerPage_ = 0;
  std::int32_t panelsOnPage_ = 0;
  bool firstPanel_ = true;
  bool firstOfSubTable_ = true;
  std::int32_t rows_ = 0;  // the row variable's level count
};

// The steps depend on each other: the variable count comes first, the widths set AnyTotals and the
// capacity for choosing axes, and the print order sets rows_, which linesPerPanel needs. With
// fewer than two variables nothing is printed.
void CrossTablePrinter::run() {
  std::array<std::int32_t, kMaxVariables + 1> positionVariable{};
  panel_.TableVariableCount = collectVariables(positionVariable);
  if (panel_.TableVariableCount < 2) return;
  const std::int32_t capacity = setPanelWidths();
  setPrintOrder(positionVariable, capacity);
  // Two lines of the page are held back. One table with 5 rows, two variables and totals takes 0 +
  // 5 + 4 = 9 lines, so 58 / 9 gives 6 panels. A panel longer than 58 lines gives 0, and then
  // every panel after the first starts a new page.
  panelsPerPage_ = (kPageLength - 2) / linesPerPanel();
  firstPanel_ = true;
  panelsOnPage_ = 0;
  do {
    writeSubTable();
  } while (advanceSubTable());
}

// The variable at each table position (from 1): all variables of a full
// table, the request's list up to its first entry that is not positive
// for a subset.  Returns the number of positions.
std::int32_t CrossTablePrinter::collectVariables(
    std::array<std::int32_t, kMaxVariables + 1>& positionVariable) const {
  const std::int32_t v = state_.VariableCount;
  if (!request_.subset) {
    for (std::int32_t i = 1; i <= v; ++i) positionVariable[i] = i;
    return v;
  }
  std::int32_t t = 0;
  // The list may end without a closing zero, since its size and the variable count also stop the
  // scan.
  while (t < v && t < static_cast<std::int32_t>(request_.variableList.size()) &&
         request_.variableList[t] > 0) {
    positionVariable[t + 1] = request_.variableList[t];
    ++t;
  }
  return t;
}

// The panel's width from the line width: control headings per record and
// level columns per panel, and the decimals; returns the level columns a
// panel can hold beside a row total column.
std::int32_t CrossTablePrinter::setPanelWidths() {
  panel_.AnyTotals = request_.totals[0] || request_.totals[1] || request_.totals[2];
  // The caps of 5 and 12 match the fixed arrays for headings and columns. A line width of 80 gives
  // 81 / 24 = 3 headings and 71 / 10 = 7 columns, of which 6 remain for levels when totals are
  // wanted. Widths of 23 or more keep both values at least 1, which the loops stepping by them
  // rely on.
  headingsPerWrite_ = std::min((state_.LineWidth + 1) / 24, 5);
  panel_.ColumnsPerPanel = std::min((state_.LineWidth - 9) / 10, 12);
  // Three decimals are granted only when no table has totals.
  decimals_ = panel_.AnyTotals || request_.decimals != 3 ? 2 : 3;
  return panel_.AnyTotals ? panel_.ColumnsPerPanel - 1 : panel_.ColumnsPerPanel;
}

// The row and column variables, then the control variables in position
// order, each with its stride in the table.
void CrossTablePrinter::setPrintOrder(
    const std::array<std::int32_t, kMaxVariables + 1>& positionVariable, std::int32_t capacity) {
  const std::int32_t t = panel_.TableVariableCount;
  std::array<std::int32_t, kMaxVariables> levels{};
  for (std::int32_t i = 1; i <= t; ++i) levels[i - 1] = shape_.levels[positionVariable[i]];
  const PanelAxes axes = choosePanelAxes(
      std::span<const std::int32_t>(levels.data(), static_cast<std::size_t>(t)), capacity,
      !request_.subset, state_.PreferredRowVariable, state_.PreferredColumnVariable);

  // Maps a table position to its print order, so that the loop below can go through positions in
  // storage order while filling print_ in print order.
  std::array<std::int32_t, kMaxVariables + 1> orderOf{};
  orderOf[axes.row] = 1;
  orderOf[axes.column] = 2;
  std::int32_t nextOrder = 3;
  for (std::int32_t i = 1; i <= t; ++i) {
    if (i != axes.row && i != axes.column) orderOf[i] = nextOrder++;
  }
  // Strides follow table position, with position 1 varying fastest, whatever axes were chosen. For
  // levels 2, 3, 4 with row position 2 and column position 3, the strides are 2 for the row, 6 for
  // the column and 1 for the control variable.
  std::int32_t product = 1;
  for (std::int32_t i = 1; i <= t; ++i) {
    const std::int32_t k = orderOf[i];
    print_.variable[k] = positionVariable[i];
    print_.stride[k] = product;
    print_.level[k] = 1;
    product *= levels[i - 1];
  }
  panel_.PanelRowStride = print_.stride[1];
  panel_.PanelColumnStride = print_.stride[2];
  rows_ = levelsOf(1);
  panel_.PanelColumnLevels = levelsOf(2);
}

// The records a panel takes, by which the panels of a page are counted.
std::int32_t CrossTablePrinter::linesPerPanel() const {
  const std::int32_t tableCount = request_.tableCount;
  // Rounds the number of control variables up to groups of five: 5 of them (7 variables) give 9 /
  // 5 = 1, and 6 give 2.
  const std::int32_t headingLines = (panel_.TableVariableCount + 2) / 5;
  if (tableCount == 1) return headingLines + rows_ + (panel_.AnyTotals ? 4 : 2);
  if (!panel_.AnyTotals) return (tableCount + 1) * rows_ + headingLines + 2;
  // Each row takes one line per table plus a separator, and the totals count as one more such row.
  // Two tables with 4 rows and 3 variables take 3 * 5 + 1 + 2 = 18 lines.
  return (tableCount + 1) * (rows_ + 1) + headingLines + 2;
}

// The panels of the current control levels, ColumnsPerPanel level columns
// each; with totals, a last panel of the row totals alone when the level
// columns fill the panels exactly.
void CrossTablePrinter::writeSubTable() {
  // Element number, counted from 1, of the subtable's first row and column. A control variable at
  // level 3 with stride 2 moves it by 4.
  std::int32_t base = 1;
  for (std::int32_t k = 3; k <= panel_.TableVariableCount; ++k) {
    base += print_.stride[k] * (print_.level[k] - 1);
  }
  firstOfSubTable_ = true;
  for (panel_.PanelFirstColumn = 1;;) {
    panel_.PanelLastColumn =
        std::min(panel_.PanelFirstColumn + panel_.ColumnsPerPanel - 1, panel_.PanelColumnLevels);
    writePanel(base);
    firstOfSubTable_ = false;
    panel_.PanelFirstColumn += panel_.ColumnsPerPanel;
    if (panel_.PanelFirstColumn <= panel_.PanelColumnLevels) continue;
    // With 12 levels and 12 columns per panel the next first column is 13, so the extra panel is
    // written with no level columns. With 14 levels the second panel has only two, the next first
    // column is 25, and no extra panel follows.
    if (panel_.AnyTotals && panel_.PanelFirstColumn == panel_.PanelColumnLevels + 1) {
      panel_.PanelLastColumn = panel_.PanelColumnLevels;
      writePanel(base);
    }
    return;
  }
}

// The control variables advance like an odometer, print order 3 fastest.
bool CrossTablePrinter::advanceSubTable() {
  for (std::int32_t k = 3; k <= panel_.TableVariableCount; ++k) {
    // A level past its count goes back to 1 and carries into the next variable. With two variables
    // in the table there is nothing to advance, so run writes a single subtable.
    if (++print_.level[k] <= levelsOf(k)) return true;
    print_.level[k] = 1;
  }
  return false;
}

void CrossTablePrinter::writeControlHeadings() {
  const std::int32_t t = panel_.TableVariableCount;
  for (std::int32_t first = 3; first <= t; first += headingsPerWrite_) {
    const std::int32_t count = std::min(headingsPerWrite_, t - first + 1);
    // The items only view these letters, so the array has to live until the write at the end of
    // this pass.
    std::array<std::array<std::string_view, 3>, 5> letters{};
    std::array<frame::Item, 10> items{
        std::int32_t{0}, std::int32_t{0}, std::int32_t{0}, std::int32_t{0}, std::int32_t{0},
        std::int32_t{0}, std::int32_t{0}, std::int32_t{0}, std::int32_t{0}, std::int32_t{0}};
    for (std::int32_t h = 0; h < count; ++h) {
      const std::int32_t k = first + h;
      const std::string_view suffix = ordinalSuffix(print_.level[k]);
      letters[h] = {suffix.substr(0, 1), suffix.substr(1, 1), variableLetter(print_.variable[k])};
      items[2 * h] = frame::Item(print_.level[k]);
      items[2 * h + 1] = frame::Item(std::span<const std::string_view>(letters[h]));
    }
    // Each heading uses two items, the level and its three letters. Only the filled ones are
    // passed, so the zero placeholders of a short last group are not printed.
    report_.write(kControlHeadings,
                  std::span<const frame::Item>(items.data(), static_cast<std::size_t>(2 * count)));
  }
}

// PanelLayoutCode and the column totals at the start of a panel's rows.
void CrossTablePrinter::startRows(std::int32_t n) {
  // Without totals the code is 12 or 13, by decimals. With totals it is the number of level
  // columns in a partly filled panel, and 12 for a full or empty one. A code of 11 or less
  // therefore means level columns with room left beside them, which the row separator below tests.
  panel_.PanelLayoutCode = 10 + decimals_;
  if (panel_.AnyTotals) {
    panel_.PanelLayoutCode = n >= 1 && n < panel_.ColumnsPerPanel ? n : 12;
  }
  // Clearing here limits the column totals to the rows of one panel, so nothing carries over from
  // the panel before.
  for (std::int32_t t = 0; t < request_.tableCount; ++t) panel_.PanelColumnTotals[t].fill(0.0f);
}

void CrossTablePrinter::writePanel(std::int32_t base) {
  const std::int32_t n = std::max(panel_.PanelLastColumn - panel_.PanelFirstColumn + 1, 0);
  if (!firstPanel_ && panelsOnPage_ >= panelsPerPage_) {
    report_.write(kPageBreak);
    panelsOnPage_ = 0;
  }
  ++panelsOnPage_;
  firstPanel_ = false;
  // The panel counter is raised before this test, so a value of 1 marks the first panel on a page
  // and the control headings are repeated after a page break.
  if ((firstOfSubTable_ || panelsOnPage_ == 1) && panel_.TableVariableCount > 2)
    writeControlHeadings();

  std::array<std::int32_t, 12> columnLevels{};
  for (std::int32_t j = 0; j < n; ++j) columnLevels[j] = panel_.PanelFirstColumn + j;
  report_.write(kColumnHeading,
                {variableLetter(print_.variable[2]), variableLetter(print_.variable[1]),
                 std::span<const std::int32_t>(columnLevels.data(), static_cast<std::size_t>(n))});

  startRows(n);
  const std::int32_t tableCount = request_.tableCount;
  const std::int32_t stride = panel_.PanelColumnStride;
  for (std::int32_t q = 1; q <= rows_; ++q) {
    panel_.PanelRowLevel = q;
    // With base 2, row stride 2 and column stride 6, row 2 of a panel starting at column 1 begins
    // at element 4. Starting at column 13 adds 12 * 6.
    panel_.PanelRowStart =
        base + (q - 1) * panel_.PanelRowStride + (panel_.PanelFirstColumn - 1) * stride;
    writeTableRow(panel_, report_, request_.tables[0], stride, 1, request_.totals[0], true);
    if (tableCount >= 2)
      writeTableRow(panel_, report_, request_.tables[1], stride, 2, request_.totals[1], false);
    if (tableCount == 3)
      writeTableRow(panel_, report_, request_.tables[2], stride, 3, request_.totals[2], false);
    if (tableCount > 1 && q < rows_) {
      if (panel_.PanelLayoutCode <= 11) {
        std::array<std::string_view, 13> marks{};
        std::fill_n(marks.begin(), n, " ");
        // The bar follows the n blank level columns. Here n is at most 11, so n + 1 marks fit both
        // the array and the 12 fields of the layout.
        marks[n] = "I";
        report_.write(kRowSeparator, {std::span<const std::string_view>(marks.data(), n + 1)});
      } else {
        report_.write(kRowSeparator);
      }
    }
  }

  if (panel_.AnyTotals) {
    std::int32_t dashes = 0;
    // Five level columns give 63 dashes and a full panel of 12 gives 120. A panel without level
    // columns keeps 0 but still writes the record.
    if (n >= 1 && n < panel_.ColumnsPerPanel) dashes = 10 * n + 13;
    if (n == panel_.ColumnsPerPanel) dashes = 10 * n;
    report_.write(kRule, {std::span<const std::string_view>(kDashes.items.data(), dashes)});
    // The totals line is read from its own array with stride 1, so the start left by the last
    // table row must be replaced.
    panel_.PanelRowStart = 1;
    for (std::int32_t t = 1; t <= tableCount; ++t) {
      if (!request_.totals[t - 1]) continue;
      const auto& totals = panel_.PanelColumnTotals[t - 1];
      // The line reads a copy: writing it adds to the same totals.
      const std::array<float, 12> line = totals;
      writeTableRow(panel_, report_, line, 1, t, true, false, RowKind::ColumnTotalsLine);
    }
  }
  report_.write(kEndOfPanel);
}

}  // namespace

// Valid for v from 1 to 58, the length of kLetters.
std::string_view variableLetter(std::int32_t v) {
  return kLetters.substr(static_cast<std::size_t>(v - 1), 1);
}

std::string_view ordinalSuffix(std::int32_t level) {
  // Catches 10 to 19 before the last digit is looked at, so 12 gives TH while 22 gives ND.
  if (level / 10 == 1) return "TH";
  switch (level % 10) {
    case 1:
      return "ST";
    case 2:
      return "ND";
    case 3:
      return "RD";
    default:
      return "TH";
  }
}

PanelAxes choosePanelAxes(std::span<const std::int32_t> levels, std::int32_t capacity,
                          bool usePreferences, std::int32_t preferredRow,
                          std::int32_t preferredColumn) {
  const std::int32_t t = static_cast<std::int32_t>(levels.size());
  // Position 0 stands for no position and counts as zero levels, so the first real position with
  // any levels beats it.
  auto level = [&](std::int32_t position) { return position == 0 ? 0 : levels[position - 1]; };
  if (usePreferences && preferredRow >= 1 && preferredRow <= t && preferredColumn >= 1 &&
      preferredColumn <= t && preferredRow != preferredColumn) {
    PanelAxes axes{preferredRow, preferredColumn};
    const std::int32_t lr = level(axes.row);
    const std::int32_t lc = level(axes.column);
    // The longer variable goes across the page if it fits, or if the preferred column is too wide
    // as well. With capacity 11, row 8 and column 3 are swapped, while row 15 and column 3 stay.
    if (lr > lc && (lr <= capacity || lc > capacity)) std::swap(axes.row, axes.column);
    return axes;
  }
  // The position with the most levels of those that fit a panel, and the
  // positions with the most and the next most levels (0: none yet).
  std::int32_t fitting = 0;
  std::int32_t most = 0;
  std::int32_t next = 0;
  for (std::int32_t i = 1; i <= t; ++i) {
    // The strict comparisons leave ties with the lower position.
    if (level(i) <= capacity && (fitting == 0 || level(i) > level(fitting))) fitting = i;
    if (level(i) > level(most)) {
      next = most;
      most = i;
    } else if (level(i) > level(next)) {
      next = i;
    }
  }
  // If nothing fits, the longest variable is split across panels. If the longest fits, it becomes
  // the column and the next longest the row. Otherwise the longest goes down the page: levels 5,
  // 20, 8 with capacity 11 give row 2 and column 3.
  if (fitting == 0) return {next, most};
  if (fitting == most) return {next, fitting};
  return {most, fitting};
}

void printCrossTable(const LogLinearState& state, frame::Report& report,
                     const CrossTableRequest& request) {
  // A new printer for each call restarts the page count, so the first panel follows the caller's
  // heading without a page break.
  CrossTablePrinter(state, report, request).run();
}

}  // namespace loglinear
