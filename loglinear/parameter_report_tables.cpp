// The table pass of the parameter report: the interaction table of a subset
// with two or more multi-parameter variables, its cells completed at the
// last levels of default-coded variables, and its tau table.

#include "frame/numeric.h"
#include "loglinear/cross_table.h"
#include "loglinear/parameter_report_parts.h"
#include "loglinear/report_layouts.h"

namespace loglinear {
namespace {

using frame::ext;
using frame::f32;
using frame::f64;

static const frame::Layout kEffectTitle{
    "('1','ESTIMATED EFFECTS, STANDARD ERRORS, AND Z-SCORES FOR INTERACTION'/"
    "1X,A1,24(1X,A1)/(1X,A1,24(1X,A1)))"};
static const frame::Layout kTauTitle{
    "('1ESTIMATED TAU PARAMETERS FOR THE INTERACTION OF VARIABLES'/"
    "1X,A1,24(1X,A1)/(1X,A1,24(1X,A1)))"};

// The dimensions of an interaction table: the subset's multi-parameter
// variables in ascending order, the first fastest, each over its shown
// levels; two-level variables stay at slot 2.
struct InteractionTable {
  std::array<std::int32_t, kMaxVariables> variable{};
  std::array<std::int32_t, kMaxVariables> cellStride{};  // product of the shown levels before
  std::array<std::int32_t, kMaxVariables> level{};       // current level, from 1
  std::int32_t dimensions = 0;

  InteractionTable(const EffectLayout& layout, const EffectSubset& subset) {
    std::int32_t product = 1;
    for (std::int32_t v : subset.list()) {
      if (!layout.multiParameter(v)) continue;
      variable[dimensions] = v;
      cellStride[dimensions] = product;
      level[dimensions] = 1;
      product *= layout.shownLevels(v);
      ++dimensions;
    }
  }

  // The cell number (from 1) of the given levels.
  std::int32_t cellOf(const std::array<std::int32_t, kMaxVariables>& levels) const {
    std::int32_t c = 1;
    for (std::int32_t i = 0; i < dimensions; ++i) c += (levels[i] - 1) * cellStride[i];
    return c;
  }

