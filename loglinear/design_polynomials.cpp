// The polynomial cards of a DESIGN statement: the variables grouped by level
// count, one matrix of orthogonal polynomial contrasts per group.
#include <array>

#include "frame/layout.h"
#include "loglinear/design_cards.h"
#include "loglinear/polynomials.h"

namespace loglinear {

namespace {

const frame::Layout kIntegerTitle{"(/' ORTHOGONAL POLYNOMIALS GENERATED FOR VAR',5A2/20(1X,A2))"};
const frame::Layout kNormedTitle{
    "(/' NORMED ORTHOGONAL POLONOMIALS GENERATED FOR VAR',4A2/20(1X,A2))"};

bool firstLevelLowest(DesignCardKind kind) {
  return kind == DesignCardKind::OrthogonalPolynomialsFirstLowest ||
         kind == DesignCardKind::NormedOrthogonalPolynomialsFirstLowest;
}

bool normedCard(DesignCardKind kind) {
  return kind == DesignCardKind::NormedOrthogonalPolynomialsFirstHighest ||
         kind == DesignCardKind::NormedOrthogonalPolynomialsFirstLowest;
}

}  // namespace

bool DesignProcessor::polynomials(DesignCardKind kind, std::span<std::int32_t> variables) {
  // The loop below joins only neighbours, so equal level counts must stand together first. The
  // list is arranged in the control vector itself.
  arrangeByLevelCount(variables, [this](std::int32_t v) { return levelsOf(v); });
  std::size_t first = 0;
  while (first < variables.size()) {
    const std::int32_t levels = levelsOf(variables[first]);
    std::size_t end = first + 1;
    while (end < variables.size() && levelsOf(variables[end]) == levels) ++end;
    // Level counts 3, 3, 4 give a group of two and a group of one. Each group sets its headers
    // before the next one asks for a start, which keeps their matrices from overlapping.
    if (!polynomialGroup(kind, variables.subspan(first, end - first))) return false;
    first = end;
  }
  return true;
}

bool DesignProcessor::polynomialGroup(DesignCardKind kind, std::span<const std::int32_t> group) {
  const std::int32_t levels = levelsOf(group[0]);
  if (levels == 2) twoLevelIgnored();
  const std::int32_t start = nextMatrixStart();
  if (!storageFits(start, levels)) return false;
  // The start had to be found before this line, because the new headers change what
  // nextMatrixStart returns. Two-level variables get 0 and no matrix.
  setHeaders(group, levels == 2 ? 0 : start);
  if (levels == 2) return true;
  // A plain request with more levels than the integer method takes goes to the normed polynomials
  // instead, and is then listed under the normed title.
  if (!normedCard(kind) && levels <= kMaxIntegerPolynomialLevels) {
    integerPolynomialMatrix(group, start, levels, firstLevelLowest(kind));
  } else {
    normedPolynomialMatrix(group, start, levels, firstLevelLowest(kind));
  }
  return true;
}

void DesignProcessor::integerPolynomialMatrix(std::span<const std::int32_t> group,
                                              std::int32_t start, std::int32_t levels,
                                              bool firstLevelLowest) {
  constexpr std::size_t kMaxWords = kMaxIntegerPolynomialLevels * (kMaxIntegerPolynomialLevels - 1);
  // Sized for the largest level count allowed here; a smaller matrix uses the first L(L-1)
  // entries, such as 6 for 3 levels.
  std::array<std::int32_t, kMaxWords> integers{};
  const std::span<float> words = matrix(start, levels);
  const std::span<std::int32_t> rows = std::span<std::int32_t>(integers).first(words.size());
  integerPolynomials(levels, firstLevelLowest, rows);
  for (std::size_t i = 0; i < words.size(); ++i) words[i] = static_cast<float>(rows[i]);
  report_.write(kIntegerTitle, {letters(group)});
  for (std::int32_t r = 1; r < levels; ++r) echoRow(matrixRow(start, levels, r));
  // Comes after the echo, since it divides each row in place: the integers are shown first, then
  // the resulting T rows.
  convertToT(start, levels);
}

void DesignProcessor::normedPolynomialMatrix(std::span<const std::int32_t> group,
                                             std::int32_t start, std::int32_t levels,
                                             bool firstLevelLowest) {
  // These rows are stored as generated; unlike the integer ones they do not go through convertToT.
  normedPolynomials(levels, firstLevelLowest, matrix(start, levels));
  report_.write(kNormedTitle, {letters(group)});
  for (std::int32_t r = 1; r < levels; ++r) echoRow(matrixRow(start, levels, r));
}

}  // namespace loglinear
