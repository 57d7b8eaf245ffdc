// writeTableRow: one row of one table in the current panel of the
// cross-table printer.
#pragma once

#include <cstdint>
#include <span>

#include "frame/messages.h"
#include "loglinear/cross_table.h"

namespace loglinear {

enum class RowKind {
  TableRow,          // a row of a table: its values from PanelRowStart by Stride
  ColumnTotalsLine,  // the panel's column totals of a table, then their sum
};

// Writes the row with the layout that PanelLayoutCode selects (Labelled:
// with the row level) and adds its values to column `tableIndex` (1-based)
// of PanelColumnTotals.
void writeTableRow(PanelState& panel, frame::Report& report, std::span<const float> table,
                   std::int32_t stride, std::int32_t tableIndex, bool withTotal, bool labelled,
                   RowKind kind = RowKind::TableRow);

}  // namespace loglinear