  // The next cell in table order; false after the last.
  bool advance(const EffectLayout& layout) {
    for (std::int32_t i = 0; i < dimensions; ++i) {
      if (++level[i] <= layout.shownLevels(variable[i])) return true;
      level[i] = 1;
    }
    return false;
  }
};

struct CellFigures {
  float effect = 0.0f;
  double variance = 0.0;
};

// A cell with default-coded variables at their last levels (`last`, by
// table dimension): completed from the cells and slots of the other levels.
// `p0` is the position with every variable of `last` at slot 1.
CellFigures completeCell(const ParameterSection& section, const InteractionTable& table,
                         std::span<const std::int32_t> last, std::int32_t p0) {
  const EffectLayout& layout = section.layout;
  const ParameterWork& work = section.work;
  CellFigures cell;
  if (last.size() == 1) {
    const std::int32_t u = table.variable[last[0]];
    const std::int32_t levels = layout.levels(u);
    const std::int32_t stride = layout.slotStride[u];
    float variance = f32(ext(work.variance(p0)) * (levels * (levels - 1)));
    float effect = 0.0f;
    for (std::int32_t j = 2; j <= levels; ++j) {
      variance = f32(ext(variance) - work.variance(p0 + (j - 1) * stride));
      effect = f32(ext(effect) - work.effect(p0 + (j - 1) * stride));
    }
    return {effect, variance};
  }

  // Several variables: the total variance of the table's cells over `last` less
  // the squared standard errors of the earlier cells, and the effect from
  // the completed cells before it along the last variable of `last`.
  std::int32_t n = 1;
  for (std::int32_t i : last) {
    const std::int32_t levels = layout.levels(table.variable[i]);
    n *= levels * (levels - 1);
  }
  double variance = f64(ext(n) * work.variance(p0));
  std::array<std::int32_t, kMaxVariables> levels = table.level;
  for (std::int32_t i : last) levels[i] = 1;
  for (;;) {
    bool allLast = true;
    for (std::int32_t i : last) allLast = allLast && levels[i] == layout.levels(table.variable[i]);
    if (allLast) break;
    const float se = work.at(table.cellOf(levels), 4);
    variance = f64(ext(variance) - ext(se) * se);
    for (std::int32_t i : last) {
      if (++levels[i] <= layout.levels(table.variable[i])) break;
      levels[i] = 1;
    }
  }

  levels = table.level;
  const std::int32_t ur = last.back();
  float effect = 0.0f;
  for (std::int32_t j = 1; j < layout.levels(table.variable[ur]); ++j) {
    levels[ur] = j;
    effect = f32(ext(effect) - work.at(table.cellOf(levels), 1));
  }
  return {effect, variance};
}

// Fills columns 1, 4 and 5 with the effects, standard errors and z-scores
// of the table's cells, in table order.
void fillCells(ParameterSection& section, const EffectSubset& subset, InteractionTable& table) {
  const EffectLayout& layout = section.layout;
  ParameterWork& work = section.work;
  const std::int32_t b = layout.basePosition(subset);
  std::int32_t c = 1;
  do {
    std::array<std::int32_t, kMaxVariables> lastStore{};
    std::int32_t lastCount = 0;
    std::int32_t p = b;
    std::int32_t p0 = b;
    for (std::int32_t i = 0; i < table.dimensions; ++i) {
      const std::int32_t v = table.variable[i];
      const std::int32_t stride = layout.slotStride[v];
      p += (table.level[i] - 1) * stride;
      if (layout.defaultCoded(v) && table.level[i] == layout.levels(v)) {
        lastStore[lastCount++] = i;
        p0 -= stride;
      } else {
        p0 += (table.level[i] - 1) * stride;
      }
    }
    CellFigures figures;
    if (lastCount == 0) {
      figures = {work.effect(p), work.variance(p)};
    } else {
      figures =
          completeCell(section, table, {lastStore.data(), static_cast<std::size_t>(lastCount)}, p0);
    }
    work.at(c, 1) = figures.effect;
    work.at(c, 4) = standardError(figures.variance);
    work.at(c, 5) = zScore(work.at(c, 1), work.at(c, 4));
    ++c;
  } while (table.advance(layout));
}

}  // namespace

void writeInteractionTable(ParameterSection& section, const EffectSubset& subset) {
  InteractionTable table(section.layout, subset);
  fillCells(section, subset, table);

  const SubsetLetters letters(subset.list());
  section.report.write(kEffectTitle, {letters.list()});
  section.report.write(kTwoEmptyRecords);

  std::array<std::int32_t, kMaxVariables> variableList{};
  for (std::int32_t i = 0; i < table.dimensions; ++i) variableList[i] = table.variable[i];
  CrossTableRequest request;
  request.tables = {section.work.column(1), section.work.column(4), section.work.column(5)};
  request.tableCount = 3;
  request.subset = true;
  request.variableList = std::span<const std::int32_t>(
      variableList.data(), static_cast<std::size_t>(section.state.VariableCount));
  request.decimals = 3;
  request.shownLevels = section.layout.shownLevelCounts;
  printCrossTable(section.state, section.report, request);

  if (!section.taus) return;
  std::int32_t cells = 1;
  for (std::int32_t i = 0; i < table.dimensions; ++i) {
    cells *= section.layout.shownLevels(table.variable[i]);
  }
  for (std::int32_t c = 1; c <= cells; ++c) section.work.at(c, 1) = tau(section.work.at(c, 1));
  section.report.write(kTauTitle, {letters.list()});
  request.tableCount = 1;
  printCrossTable(section.state, section.report, request);
}

}  // namespace loglinear
