/*
 * Turns command-file records into 80-column statement lines and reads numbers out of their
 * columns. Records come from the underlying source unless a pushed-back line is waiting, which
 * goes first. Numeric fields are read through a layout built to their length, and a malformed one
 * ends the run through ioFailure, so callers get no error to check.
 */
#include "frame/statements.h"

#include <string>

#include "frame/layout.h"
#include "frame/reading.h"
#include "frame/runtime.h"

namespace frame {

StatementLine::StatementLine(std::string_view record) {
  cols_.fill(' ');
  record.copy(cols_.data(), std::min<std::size_t>(record.size(), cols_.size()));
}

ReadStatus CommandInput::nextRecord(std::string& record) {
  if (pushed_) {
    record = std::move(*pushed_);
    pushed_.reset();
    return ReadStatus::Ok;
  }
  return source_->nextRecord(record);
}

ReadStatus CommandInput::readStatement(StatementLine& line) {
  std::string record;
  ReadStatus status = nextRecord(record);
  // At end of file or on a read failure the caller's line keeps its old contents.
  if (status == ReadStatus::Ok) line = StatementLine(record);
  return status;
}

// There is one slot, so a second push before the next read replaces the first.
void CommandInput::pushBack(const StatementLine& line) { pushed_ = std::string(line.text()); }

namespace {

// An argument field read with (BN,Iw) or (BN,Fw.0), w its length.
template <class T>
T readField(std::string_view field, char descriptor, IoError error) {
  // An 8-column integer field gives "(BN,I8)" and a 5-column real field "(BN,F5.0)"; an empty
  // field is given width 1.
  std::string layoutText = "(BN," + std::string(1, descriptor) +
                           std::to_string(std::max<std::size_t>(field.size(), 1)) +
                           (descriptor == 'F' ? ".0)" : ")");
  Layout layout(layoutText);
  T value{};
  if (readInternal(field, layout, std::span<T>(&value, 1)) != ReadOutcome::Done) {
    ioFailure(error, IoStatement::Read, "internal");
  }
  return value;
}

}  // namespace

std::int32_t readIntegerField(std::string_view field) {
  return readField<std::int32_t>(field, 'I', IoError::InvalidInteger);
}

float readRealField32(std::string_view field) {
  return readField<float>(field, 'F', IoError::InvalidReal);
}

double readRealField64(std::string_view field) {
  return readField<double>(field, 'F', IoError::InvalidReal);
}

std::optional<BlankDelimitedToken> nextBlankDelimitedToken(const StatementLine& line,
                                                           int fromColumn) {
  for (int i = fromColumn; i <= 80; ++i) {
    // With blanks in columns 5 and 8, "12" in 6-7 and "7" in 9, a scan from 5 reads columns 5-7 as
    // 12 and returns endColumn 8; that same blank then opens the token 7.
    if (line.column(i) != ' ' || line.column(i + 1) == ' ') continue;
    int end = i + 1;  // the blank that ends the token
    while (end <= 80 && line.column(end) != ' ') ++end;
    if (end > 80) return std::nullopt;
    // The field: the token's leading blank and at most seven more columns.
    return BlankDelimitedToken{readIntegerField(line.columns(i, std::min(end - 1, i + 7))), end};
  }
  return std::nullopt;
}

std::vector<std::int32_t> scanBlankDelimitedTokens(const StatementLine& line, int firstColumn) {
  std::vector<std::int32_t> tokens;
  for (auto token = nextBlankDelimitedToken(line, firstColumn); token;
       token = nextBlankDelimitedToken(line, token->endColumn)) {
    tokens.push_back(token->value);
  }
  return tokens;
}

}  // namespace frame
