#include "loglinear/table_row.h"

#include "frame/numeric.h"

namespace loglinear {
namespace {

// Codes 1 to 11: that many values, then the row total; 12 and 13: up to 12
// values with two or three decimals.
struct RowLayouts {
  frame::Layout labelled;
  frame::Layout unlabelled;
};

static const RowLayouts kRowLayouts[13] = {
    {frame::Layout{"(2X,I3,2X,F10.2,' I',F11.2)"}, frame::Layout{"(7X,F10.2,' I',F11.2)"}},
    {frame::Layout{"(2X,I3,2X,2F10.2,' I',F11.2)"}, frame::Layout{"(7X,2F10.2,' I',F11.2)"}},
    {frame::Layout{"(2X,I3,2X,3F10.2,' I',F11.2)"}, frame::Layout{"(7X,3F10.2,' I',F11.2)"}},
    {frame::Layout{"(2X,I3,2X,4F10.2,' I',F11.2)"}, frame::Layout{"(7X,4F10.2,' I',F11.2)"}},
    {frame::Layout{"(2X,I3,2X,5F10.2,' I',F11.2)"}, frame::Layout{"(7X,5F10.2,' I',F11.2)"}},
    {frame::Layout{"(2X,I3,2X,6F10.2,' I',F11.2)"}, frame::Layout{"(7X,6F10.2,' I',F11.2)"}},
    {frame::Layout{"(2X,I3,2X,7F10.2,' I',F11.2)"}, frame::Layout{"(7X,7F10.2,' I',F11.2)"}},
    {frame::Layout{"(2X,I3,2X,8F10.2,' I',F11.2)"}, frame::Layout{"(7X,8F10.2,' I',F11.2)"}},
    {frame::Layout{"(2X,I3,2X,9F10.2,' I',F11.2)"}, frame::Layout{"(7X,9F10.2,' I',F11.2)"}},
    {frame::Layout{"(2X,I3,2X,10F10.2,' I',F11.2)"}, frame::Layout{"(7X,10F10.2,' I',F11.2)"}},
    {frame::Layout{"(2X,I3,2X,11F10.2,' I',F11.2)"}, frame::Layout{"(7X,11F10.2,' I',F11.2)"}},
    {frame::Layout{"(2X,I3,2X,12F10.2)"}, frame::Layout{"(7X,12F10.2)"}},
    {frame::Layout{"(2X,I3,2X,12F10.3)"}, frame::Layout{"(7X,12F10.3)"}},
};

// The sum of a table row over every column level, not only the panel's.
float wholeRowTotal(const PanelState& panel, std::span<const float> table, std::int32_t stride) {
  const std::int32_t first = panel.PanelRowStart - stride * (panel.PanelFirstColumn - 1);
  frame::RoundedSum<float> total;
  for (std::int32_t j = 1; j <= panel.PanelColumnLevels; ++j)
    total += table[first + (j - 1) * stride - 1];
  return total.value;
}

}  // namespace

void writeTableRow(PanelState& panel, frame::Report& report, std::span<const float> table,
                   std::int32_t stride, std::int32_t tableIndex, bool withTotal, bool labelled,
                   RowKind kind) {
  std::int32_t n = 0;
  if (panel.PanelFirstColumn <= panel.PanelLastColumn) {
    n = panel.PanelLastColumn - panel.PanelFirstColumn + 1;
    for (std::int32_t j = 1; j <= n; ++j) {
      panel.PanelRowValues[j - 1] = table[panel.PanelRowStart + (j - 1) * stride - 1];
    }
  }
  const bool totalsPanel = n == 0;
  if (totalsPanel || (n < panel.ColumnsPerPanel && withTotal)) {
    // A column totals line takes the slot after its level columns, where the
    // row totals of the panel were summed.
    const float total = kind == RowKind::ColumnTotalsLine
                            ? table[panel.PanelRowStart + n * stride - 1]
                            : wholeRowTotal(panel, table, stride);
    panel.PanelRowValues[n++] = total;
  }

  const std::int32_t code = panel.PanelLayoutCode;  // 1 .. 13, set by the printer
  std::span<const float> values(panel.PanelRowValues.data(), static_cast<std::size_t>(n));
  if (labelled) {
    report.write(kRowLayouts[code - 1].labelled, {panel.PanelRowLevel, values});
  } else {
    report.write(kRowLayouts[code - 1].unlabelled, {values});
  }

  // A column totals line is the last use of the panel's totals: adding it to
  // itself again would only overflow totals above half the 32-bit range.
  if (kind == RowKind::ColumnTotalsLine) return;
  auto& totals = panel.PanelColumnTotals[tableIndex - 1];
  for (std::int32_t j = 0; j < n; ++j) {
    totals[j] = frame::f32(frame::ext(totals[j]) + panel.PanelRowValues[j]);
  }
}

}  // namespace loglinear
