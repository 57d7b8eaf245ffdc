#include "loglinear/module.h"

#include <algorithm>
#include <cstdint>
#include <limits>

#include "frame/data_values.h"
#include "frame/numeric.h"
#include "loglinear/design.h"
#include "loglinear/model_run.h"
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
    state_.work.setInteger(k + 1, levels[k]);
    if (levels[k] < 1) levelsValid = false;
    if (levelsValid) cells = std::min<std::int64_t>(cells * levels[k], std::int64_t{1} << 33);
  }
  // Level counts below 1 and tables whose areas cannot even be counted would
  // place the areas outside the work array.
  if (!levelsValid) {
    frame.fatal({"  A VARIABLE IN THE TABLE STATEMENT HAS FEWER THAN ONE LEVEL."});
    return frame::Flow::Close;
  }
  if (2 * cells + 2 * v + 1 > std::numeric_limits<std::int32_t>::max()) {
    frame.fatal({"  THE TABLE STATEMENT ASKS FOR TOO MANY CELLS."});
    return frame::Flow::Close;
  }
  state_.VariableCount = v;
  state_.CellCount = static_cast<std::int32_t>(cells);
  const std::int32_t n = state_.CellCount;

  const std::int32_t errorsBefore = frame.report().errorCount;
  reserveWorkSpace(state_, frame.report(), 1, v + 2 * n + v);
  if (frame.report().errorCount != errorsBefore) return frame::Flow::Close;
  // The counts of a new table start at 0, as in a fresh run, whatever the
  // earlier areas left in these words.
  std::span<float> observed = state_.work.reals(v + 1, n);
  std::fill(observed.begin(), observed.end(), 0.0f);
  statements_.DataSeen = false;
  state_.UseStartTable = false;
  frame.report().write(frame::kSeparatorRuleBetweenEmpty);
  frame.report().write(kTableLine, {n});
  state_.DesignHeaderStart = v + 2 * n + 1;
  state_.DesignDataEnd = state_.DesignHeaderStart + v;
  for (std::int32_t k = 0; k < v; ++k) state_.work.setInteger(state_.DesignHeaderStart + k, 0);
  return frame::Flow::Continue;
}

frame::Flow LogLinearModule::data(const frame::StatementLine& line, frame::Frame& frame) {
  if (!statements_.TableSeen) {
    frame.fatal({"  DATA STATEMENT ENCOUNTERED BEFORE TABLE STATEMENT."});
    return frame::Flow::Close;
  }
  statements_.DataSeen = true;
  std::span<float> observed = state_.work.reals(state_.VariableCount + 1, state_.CellCount);
  return frame::readDataValues(frame, line, 5, observed, true) ? frame::Flow::Continue
                                                                 : frame::Flow::Close;
}

frame::Flow LogLinearModule::add(const frame::StatementLine& line, frame::Frame& frame) {
  if (!statements_.DataSeen) {
    frame.fatal({" ADD STATEMENT FOUND BEFORE DATA STATEMENT."});
    return frame::Flow::Close;
  }
  const float constant = frame::readRealField32(line.columns(4, 80));
  for (float& cell : state_.work.reals(state_.VariableCount + 1, state_.CellCount)) {
    cell = frame::f32(frame::ext(cell) + constant);
  }
  frame.report().write(frame::kSeparatorRuleBetweenEmpty);
  frame.report().write(kAddLine, {constant});
  return frame::Flow::Continue;
}

frame::Flow LogLinearModule::start(const frame::StatementLine& line, frame::Frame& frame) {
  if (!statements_.TableSeen) {
    frame.fatal({" START STATEMENT ENCOUNTERED BEFORE TABLE STATEMENT"});
    return frame::Flow::Close;
  }
  state_.UseStartTable = true;
  const std::int32_t v = state_.VariableCount;
  const std::int32_t n = state_.CellCount;
  const std::int32_t startTable = v + 2 * n + 1;
  if (state_.DesignHeaderStart == startTable) {
    // The first START after TABLE moves the design block up by N elements,
    // from its highest word down (the places may overlap).
    const std::int32_t length = state_.DesignDataEnd - state_.DesignHeaderStart;
    const std::int32_t errorsBefore = frame.report().errorCount;
    reserveWorkSpace(state_, frame.report(), 1, startTable + n + length);
    if (frame.report().errorCount != errorsBefore) return frame::Flow::Close;
    for (std::int32_t k = length - 1; k >= 0; --k) {
      state_.work.real(state_.DesignHeaderStart + n + k) = state_.work.real(state_.DesignHeaderStart + k);
    }
    state_.DesignHeaderStart += n;
    state_.DesignDataEnd += n;
    // The start table's place held the design block and older words; a
    // read that ends early leaves the start value of a fit without START.
    std::span<float> place = state_.work.reals(startTable, n);
    std::fill(place.begin(), place.end(), 1.0f);
  }
  frame.report().write(kStartHeading);
  std::span<float> values = state_.work.reals(startTable, n);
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
    frame.fatal({" DESIGN STATEMENT ENCOUNTERED BEFORE TABLE STATEMENT."});
    return frame::Flow::Close;
  }
  const std::int32_t errorsBefore = frame.report().errorCount;
  processDesignMatrices(state_, frame);
  return frame.report().errorCount != errorsBefore ? frame::Flow::Close : frame::Flow::Continue;
}

frame::Flow LogLinearModule::model(const frame::StatementLine& line, frame::Frame& frame) {
  if (!statements_.DataSeen) {
    frame.fatal({" MODEL STATEMENT ENCOUNTERED BEFORE DATA."});
    return frame::Flow::Close;
  }
  return runModel(state_, statements_, residuals_, line, RunContext::of(frame));
}

}  // namespace loglinear
