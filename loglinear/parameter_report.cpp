#include "loglinear/parameter_report.h"

#include "frame/numeric.h"
#include "loglinear/cross_table.h"
#include "loglinear/parameter_report_parts.h"
#include "loglinear/report_layouts.h"

namespace loglinear {
namespace {

static const frame::Layout kHeading{
    "('1',79('-')//' MODEL PARAMETERS, STANDARD ERRORS, AND Z-SCORES')"};
static const frame::Layout kContrastList{
    "(1X,'THE FOLLOWING VARIABLE(S) WHICH HAVE USER SUPPLIED DESIGN MATRICES WILL HAVE'/"
    "1X,'ONE LESS EFFECT THAN THE NUMBER OF CATEGORIES:'//20(1X,A2))"};
static const frame::Layout kDefaultList{
    "(' VARIABLE(S) WHERE EACH LEVEL OF THE EFFECT IS THE DIFFERENCE'/"
    "' BETWEEN THAT LEVEL OF THE VARIABLE AND THE AVERAGE EFFECT:'//20(1X,A2))"};
static const frame::Layout kTwoLevelList{
    "(' VARIABLE(S) OF ONLY TWO LEVELS WHERE THE SINGLE EFFECT SHOWN'/"
    "' IS THE DIFFERENCE OF THE FIRST LEVEL AND THE AVERAGE EFFECT'//20(1X,A2))"};
static const frame::Layout kColumnHeading{"(/' ',24X,'EFFECT   STD ERR    Z-SCORE'/)"};
static const frame::Layout kColumnHeadingTaus{
    "(/' ',24X,'EFFECT   STD ERR    Z-SCORE',11X,'     TAU'/)"};
static const frame::Layout kGrandMean{"(' GRAND MEAN EFFECT',3X,F10.3,30X,F10.3//1X,75('-'))"};
static const frame::Layout kEffectsHeading{"(/' EFFECTS FOR VARIABLES'/)"};

enum class ListKind { Contrast, Default, TwoLevel };

ListKind listOf(const EffectLayout& layout, std::int32_t v) {
  if (!layout.defaultCoded(v)) return ListKind::Contrast;
  return layout.levels(v) != 2 ? ListKind::Default : ListKind::TwoLevel;
}

void writeVariableLists(frame::Report& report, const EffectLayout& layout) {
  struct Group {
    ListKind kind;
    const frame::Layout& text;
  };
  static const Group kGroups[] = {{ListKind::Contrast, kContrastList},
                                  {ListKind::Default, kDefaultList},
                                  {ListKind::TwoLevel, kTwoLevelList}};
  for (const Group& group : kGroups) {
    std::array<std::int32_t, kMaxVariables> members{};
    std::int32_t count = 0;
    for (std::int32_t v = 1; v <= layout.shape.variableCount; ++v) {
      if (listOf(layout, v) == group.kind) members[count++] = v;
    }
    if (count == 0) continue;
    const SubsetLetters letters({members.data(), static_cast<std::size_t>(count)});
    report.write(frame::kSeparatorRuleBetweenEmpty);
    report.write(group.text, {letters.list()});
  }
}

// The column heading (with the tau column when taus are printed) and the
// grand mean, the element with every slot at 1.
void writeGrandMean(frame::Report& report, const ParameterWork& work, bool taus) {
  const float grandMean = work.effect(1);
  report.write(frame::kSeparatorRuleBetweenEmpty);
  report.write(taus ? kColumnHeadingTaus : kColumnHeading);
  if (taus) {
    report.write(kGrandMean, {grandMean, tau(grandMean)});
  } else {
    report.write(kGrandMean, {grandMean});
  }
}

// The variables a subset of `size` may hold: any for a single variable;
// no subset of two or more holds a one-level variable, whose interactions
// have no degree of freedom (their effects would all be 0).
SubsetCandidates candidatesOf(const EffectLayout& layout, std::int32_t size) {
  return size == 1 ? SubsetCandidates::all(layout.shape.variableCount)
                   : SubsetCandidates::withSeveralLevels(layout.shape);
}

// Visits the subsets of each size from `firstSize` on, in lexicographic
// order, until a size for which `visit` returns false for every subset.
template <class Visit>
void visitSubsetsBySize(const ParameterSection& section, std::int32_t firstSize, Visit visit) {
  for (std::int32_t k = firstSize; k <= section.layout.shape.variableCount; ++k) {
    const SubsetCandidates candidates = candidatesOf(section.layout, k);
    EffectSubset subset;
    if (!EffectSubset::first(k, candidates, subset)) return;
    bool any = false;
    do {
      if (visit(subset)) any = true;
    } while (subset.advance(candidates));
    if (!any) return;
  }
}

// The subsets of size 1, 2, ... with at most one multi-parameter variable,
// as rows, until a size prints none.
void rowPass(ParameterSection& section, const ParameterReportInput& input) {
  visitSubsetsBySize(section, 1, [&](const EffectSubset& subset) {
    if (section.layout.multiParameterCount(subset) > 1 ||
        !liesInModel(subset, input.matrix, section.state.FittedMarginCount)) {
      return false;
    }
    writeSubsetRows(section, subset);
    return true;
  });
}

// The subsets of size 2, 3, ... with two or more multi-parameter variables,
// as interaction tables, until a size has no subset in the model.
void tablePass(ParameterSection& section, const ParameterReportInput& input) {
  visitSubsetsBySize(section, 2, [&](const EffectSubset& subset) {
    if (!liesInModel(subset, input.matrix, section.state.FittedMarginCount)) return false;
    if (section.layout.multiParameterCount(subset) >= 2) writeInteractionTable(section, subset);
    return true;
  });
}

}  // namespace

EffectLayout::EffectLayout(const TableShape& tableShape, const DesignCoding& designCoding)
    : shape(tableShape), coding(designCoding) {
  slotStride[1] = 1;
  for (std::int32_t v = 1; v < shape.variableCount; ++v) {
    slotStride[v + 1] = slotStride[v] * shape.levels[v];
  }
  for (std::int32_t v = 1; v <= shape.variableCount; ++v) shownLevelCounts[v] = shownLevels(v);
}

std::int32_t EffectLayout::multiParameterCount(const EffectSubset& subset) const {
  std::int32_t m = 0;
  for (std::int32_t v : subset.list()) m += multiParameter(v) ? 1 : 0;
  return m;
}

std::int32_t EffectLayout::basePosition(const EffectSubset& subset) const {
  std::int32_t b = 1;
  for (std::int32_t v : subset.list()) b += slotStride[v];
  return b;
}

SubsetLetters::SubsetLetters(std::span<const std::int32_t> variables) {
  for (std::int32_t v : variables) letters[count++] = variableLetter(v);
}

float standardError(double variance) {
  return variance > 0.0 ? frame::f32(frame::checkedSqrt(variance)) : 0.0f;
}

float zScore(float effect, float standardErrorValue) {
  if (standardErrorValue == 0.0f) return kBeyondAnyField;
  const frame::ext z = frame::ext(effect) / standardErrorValue;
  if (z > kBeyondAnyField) return kBeyondAnyField;
  if (z < -kBeyondAnyField) return -kBeyondAnyField;
  return frame::f32(z);
}

float tau(float effect) {
  // exp(69.1) is 1E30; the exponential itself would leave the 32-bit range
  // past 88.7.
  if (effect > 69.0f) return kBeyondAnyField;
  return frame::f32(frame::checkedExp(effect));
}

void writeParameterReport(const LogLinearState& state, frame::Report& report,
                          const ParameterReportInput& input) {
  const EffectLayout layout(input.shape, input.coding);
  report.write(kHeading);
  writeVariableLists(report, layout);
  writeGrandMean(report, input.work, state.PrintTaus);
  if (state.EqualProbabilityModel) return;

  report.write(kEffectsHeading);
  ParameterSection section{state, report, layout, input.work, state.PrintTaus};
  rowPass(section, input);
  if (input.shape.variableCount >= 2) tablePass(section, input);
  report.write(frame::kSeparatorRuleBetweenEmpty);
}

}  // namespace loglinear
