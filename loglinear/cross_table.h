// The cross-table printer: printCrossTable and its row writer writeTableRow.
// One, two or three tables of equal shape are written side by side as
// two-way panels, one subtable per combination of the control variables'
// levels.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string_view>

#include "frame/messages.h"
#include "loglinear/state.h"

namespace loglinear {

// The letter of variable v (1 = A): the character with code v + 64.
std::string_view variableLetter(std::int32_t v);

// The two letters of the ordinal suffix of a level: 1ST, 2ND, 3RD, 4TH, 11TH.
std::string_view ordinalSuffix(std::int32_t level);

struct CrossTableRequest {
  std::array<std::span<const float>, 3> tables;  // tables 2 and 3 read as tableCount asks
  std::int32_t tableCount = 1;
  // Subset: marginal tables over variableList (ended by its first entry that
  // is not positive); otherwise full tables over variables 1 .. VariableCount.
  bool subset = false;
  std::span<const std::int32_t> variableList;
  std::array<bool, 3> totals{};  // row and column totals per table
  std::int32_t decimals = 2;     // 3 asks for three decimals
  // The level count of each variable v as the tables have it, at
  // shownLevels[v]; empty for the table's own level counts.
  std::span<const std::int32_t> shownLevels;
};

// The row and column variables of the panels, as table positions (1-based).
struct PanelAxes {
  std::int32_t row = 0;
  std::int32_t column = 0;
};

// The choice of printCrossTable: the PRE preferences for a full table when
// both are valid, otherwise the automatic choice by level counts; `levels`
// holds the level count of each table position, `capacity` the columns a
// panel can hold.
PanelAxes choosePanelAxes(std::span<const std::int32_t> levels, std::int32_t capacity,
                          bool usePreferences, std::int32_t preferredRow,
                          std::int32_t preferredColumn);

// The record shared by printCrossTable and writeTableRow.
struct PanelState {
  std::array<std::array<float, 12>, 3> PanelColumnTotals{};  // [table][slot]
  std::array<float, 12> PanelRowValues{};
  std::int32_t TableVariableCount = 0;
  bool AnyTotals = false;
  std::int32_t PanelFirstColumn = 0;
  std::int32_t PanelLastColumn = 0;
  std::int32_t PanelRowLevel = 0;
  std::int32_t PanelRowStride = 0;
  std::int32_t PanelColumnStride = 0;
  std::int32_t PanelColumnLevels = 0;
  std::int32_t PanelLayoutCode = 0;
  std::int32_t PanelRowStart = 0;
  std::int32_t ColumnsPerPanel = 0;
};

// Writes the tables of `request`.  The caller writes its own heading first
// and reserves the printer's three scratch vectors of VariableCount words;
// the printer keeps them in fixed arrays of its own and allocates nothing.
void printCrossTable(const LogLinearState& state, frame::Report& report,
                     const CrossTableRequest& request);

}  // namespace loglinear
