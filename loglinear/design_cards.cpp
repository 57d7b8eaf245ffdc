/*
 * Turns design cards into contrast matrices in the work array and a header per variable, which
 * holds the 1-based position of its matrix, or 0 for the default. The loop in run reads a card,
 * and request checks its variable list and passes it to the step for its kind. A step that stores
 * a matrix asks nextMatrixStart for a place, checks the room and then sets the headers. That order
 * matters because the headers are the record of which words are in use, and endOfDesign derives
 * the final extent from them.
 */
#include "loglinear/design_cards.h"

#include <algorithm>
#include <cfloat>

#include "frame/layout.h"
#include "frame/numeric.h"
#include "loglinear/cross_table.h"
#include "loglinear/polynomials.h"
#include "loglinear/work_space.h"

namespace loglinear {

using frame::ext;
using frame::f32;

namespace {

const frame::Layout kOpening{"(/' PROCESSING OF INPUT DESIGN MATRICES')"};
const frame::Layout kTwoLevel{"(/' REQUEST IGNORED FOR TWO LEVEL VARIABLES')"};
const frame::Layout kInputT{"(/' INPUT T MATRIX')"};
const frame::Layout kInputX{"(/' INPUT X MATRIX')"};
const frame::Layout kResultingT{"(/' RESULTING T MATRIX')"};
const frame::Layout kRow{"(1X,11F12.5)"};
const frame::Layout kReturned{"(/' VARIABLES RETURNED TO DEFAULT'/20(1X,A2))"};
const frame::Layout kSameMatrix{"(/' VARIABLES GIVEN SAME MATRIX AS VAR',1X,A2/20(1X,A2))"};
const frame::Layout kInvalid{"(1X,'++ERROR'/1X,'DESIGN INPUT INCORRECTLY.'/1X/1X,'++ERROR')"};
const frame::Layout kEnd{"(/' END OF DESIGN INPUT PROCESSING'//1X,79('-')/)"};

// Columns 9 to 80 give at most this many letters.
constexpr std::size_t kMaxListedVariables = 71;

// The kind is kept in word 1 of the control vector as 50 + its code.
constexpr std::int32_t kKindBase = 50;

// An X row can be converted when the sum of its squares, rounded as the
// conversion rounds it, is a positive 32-bit value.
bool convertible(std::span<const float> row) {
  float sum = 0.0f;
  for (float value : row) {
    // The test against FLT_MAX comes before the rounding, so a sum too large for a float is
    // refused: a value of 1e20 gives 1e40. At the other end, a row holding only 1e-30 has squares
    // of 1e-60, which round to 0 and fail the final test.
    const ext partial = ext(sum) + ext(value) * value;
    if (partial > FLT_MAX) return false;
    sum = f32(partial);
  }
  return sum > 0.0f;
}

}  // namespace

std::optional<DesignCardKind> selectedKind(const frame::StatementLine& card) {
  const char kindColumn = card.column(8);
  switch (card.column(1)) {
    case ' ':
    case 'E':
      return DesignCardKind::EndOfDesign;
    case 'D':
      return DesignCardKind::ReturnToDefault;
    case 'S':
      if (kindColumn == 'T') return DesignCardKind::UserTMatrix;
      if (kindColumn == 'X') return DesignCardKind::UserXMatrix;
      if (kindColumn == 'M') return DesignCardKind::SameMatrix;
      // An S card with some other letter in column 8 is not an error here; it continues the kind
      // of the card before it.
      return std::nullopt;
    case 'P':
      if (kindColumn == 'O') return DesignCardKind::OrthogonalPolynomialsFirstHighest;
      if (kindColumn == 'I') return DesignCardKind::OrthogonalPolynomialsFirstLowest;
      return std::nullopt;
    case 'N':
      if (kindColumn == 'O') return DesignCardKind::NormedOrthogonalPolynomialsFirstHighest;
      if (kindColumn == 'I') return DesignCardKind::NormedOrthogonalPolynomialsFirstLowest;
      return std::nullopt;
    default:
      return std::nullopt;
  }
}

bool processDesignCards(LogLinearState& state, DesignInput& input, frame::Report& report) {
  return DesignProcessor(state, input, report).run();
}

bool DesignProcessor::run() {
  report_.write(frame::kSeparatorRuleAfterEmpty);
  report_.write(kOpening);
  // With this start value, a first card that selects no kind ends the design input.
  DesignCardKind kind = DesignCardKind::EndOfDesign;
  for (;;) {
    const Card card = readCard(kind);
    kind = card.kind;
    if (kind == DesignCardKind::EndOfDesign) return endOfDesign();
    if (!request(kind, card.variables)) return false;
  }
}

DesignProcessor::Card DesignProcessor::readCard(DesignCardKind current) {
  const frame::StatementLine card = input_.nextCard();
  const DesignCardKind kind = selectedKind(card).value_or(current);
  auto& control = state_.ControlVector;
  control[0] = kKindBase + static_cast<std::int32_t>(kind);
  std::fill(control.begin() + 1, control.end(), 0);
  std::size_t count = 0;
  for (int c = 9; c <= 80 && count < kMaxListedVariables; ++c) {
    const char letter = card.column(c);
    if (letter >= 'A' && letter <= 'Z') control[1 + count++] = letter - 'A' + 1;
  }
  // The list is a view of the control vector, not a copy: it holds until the next card is read,
  // and the polynomial step arranges it in place.
  return {kind, std::span<std::int32_t>(control).subspan(1, count)};
}

bool DesignProcessor::request(DesignCardKind kind, std::span<std::int32_t> variables) {
  if (variables.empty()) return invalidInput();
  // A letter beyond the table's variables names nothing to index.
  for (std::int32_t v : variables) {
    if (v > state_.VariableCount) return invalidInput();
  }
  switch (kind) {
    case DesignCardKind::UserTMatrix:
    case DesignCardKind::UserXMatrix:
      return userMatrix(kind, variables);
    case DesignCardKind::ReturnToDefault:
      returnToDefault(variables);
      return true;
    case DesignCardKind::SameMatrix:
      return sameMatrix(variables);
    case DesignCardKind::OrthogonalPolynomialsFirstHighest:
    case DesignCardKind::OrthogonalPolynomialsFirstLowest:
    case DesignCardKind::NormedOrthogonalPolynomialsFirstHighest:
    case DesignCardKind::NormedOrthogonalPolynomialsFirstLowest:
      return polynomials(kind, variables);
    case DesignCardKind::EndOfDesign:
      break;
  }
  return true;
}

bool DesignProcessor::userMatrix(DesignCardKind kind, std::span<const std::int32_t> variables) {
  const std::int32_t levels = levelsOf(variables[0]);
  for (std::int32_t v : variables) {
    if (levelsOf(v) != levels) return invalidInput();
  }
  // For two levels the rows are still read, so that the input stands at the next card, but the
  // headers become 0 and the values have no effect.
  if (levels == 2) twoLevelIgnored();
  // Taken before the headers change: a variable's old matrix still counts as in use, so the new
  // one goes after it.
  const std::int32_t start = nextMatrixStart();
  if (!storageFits(start, levels)) return false;
  // Values a short row leaves unread are 0, not old words.
  std::ranges::fill(matrix(start, levels), 0.0f);
  if (kind == DesignCardKind::UserXMatrix) return userXMatrix(variables, start, levels);
  setHeaders(variables, levels == 2 ? 0 : start);
  if (levels > 2) report_.write(kInputT);
  for (std::int32_t r = 1; r < levels; ++r) {
    std::span<float> row = matrixRow(start, levels, r);
    input_.readRow(row);
    if (levels > 2) echoRow(row);
  }
  return true;
}

// An X matrix: every row is read before anything is shown, so that a row
// that cannot be converted is refused before the card changes anything.
bool DesignProcessor::userXMatrix(std::span<const std::int32_t> variables, std::int32_t start,
                                  std::int32_t levels) {
  for (std::int32_t r = 1; r < levels; ++r) input_.readRow(matrixRow(start, levels, r));
  if (levels == 2) {
    setHeaders(variables, 0);
    return true;
  }
  for (std::int32_t r = 1; r < levels; ++r) {
    if (!convertible(matrixRow(start, levels, r))) return invalidInput();
  }
  setHeaders(variables, start);
  if (levels > 2) {
    report_.write(kInputX);
    for (std::int32_t r = 1; r < levels; ++r) echoRow(matrixRow(start, levels, r));
  }
  convertToT(start, levels);
  return true;
}

void DesignProcessor::returnToDefault(std::span<const std::int32_t> variables) {
  report_.write(kReturned, {letters(variables)});
  // Only the headers change. The matrix words stay, and their room is taken again once no header
  // reaches that far.
  setHeaders(variables, 0);
}

bool DesignProcessor::sameMatrix(std::span<const std::int32_t> variables) {
  if (variables.size() < 2) return invalidInput();
  const std::int32_t first = variables[0];
  const std::int32_t levels = levelsOf(first);
  for (std::int32_t v : variables.subspan(1)) {
    if (levelsOf(v) != levels) return invalidInput();
    // Copies the position, not the matrix, so both variables share the same words: with A at 7, B
    // becomes 7. If the first variable has the default, its 0 is passed on as well.
    setHeader(v, header(first));
  }
  const std::span<const std::string_view> names = letters(variables);
  report_.write(kSameMatrix, {names.front(), names.subspan(1)});
  return true;
}

bool DesignProcessor::endOfDesign() {
  report_.write(kEnd);
  // One past the furthest matrix in use; the header's end when there is none.
  state_.DesignDataEnd = state_.designDataStart() + nextMatrixStart() - 1;
  return reserveWorkSpace(state_, report_, ReserveMode::UpTo, state_.DesignDataEnd - 1);
}

void DesignProcessor::twoLevelIgnored() { report_.write(kTwoLevel); }

bool DesignProcessor::invalidInput() {
  report_.write(kInvalid);
  ++report_.errorCount;
  return false;
}

bool DesignProcessor::storageFits(std::int32_t start, std::int32_t levels) {
  // Position 1 is the first data word, and the result is the last word used, hence the 2 taken
  // off. With data from word 100, start 1 and 3 levels, it is 100 + 1 + 6 - 2 = 105.
  const std::int32_t last = state_.designDataStart() + start + levels * (levels - 1) - 2;
  if (last <= state_.MaxStorage) return true;
  // Past the work array: the reservation writes the storage block.
  static_cast<void>(reserveWorkSpace(state_, report_, ReserveMode::UpTo, last));
  return false;
}

// Past the furthest end of a matrix that a header refers to (a one-level
// variable's empty matrix ends where it starts), or position 1.
std::int32_t DesignProcessor::nextMatrixStart() const {
  std::int32_t next = 1;
  for (std::int32_t v = 1; v <= state_.VariableCount; ++v) {
    const std::int32_t start = header(v);
    if (start == 0) continue;
    const std::int32_t levels = levelsOf(v);
    // The maximum is needed because starts need not rise with the variable number. A 3-level
    // matrix at 13 gives 19 and a 4-level one at 1 gives 13, so the next start is 19. Gaps lower
    // down are not filled.
    next = std::max(next, start + levels * (levels - 1));
  }
  return next;
}

void DesignProcessor::convertToT(std::int32_t start, std::int32_t levels) {
  report_.write(kResultingT);
  for (std::int32_t r = 1; r < levels; ++r) {
    std::span<float> row = matrixRow(start, levels, r);
    // Taken before the division, which overwrites the row. For -1, 0, 1 the sum is 2 and the row
    // becomes -0.5, 0, 0.5. The sum must not be 0; userXMatrix checks this with convertible
    // beforehand.
    const float sum = roundedSquareSum(row);
    for (float& value : row) value = f32(ext(value) / sum);
    echoRow(row);
  }
}

// The upper limit of 11 matches the fields of kRow. A line width of 80 gives 6 values per record,
// so a row of 14 is written as 6, 6 and 2.
void DesignProcessor::echoRow(std::span<const float> row) {
  // A report narrower than one field still shows one value per record.
  const std::size_t valuesPerLine =
      static_cast<std::size_t>(std::clamp<std::int32_t>(state_.LineWidth / 12, 1, 11));
  for (std::size_t first = 0; first < row.size(); first += valuesPerLine) {
    report_.write(kRow, {row.subspan(first, std::min(valuesPerLine, row.size() - first))});
  }
}

std::int32_t DesignProcessor::levelsOf(std::int32_t variable) const {
  return state_.levelCount(variable);
}

std::int32_t DesignProcessor::header(std::int32_t variable) const {
  return state_.designHeader(variable);
}

void DesignProcessor::setHeader(std::int32_t variable, std::int32_t value) {
  state_.setDesignHeader(variable, value);
}

void DesignProcessor::setHeaders(std::span<const std::int32_t> variables, std::int32_t value) {
  for (std::int32_t v : variables) setHeader(v, value);
}

std::span<float> DesignProcessor::matrix(std::int32_t start, std::int32_t levels) {
  return state_.designData(start, levels * (levels - 1));
}

std::span<float> DesignProcessor::matrixRow(std::int32_t start, std::int32_t levels,
                                            std::int32_t r) {
  return matrix(start, levels)
      .subspan(static_cast<std::size_t>((r - 1) * levels), static_cast<std::size_t>(levels));
}

// The result views letterScratch_, so the next call overwrites it; write the names before asking
// for others. The 71 letters a card can list fit its 79 entries.
std::span<const std::string_view> DesignProcessor::letters(
    std::span<const std::int32_t> variables) {
  for (std::size_t i = 0; i < variables.size(); ++i)
    letterScratch_[i] = variableLetter(variables[i]);
  return std::span<const std::string_view>(letterScratch_).first(variables.size());
}

}  // namespace loglinear
