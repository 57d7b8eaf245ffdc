// Statement lines, the command input, and the numeric argument fields.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "frame/records.h"

namespace frame {

// One 80-column record of the command file: a shorter record padded with
// blanks, a longer one cut at column 80.
class StatementLine {
 public:
  StatementLine() { cols_.fill(' '); }
  explicit StatementLine(std::string_view record);

  std::string_view text() const { return {cols_.data(), cols_.size()}; }
  // Column c, counted from 1; column 81 and beyond read as a blank.
  char column(int c) const { return c >= 1 && c <= 80 ? cols_[c - 1] : ' '; }
  // Columns first to last (1-based, inclusive).
  std::string_view columns(int first, int last = 80) const {
    return text().substr(first - 1, last - first + 1);
  }
  std::string_view keyword() const { return text().substr(0, 3); }
  bool blankFrom(int first, int last = 80) const {
    return columns(first, last).find_first_not_of(' ') == std::string_view::npos;
  }

 private:
  std::array<char, 80> cols_;
};

// The command file, with room to hand back one line read ahead.
class CommandInput final : public RecordSource {
 public:
  explicit CommandInput(RecordSource& source, std::string name = "commands")
      : source_(&source), name_(std::move(name)) {}
  // The command file's name, for the run-time error messages.
  const std::string& name() const { return name_; }
  ReadStatus nextRecord(std::string& record) override;
  ReadStatus readStatement(StatementLine& line);
  // The next read returns this line again (a MODEL continuation read that
  // found no continuation).
  void pushBack(const StatementLine& line);

 private:
  RecordSource* source_;
  std::string name_;
  std::optional<std::string> pushed_;
};

// One BlankDelimitedToken: its value, and the column of the blank that ends
// it (where the scan goes on).
struct BlankDelimitedToken {
  std::int32_t value;
  int endColumn;
};

// The first token that starts at or after `fromColumn`: a blank followed by
// a non-blank; nullopt when there is none, or when it is still open at
// column 80 (then it is dropped).
std::optional<BlankDelimitedToken> nextBlankDelimitedToken(const StatementLine& line,
                                                           int fromColumn);

// The tokens from `firstColumn` on: each token's field (its leading blank
// and at most seven further columns) read as an integer, blanks ignored.  A
// token still open at column 80 is dropped.  A malformed token ends the run
// with the run-time error.
std::vector<std::int32_t> scanBlankDelimitedTokens(const StatementLine& line, int firstColumn);

// Numeric argument fields, read as (BN,Iw) or (BN,Fw.0) with w the field's
// length.  A field that is no number ends the run with the run-time error.
std::int32_t readIntegerField(std::string_view field);
float readRealField32(std::string_view field);
double readRealField64(std::string_view field);

}  // namespace frame
