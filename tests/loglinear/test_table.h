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

struct TestTable {
  explicit TestTable(std::vector<std::int32_t> levels, std::vector<std::string> followingLines = {})
      : source(std::move(followingLines)), commands(source), report(records) {
    const auto v = static_cast<std::int32_t>(levels.size());
    std::int32_t n = 1;
    for (std::int32_t k = 0; k < v; ++k) {
      state.Work.setInteger(k + 1, levels[k]);
      n *= levels[k];
    }
    state.VariableCount = v;
    state.CellCount = n;
    state.NextFree = 2 * v + 2 * n + 1;
    state.StorageUsed = state.NextFree - 1;
    state.DesignHeaderStart = v + 2 * n + 1;
    state.DesignDataEnd = state.DesignHeaderStart + v;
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
