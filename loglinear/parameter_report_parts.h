// The pieces of the parameter report shared by its row pass and its table
// pass: the coding of each variable as the report shows it, and the
// derived figures of one effect.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string_view>

#include "frame/messages.h"
#include "loglinear/parameter_report.h"
#include "loglinear/parameters_subsets.h"

namespace loglinear {

// How the report sees the variables and the transformed table.
struct EffectLayout {
  const TableShape& shape;
  const DesignCoding& coding;
  std::array<std::int32_t, kMaxVariables + 1> slotStride{};  // with the true level counts
  // shownLevels(v) at [v], as the interaction tables print them.
  std::array<std::int32_t, kMaxVariables + 1> shownLevelCounts{};

  EffectLayout(const TableShape& tableShape, const DesignCoding& designCoding);

  std::int32_t levels(std::int32_t v) const { return shape.levels[v]; }
  bool defaultCoded(std::int32_t v) const { return coding.header[v] == 0; }
  // Not a two-level variable with default coding: it has an effect per
  // shown level and forms a dimension of an interaction table.
  bool multiParameter(std::int32_t v) const { return levels(v) != 2 || !defaultCoded(v); }
  // L levels under default coding (the last one completed), L - 1 contrast
  // rows under a contrast matrix.
  std::int32_t shownLevels(std::int32_t v) const {
    return defaultCoded(v) ? levels(v) : levels(v) - 1;
  }
  std::int32_t multiParameterCount(const EffectSubset& subset) const;
  // The position with every subset variable at slot 2 and the others at
  // slot 1.
  std::int32_t basePosition(const EffectSubset& subset) const;
};

// The letters of the subset's variables, for an (A1) or (A2) list.
struct SubsetLetters {
  std::array<std::string_view, kMaxVariables> letters{};
  std::int32_t count = 0;

  explicit SubsetLetters(std::span<const std::int32_t> variables);
  std::span<const std::string_view> list() const {
    return {letters.data(), static_cast<std::size_t>(count)};
  }
};

// A value that fills any field of the report with asterisks (F10.3 holds
// less than 1E6) and that the cross-table printer can still add up in its
// panel totals without leaving the 32-bit range.
constexpr float kBeyondAnyField = 1.0e30f;

// √V, rounded once to a 32-bit real from the variance as it was summed (a
// completion over several variables sums in double precision); a variance
// that cancellation left below 0 is taken as 0.
float standardError(double variance);
// E / SE.  With a standard error of 0 the z-score is undefined and is
// kBeyondAnyField, printed as asterisks; so is a quotient beyond it.
float zScore(float effect, float standardErrorValue);
// exp(E), held to kBeyondAnyField.
float tau(float effect);

struct ParameterSection {
  const LogLinearState& state;
  frame::Report& report;
  const EffectLayout& layout;
  ParameterWork& work;
  bool taus = false;
};

// The rows of a subset with at most one multi-parameter variable.
void writeSubsetRows(ParameterSection& section, const EffectSubset& subset);
// The interaction table of a subset with two or more, and its tau table.
void writeInteractionTable(ParameterSection& section, const EffectSubset& subset);

}  // namespace loglinear
