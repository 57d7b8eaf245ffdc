/*
 * Turns the letters of a model statement into columns of ascending variable numbers in the work
 * array. The text is first encoded as words, where a run of nonzero words is one margin and a zero
 * ends it. Options are taken from the words before the scan, because a continuation line
 * overwrites them. Margins contained in others are swapped behind the ones to fit, and only then
 * is the space reserved. Until that point columns go into free space, and the capacity count alone
 * keeps them inside the array.
 */
#include "loglinear/model_card.h"

#include "frame/runtime.h"
#include "loglinear/degrees_of_freedom.h"
#include "loglinear/margin_matrix.h"
#include "loglinear/report_layouts.h"
#include "loglinear/work_space.h"

namespace loglinear {
namespace {

constexpr std::int32_t kTaken = 100;  // above every variable number

static const frame::Layout kContinuationEcho{"(A80)"};
static const frame::Layout kEqualProbabilityLine{
    "(/' NO MARGINS FIT -- EQUAL CELL PROBABILITY MODEL')"};
static const frame::Layout kLimits{"(/' MAXIMUM ITERATIONS = ',I6/' TOLERANCE LEVEL = ',F10.6/)"};

enum class ScanOutcome { LineDone, Invalid, OutOfStorage };

class ModelCardParser {
 public:
  ModelCardParser(LogLinearState& state, std::int32_t capacity, RunContext context)
      : state_(state),
        context_(context),
        matrix_(state.Work, state.NextFree, state.VariableCount),
        capacity_(capacity) {}

  bool run();

 private:
  std::int32_t& word(std::int32_t p) { return state_.ControlVector[p - 1]; }
  void applyOptions();
  ScanOutcome scanLine(std::int32_t s);
  bool storeMargin(std::int32_t s, std::int32_t e);
  bool readContinuation();
  bool contains(std::int32_t outer, std::int32_t inner) const;
  void markRedundantMargins(std::int32_t requested);
  std::int32_t moveFittedMarginsFirst(std::int32_t requested);
  void storageError();

