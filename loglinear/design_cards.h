// The design cards of a DESIGN statement and their processing: the kinds of
// request, the variable lists, the contrast matrices and their storage.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

#include "frame/messages.h"
#include "frame/statements.h"
#include "loglinear/state.h"

namespace loglinear {

// The kind of a design card, with its code.
enum class DesignCardKind : std::int32_t {
  EndOfDesign = 0,
  UserTMatrix = 1,
  UserXMatrix = 2,
  ReturnToDefault = 3,
  SameMatrix = 4,
  OrthogonalPolynomialsFirstHighest = 5,
  OrthogonalPolynomialsFirstLowest = 6,
  NormedOrthogonalPolynomialsFirstHighest = 7,
  NormedOrthogonalPolynomialsFirstLowest = 8,
};

// The kind that columns 1 and 8 of a card select; nullopt when they select
// none (the card continues the kind of the card before it).
std::optional<DesignCardKind> selectedKind(const frame::StatementLine& card);

// Where the cards and the matrix rows come from.  Neither read returns on
// a failure: the end of the file or a bad value ends the run.
class DesignInput {
 public:
  virtual ~DesignInput() = default;
  virtual frame::StatementLine nextCard() = 0;
  // One free-field read of a row's values.
  virtual void readRow(std::span<float> row) = 0;
};

// processDesignMatrices on a given input: reads the cards up to the end
// card and stores the headers and matrices.  False after a failure, which
// has written its error layout or block and counted it.
[[nodiscard]] bool processDesignCards(LogLinearState& state, DesignInput& input,
                                      frame::Report& report);

// The state of one DESIGN statement.  Each step returns false when it has
// written the failure that ends the statement.
class DesignProcessor {
 public:
  DesignProcessor(LogLinearState& state, DesignInput& input, frame::Report& report)
      : state_(state), input_(input), report_(report) {}

  bool run();

 private:
  // A card's kind and its variable list (words 2 on of the control vector).
  struct Card {
    DesignCardKind kind;
    std::span<std::int32_t> variables;
  };
  // The next card; one that selects no kind keeps the kind `current`.
  Card readCard(DesignCardKind current);
  bool request(DesignCardKind kind, std::span<std::int32_t> variables);
  bool userMatrix(DesignCardKind kind, std::span<const std::int32_t> variables);
  bool userXMatrix(std::span<const std::int32_t> variables, std::int32_t start,
                   std::int32_t levels);
  void returnToDefault(std::span<const std::int32_t> variables);
  bool sameMatrix(std::span<const std::int32_t> variables);
  bool polynomials(DesignCardKind kind, std::span<std::int32_t> variables);
  bool polynomialGroup(DesignCardKind kind, std::span<const std::int32_t> group);
  void integerPolynomialMatrix(std::span<const std::int32_t> group, std::int32_t start,
                               std::int32_t levels, bool firstLevelLowest);
  void normedPolynomialMatrix(std::span<const std::int32_t> group, std::int32_t start,
                              std::int32_t levels, bool firstLevelLowest);
  bool endOfDesign();
  void twoLevelIgnored();
  bool invalidInput();

  // Room for a matrix of L(L-1) words at position `start`; false after the
  // storage block.
  bool storageFits(std::int32_t start, std::int32_t levels);
  std::int32_t nextMatrixStart() const;
  // x / (x . x) for every row, echoed under RESULTING T MATRIX.
  void convertToT(std::int32_t start, std::int32_t levels);
  void echoRow(std::span<const float> row);

  std::int32_t levelsOf(std::int32_t variable) const;
  std::int32_t header(std::int32_t variable) const;
  void setHeader(std::int32_t variable, std::int32_t value);
  void setHeaders(std::span<const std::int32_t> variables, std::int32_t value);
  // Row r (1 to L-1) of the matrix at position `start`, and the whole matrix.
  std::span<float> matrixRow(std::int32_t start, std::int32_t levels, std::int32_t r);
  std::span<float> matrix(std::int32_t start, std::int32_t levels);
  // The letters of the variables, for a write.
  std::span<const std::string_view> letters(std::span<const std::int32_t> variables);

  LogLinearState& state_;
  DesignInput& input_;
  frame::Report& report_;
  std::array<std::string_view, 79> letterScratch_{};
};

}  // namespace loglinear
