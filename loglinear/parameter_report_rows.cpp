// The row pass of the parameter report: one row per shown level of the
// subset's multi-parameter variable, or the single row of a subset of
// two-level variables.

#include "frame/numeric.h"
#include "loglinear/cross_table.h"
#include "loglinear/parameter_report_parts.h"
#include "loglinear/report_layouts.h"

namespace loglinear {
namespace {

using frame::ext;
using frame::f32;

static const frame::Layout kSubsetLetters{"(3X,30(A1,1X),(/1X,30(A1,1X)))"};
static const frame::Layout kForLevels{"(4X,'FOR LEVELS OF VAR',1X,A2)"};
static const frame::Layout kLevelRow{"(16X,I3,2X,3F10.3,10X,F10.3)"};
// The single row of k two-level variables, k = 1 .. 6: the letters after
// three blanks, the numbers from column 22 (column 20 for six letters).
static const frame::Layout kSingleRow[6] = {
    frame::Layout{"('   ',A1,17X,3F10.3,10X,F10.3)"},
    frame::Layout{"('   ',A1,1X,A1,15X,3F10.3,10X,F10.3)"},
    frame::Layout{"('   ',A1,1X,A1,1X,A1,13X,3F10.3,10X,F10.3)"},
    frame::Layout{"('   ',A1,3(1X,A1),11X,3F10.3,10X,F10.3)"},
    frame::Layout{"('   ',A1,4(1X,A1),9X,3F10.3,10X,F10.3)"},
    frame::Layout{"('   ',A1,5(1X,A1),5X,3F10.3,10X,F10.3)"},
};
static const frame::Layout kLongSingleRow{"(21X,3F10.3,10X,F10.3)"};

struct EffectFigures {
  float effect = 0.0f;
  float standardError = 0.0f;
  float z = 0.0f;
  float tau = 0.0f;

  EffectFigures(float e, float variance)
      : effect(e),
        standardError(loglinear::standardError(variance)),
        z(zScore(e, standardError)),
        tau(loglinear::tau(e)) {}
};

// The figures of a row as the values of its write: the tau only when taus
// are printed (the record then ends after the z-score).
std::size_t rowValues(const EffectFigures& figures, bool taus, frame::Item* out) {
  out[0] = figures.effect;
  out[1] = figures.standardError;
  out[2] = figures.z;
  if (!taus) return 3;
  out[3] = figures.tau;
  return 4;
}

void writeLevelRows(ParameterSection& section, const EffectSubset& subset, std::int32_t u) {
  const EffectLayout& layout = section.layout;
  const ParameterWork& work = section.work;
  const SubsetLetters letters(subset.list());
  section.report.write(kSubsetLetters, {letters.list()});
  section.report.write(kForLevels, {variableLetter(u)});

  const std::int32_t b = layout.basePosition(subset);
  const std::int32_t stride = layout.slotStride[u];
  const std::int32_t levels = layout.levels(u);
  float sumEffects = 0.0f;
  float sumVariances = 0.0f;
  for (std::int32_t l = 1; l <= layout.shownLevels(u); ++l) {
    float effect;
    float variance;
    if (layout.defaultCoded(u) && l == levels) {
      // The last level: minus the sum of the others; its variance from
      // that of the average over u.
      effect = sumEffects;
      variance = f32(ext(work.variance(b - stride)) * (levels * (levels - 1)) - sumVariances);
    } else {
      const std::int32_t p = b + (l - 1) * stride;
      effect = work.effect(p);
      variance = work.variance(p);
      sumEffects = f32(ext(sumEffects) - effect);
      sumVariances = f32(ext(sumVariances) + variance);
    }
    frame::Item items[5] = {l};
    const std::size_t count =
        1 + rowValues(EffectFigures(effect, variance), section.taus, items + 1);
    section.report.write(kLevelRow, std::span<const frame::Item>(items, count));
  }
  section.report.write(kTwoEmptyRecords);
}

void writeSingleRow(ParameterSection& section, const EffectSubset& subset) {
  const std::int32_t b = section.layout.basePosition(subset);
  const EffectFigures figures(section.work.effect(b), section.work.variance(b));
  const SubsetLetters letters(subset.list());
  const std::int32_t k = subset.size;
  if (k <= 6) {
    std::array<frame::Item, 6 + 4> items{};
    const std::span<const std::string_view> names = letters.list();
    std::size_t count = 0;
    for (; count < names.size() && count < 6; ++count) items[count] = names[count];
    count += rowValues(figures, section.taus, items.data() + count);
    section.report.write(kSingleRow[k - 1], std::span<const frame::Item>(items.data(), count));
  } else {
    section.report.write(kSubsetLetters, {letters.list()});
    std::array<frame::Item, 4> items{};
    const std::size_t count = rowValues(figures, section.taus, items.data());
    section.report.write(kLongSingleRow, std::span<const frame::Item>(items.data(), count));
  }
  section.report.write(kTwoEmptyRecords);
}

}  // namespace

void writeSubsetRows(ParameterSection& section, const EffectSubset& subset) {
  for (std::int32_t v : subset.list()) {
    if (section.layout.multiParameter(v)) {
      writeLevelRows(section, subset, v);
      return;
    }
  }
  writeSingleRow(section, subset);
}

}  // namespace loglinear
