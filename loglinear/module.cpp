#include "loglinear/module.h"

#include <algorithm>
#include <cstdint>
#include <limits>

#include "frame/data_values.h"
#include "frame/numeric.h"
#include "loglinear/design.h"
#include "loglinear/model_run.h"
#include "loglinear/report_layouts.h"
#include "loglinear/work_space.h"

namespace loglinear {
namespace {

static const frame::Layout kTableLine{"(' TABLE TO BE ANALYZED HAS ',I6,' CELLS.')"};
static const frame::Layout kAddLine{"(' OBSERVATIONS INCREASED BY ',F11.5)"};
static const frame::Layout kStartHeading{"(/1X,79('-')/1X,'START TABLE'/)"};
static const frame::Layout kStartValues{"(5(1X,F14.6))"};

constexpr std::int32_t kStartValuesPerWrite = 16;

}  // namespace

// OPTIONS keeps the start-table flag through the reset.
void LogLinearModule::resetOptions() {
  state_.PrintCellTables = true;
  state_.PrintParameters = false;
  state_.PrintTaus = false;
  state_.PrintMarginals = false;
}

void LogLinearModule::setOption(int digit) {
  switch (digit) {
    case 1:
      state_.PrintCellTables = false;
      break;
    case 2:
      state_.PrintParameters = true;
      break;
    case 3:
      state_.PrintTaus = true;
      break;
    case 4:
      state_.PrintMarginals = true;
      break;
    case 5:
      state_.UseStartTable = false;
      break;
    default:
      break;
  }
}

frame::Flow LogLinearModule::table(const frame::StatementLine& line, frame::Frame& frame) {
  statements_.TableSeen = true;
  const std::vector<std::int32_t> levels = frame::scanBlankDelimitedTokens(line, 6);
  const auto v = static_cast<std::int32_t>(levels.size());
  std::int64_t cells = 1;
  bool levelsValid = true;
  for (std::int32_t k = 0; k < v; ++k) {
    state_.setLevelCount(k + 1, levels[k]);
    if (levels[k] < 1) levelsValid = false;
    if (levelsValid) cells = std::min<std::int64_t>(cells * levels[k], std::int64_t{1} << 33);
  }
  // Level counts below 1 and tables whose areas cannot even be counted would
  // place the areas outside the work array.
  if (!levelsValid) {
    return frame.fatal({"  A VARIABLE IN THE TABLE STATEMENT HAS FEWER THAN ONE LEVEL."});
  }
  if (2 * cells + 2 * v + 1 > std::numeric_limits<std::int32_t>::max()) {
    return frame.fatal({"  THE TABLE STATEMENT ASKS FOR TOO MANY CELLS."});
  }
  state_.VariableCount = v;
  state_.CellCount = static_cast<std::int32_t>(cells);
  const std::int32_t n = state_.CellCount;

  // Up to the last design header word.
  if (!reserveWorkSpace(state_, frame.report(), ReserveMode::UpTo,
                        state_.startTablePosition() + v - 1)) {
    return frame::Flow::Close;
  }
  // The counts of a new table start at 0, as in a fresh run, whatever the
  // earlier areas left in these words.
  std::ranges::fill(state_.observedCellCounts(), 0.0f);
  statements_.DataSeen = false;
  state_.UseStartTable = false;
  frame.report().write(frame::kSeparatorRuleBetweenEmpty);
  frame.report().write(kTableLine, {n});
  state_.DesignHeaderStart = state_.startTablePosition();
  state_.DesignDataEnd = state_.designDataStart();
  for (std::int32_t k = 1; k <= v; ++k) state_.setDesignHeader(k, 0);
  return frame::Flow::Continue;
}

frame::Flow LogLinearModule::data(const frame::StatementLine& line, frame::Frame& frame) {
  if (!statements_.TableSeen) {
    return frame.fatal({"  DATA STATEMENT ENCOUNTERED BEFORE TABLE STATEMENT."});
  }
  statements_.DataSeen = true;
  return frame::readDataValues(frame, line, 5, state_.observedCellCounts(), true)
             ? frame::Flow::Continue
             : frame::Flow::Close;
}

frame::Flow LogLinearModule::add(const frame::StatementLine& line, frame::Frame& frame) {
  if (!statements_.DataSeen) {
    return frame.fatal({" ADD STATEMENT FOUND BEFORE DATA STATEMENT."});
  }
  const float constant = frame::readRealField32(line.columns(4, 80));
  for (float& cell : state_.observedCellCounts()) {
    cell = frame::f32(frame::ext(cell) + constant);
  }
  frame.report().write(frame::kSeparatorRuleBetweenEmpty);
  frame.report().write(kAddLine, {constant});
  return frame::Flow::Continue;
}

frame::Flow LogLinearModule::start(const frame::StatementLine& line, frame::Frame& frame) {
  if (!statements_.TableSeen) {
    return frame.fatal({" START STATEMENT ENCOUNTERED BEFORE TABLE STATEMENT"});
  }
  state_.UseStartTable = true;
  const std::int32_t n = state_.CellCount;
  const std::int32_t startTable = state_.startTablePosition();
  if (state_.DesignHeaderStart == startTable) {
    // The first START after TABLE moves the design block up by N elements,
    // from its highest word down (the places may overlap).
    const std::int32_t length = state_.DesignDataEnd - state_.DesignHeaderStart;
    if (!reserveWorkSpace(state_, frame.report(), ReserveMode::UpTo, startTable + n + length)) {
      return frame::Flow::Close;
    }
    for (std::int32_t k = length - 1; k >= 0; --k) {
      state_.Work.real(state_.DesignHeaderStart + n + k) =
          state_.Work.real(state_.DesignHeaderStart + k);
    }
    state_.DesignHeaderStart += n;
    state_.DesignDataEnd += n;
    // The start table's place held the design block and older words; a
    // read that ends early leaves the start value of a fit without START.
    std::ranges::fill(state_.startTable(), 1.0f);
  }
  frame.report().write(kStartHeading);
  const std::span<float> values = state_.startTable();
  if (!frame::readDataValues(frame, line, 6, values, false)) return frame::Flow::Close;
  for (std::int32_t first = 0; first < n; first += kStartValuesPerWrite) {
    const std::int32_t count = std::min(kStartValuesPerWrite, n - first);
    frame.report().write(kStartValues, {std::span<const float>(values.subspan(first, count))});
  }
  return frame::Flow::Continue;
}

// The first letter named becomes the row choice for the rest of the run;
// every later letter that differs from it becomes the column choice.
frame::Flow LogLinearModule::pre(const frame::StatementLine& line) {
  for (int c = 5; c <= 80; ++c) {
    const char ch = line.column(c);
    if (ch < 'A' || ch > 'Z') continue;
    const std::int32_t variable = ch - 'A' + 1;
    if (statements_.PreRowChoice == 0) {
      statements_.PreRowChoice = variable;
    } else if (variable != statements_.PreRowChoice) {
      statements_.PreColumnChoice = variable;
    }
  }
  return frame::Flow::Continue;
}

frame::Flow LogLinearModule::design(frame::Frame& frame) {
  if (!statements_.TableSeen) {
    return frame.fatal({" DESIGN STATEMENT ENCOUNTERED BEFORE TABLE STATEMENT."});
  }
  return processDesignMatrices(state_, frame) ? frame::Flow::Continue : frame::Flow::Close;
}

frame::Flow LogLinearModule::model(const frame::StatementLine& line, frame::Frame& frame) {
  if (!statements_.DataSeen) {
    return frame.fatal({" MODEL STATEMENT ENCOUNTERED BEFORE DATA."});
  }
  return runModel(state_, statements_, residuals_, line, RunContext::of(frame))
             ? frame::Flow::Continue
             : frame::Flow::Close;
}

}  // namespace loglinear
