// A log-linear state holding a table as the TABLE statement leaves it, and
// the frame pieces a MODEL run reads from, for the unit tests.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "frame/messages.h"
#include "frame/records.h"
#include "frame/run_frame.h"
#include "frame/statements.h"
#include "loglinear/run_context.h"
#include "loglinear/state.h"

namespace loglinear::testing {

// The areas of a fresh state as TABLE leaves them: the level counts, the
// observed and fitted tables, and the design header at the start-table
// position (every variable default-coded), with NextFree past it.
inline void layOutTable(LogLinearState& state, const std::vector<std::int32_t>& levels) {
  state.VariableCount = static_cast<std::int32_t>(levels.size());
  state.CellCount = 1;
  for (std::size_t k = 0; k < levels.size(); ++k) {
    state.setLevelCount(static_cast<std::int32_t>(k + 1), levels[k]);
    state.CellCount *= levels[k];
  }
  state.DesignHeaderStart = state.startTablePosition();
  state.DesignDataEnd = state.designDataStart();
  state.NextFree = state.DesignDataEnd;
  state.StorageUsed = state.NextFree - 1;
}

struct TestTable {
  explicit TestTable(std::vector<std::int32_t> levels, std::vector<std::string> followingLines = {})
      : source(std::move(followingLines)), commands(source), report(records) {
    layOutTable(state, levels);
  }

  RunContext context() { return {report, commands, settings}; }

  LogLinearState state;
  frame::MemorySource source;
  frame::CommandInput commands;
  frame::MemoryRecords records;
  frame::Report report;
  frame::CommonSettings settings;
};

}  // namespace loglinear::testing