  LogLinearState& state_;
  RunContext context_;
  MarginMatrix matrix_;
  std::int32_t capacity_;
  std::int32_t m_ = 1;  // the next margin number
};

// The flags from words 3 to 9: every flag keeps its value except PrintTaus,
// which is cleared without PrintParameters.
void ModelCardParser::applyOptions() {
  state_.PrintMarginals = false;
  state_.PrintCellTables = true;
  state_.PrintParameters = false;
  state_.PrintTaus = false;
  state_.UseStartTable = false;
  if (word(3) > 0) state_.PrintCellTables = false;
  if (word(4) > 0) state_.PrintParameters = true;
  if (word(4) > 1) state_.PrintTaus = true;
  if (word(5) > 0) state_.UseStartTable = true;
  if (word(7) > 0) state_.PrintMarginals = true;
  // Unlike the flags, which are reset first, a preferred variable changes only when its word is
  // set; 0 leaves the one the state already holds.
  if (word(8) > 0) state_.PreferredRowVariable = word(8);
  if (word(9) > 0) state_.PreferredColumnVariable = word(9);
}

// Column m := the run of words s .. e, sorted; false when a variable repeats.
bool ModelCardParser::storeMargin(std::int32_t s, std::int32_t e) {
  for (std::int32_t row = 1; row <= state_.VariableCount; ++row) matrix_.set(row, m_, 0);
  std::int32_t previous = 0;
  // Each row takes the smallest word still left; rows and words are equal in number, so a taken
  // word is not picked again. Equal variables come out side by side: 1, 2, 1 yields 1 and then 1
  // again, which is refused.
  for (std::int32_t row = 1; row <= e - s + 1; ++row) {
    std::int32_t smallest = s;
    for (std::int32_t w = s + 1; w <= e; ++w) {
      if (word(w) < word(smallest)) smallest = w;
    }
    const std::int32_t value = word(smallest);
    if (value == previous) return false;
    matrix_.set(row, m_, value);
    word(smallest) = kTaken;
    previous = value;
  }
  return true;
}

ScanOutcome ModelCardParser::scanLine(std::int32_t s) {
  while (s <= 80) {
    std::int32_t e = s - 1;
    for (std::int32_t w = s; w <= 80 && word(w) != 0; ++w) {
      if (word(w) > state_.VariableCount) return ScanOutcome::Invalid;
      e = w;
    }
    if (e < s) {
      ++s;
      continue;
    }
    // A longer run must repeat a variable, and its extra rows would spill into the next column, so
    // it is refused before anything is stored.
    if (e - s + 1 > state_.VariableCount) return ScanOutcome::Invalid;
    // No column may be written outside the work array.
    if (capacity_ <= 0) return ScanOutcome::OutOfStorage;
    if (!storeMargin(s, e)) return ScanOutcome::Invalid;
    ++m_;
    // Leaves at least two free columns behind the stored margins. With a capacity of 5 three
    // margins pass, and the fourth makes m_ 5 and ends the scan.
    if (m_ >= capacity_) return ScanOutcome::OutOfStorage;
    // Word e + 1 is the zero that ended the run, or lies past word 80, so the scan resumes after
    // it. Words 11 to 14 holding 1, 2, 0, 3 give margin 1 2 with e = 12, then margin 3 from s =
    // 14.
    s = e + 2;
  }
  return ScanOutcome::LineDone;
}

// Reads the line after the model text: a blank column 1 makes it a
// continuation line (echoed and encoded); any other line goes back to the
// statement loop, and so does the end of the command file, which the loop
// then meets itself.
bool ModelCardParser::readContinuation() {
  frame::StatementLine line;
  switch (context_.commands.readStatement(line)) {
    case frame::ReadStatus::Ok:
      break;
    case frame::ReadStatus::EndOfFile:
      return false;
    case frame::ReadStatus::ReadError:
      frame::ioFailure(frame::IoError::ReadFailure, frame::IoStatement::Read,
                       context_.commands.name());
  }
  if (line.column(1) != ' ') {
    context_.commands.pushBack(line);
    return false;
  }
  context_.report.write(kContinuationEcho, {line.text()});
  // Asterisks take no word, so a line may fill fewer than 80; without the clearing, leftover words
  // of the line before would be scanned again as margins.
  state_.ControlVector.fill(0);
  encodeModelText(state_, line, 1, 1);
  return true;
}

// Every variable of margin `inner` is a variable of margin `outer`.
bool ModelCardParser::contains(std::int32_t outer, std::int32_t inner) const {
  const std::int32_t rows = state_.VariableCount;
  std::int32_t o = 1;
  // Both columns ascend, so one forward walk is enough. For outer 1 2 4 and inner 2 4, o skips 1
  // and matches 2 and 4; for inner 3 it stops at 4 and the answer is false.
  for (std::int32_t i = 1; i <= rows && matrix_.at(i, inner) != 0; ++i) {
    while (o <= rows && matrix_.at(o, outer) != 0 && matrix_.at(o, outer) < matrix_.at(i, inner))
      ++o;
    if (o > rows || matrix_.at(o, outer) != matrix_.at(i, inner)) return false;
    ++o;
  }
  return true;
}

// A margin is marked redundant by negating its row 1.
void ModelCardParser::markRedundantMargins(std::int32_t requested) {
  for (std::int32_t margin = 2; margin <= requested; ++margin) {
    for (std::int32_t j = 1; j < margin; ++j) {
      // A marked margin can be passed over, since the margin that contains it also contains
      // whatever it does. Of two equal margins the later one is marked, because the test for it
      // comes first.
      if (matrix_.at(1, j) < 0) continue;
      if (contains(j, margin)) {
        matrix_.set(1, margin, -matrix_.at(1, margin));
        break;
      }
      if (contains(margin, j)) matrix_.set(1, j, -matrix_.at(1, j));
    }
  }
}

std::int32_t ModelCardParser::moveFittedMarginsFirst(std::int32_t requested) {
  std::int32_t fitted = 0;
  for (std::int32_t margin = 1; margin <= requested; ++margin) {
    if (matrix_.at(1, margin) < 0) {
      matrix_.set(1, margin, -matrix_.at(1, margin));
      continue;
    }
    ++fitted;
    // The swap moves an earlier redundant column, its row 1 positive again, behind the fitted
    // ones. Margins A, AB, C with A marked become AB, A, C and then AB, C, A, and 2 is returned.
    for (std::int32_t row = 1; row <= state_.VariableCount; ++row) {
      const std::int32_t held = matrix_.at(row, fitted);
      matrix_.set(row, fitted, matrix_.at(row, margin));
      matrix_.set(row, margin, held);
    }
  }
  return fitted;
}

// The request always exceeds the free space, so it writes the storage block.
void ModelCardParser::storageError() {
  static_cast<void>(reserveWorkSpace(state_, context_.report, ReserveMode::More,
                                     state_.VariableCount * (m_ - 1 + 2)));
}

bool ModelCardParser::run() {
  applyOptions();
  for (std::int32_t s = 11;; s = 1) {
    const ScanOutcome outcome = scanLine(s);
    if (outcome == ScanOutcome::Invalid) {
      writeInvalidModel(context_.report);
      return false;
    }
    if (outcome == ScanOutcome::OutOfStorage) {
      storageError();
      return false;
    }
    if (!readContinuation()) break;
  }

  state_.RequestedMarginCount = m_ - 1;
  state_.FittedMarginCount = state_.RequestedMarginCount;
  state_.EqualProbabilityModel = state_.RequestedMarginCount == 0;
  if (state_.EqualProbabilityModel) {
    // One column of zeros stands for the empty model, so loops over the margins still find a
    // column to read.
    state_.RequestedMarginCount = 1;
    state_.FittedMarginCount = 1;
  } else if (state_.RequestedMarginCount > 1) {
    markRedundantMargins(state_.RequestedMarginCount);
    state_.FittedMarginCount = moveFittedMarginsFirst(state_.RequestedMarginCount);
  }

  // A failure still lets the section's lines follow before the run ends.
  const bool reserved = reserveWorkSpace(state_, context_.report, ReserveMode::More,
                                         state_.VariableCount * state_.RequestedMarginCount);
  if (state_.EqualProbabilityModel && reserved) {
    for (std::int32_t row = 1; row <= state_.VariableCount; ++row) matrix_.set(row, 1, 0);
  }
  countDegreesOfFreedom(state_, matrix_, state_.FittedMarginCount,
                        matrix_.after(state_.RequestedMarginCount));
  if (state_.EqualProbabilityModel) context_.report.write(kEqualProbabilityLine);
  frame::CommonSettings& settings = context_.settings;
  if (settings.MaxIterations <= 0) settings.MaxIterations = 100;
  if (settings.Tolerance32 <= 0.0f) settings.Tolerance32 = 0.001f;
  context_.report.write(frame::kSeparatorRuleBetweenEmpty);
  context_.report.write(kLimits, {settings.MaxIterations, settings.Tolerance32});
  return reserved;
}

}  // namespace

void encodeModelText(LogLinearState& state, const frame::StatementLine& line, int firstColumn,
                     int firstWord) {
  int p = firstWord;
  for (int c = firstColumn; c <= 80 && p <= 80; ++c) {
    const char ch = line.column(c);
    // A*B and AB both give the words 1, 2 and so one margin, while a comma or blank becomes the 0
    // that separates two.
    if (ch == '*') continue;
    state.ControlVector[p - 1] = ch >= 'A' && ch <= 'Z' ? ch - 'A' + 1 : 0;
    ++p;
  }
}

bool parseModelCard(LogLinearState& state, std::int32_t marginCapacity, RunContext context) {
  return ModelCardParser(state, marginCapacity, context).run();
}

void writeInvalidModel(frame::Report& report) { report.errorBlock({" INVALID MODEL REQUESTED."}); }

}  // namespace loglinear
