#include "frame/reading.h"

#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <string>

#include "frame/runtime.h"

namespace frame {
namespace {

// Where the values of a read go, one after another.
class TargetCursor {
 public:
  explicit TargetCursor(Targets targets) : targets_(targets) {}
  bool remains() const { return next_ < size(); }
  bool wantsInteger() const { return std::holds_alternative<std::span<std::int32_t>>(targets_); }
  std::size_t size() const {
    return std::visit([](const auto& s) { return s.size(); }, targets_);
  }
  // Converts the decimal text to the target's width and stores it; false
  // when the value is too large for the target.
  bool storeReal(const std::string& decimal) {
    TrapsOff quiet;  // the library raises overflow for a text that is too large
    if (auto* f = std::get_if<std::span<float>>(&targets_)) {
      float v = std::strtof(decimal.c_str(), nullptr);
      if (std::isinf(v)) return false;
      (*f)[next_++] = v;
    } else if (auto* d = std::get_if<std::span<double>>(&targets_)) {
      double v = std::strtod(decimal.c_str(), nullptr);
      if (std::isinf(v)) return false;
      (*d)[next_++] = v;
    } else {
      return false;
    }
    return true;
  }
  void storeInteger(std::int32_t v) { std::get<std::span<std::int32_t>>(targets_)[next_++] = v; }

 private:
  Targets targets_;
  std::size_t next_ = 0;
};

bool isDigit(char c) { return c >= '0' && c <= '9'; }

// The parts of a number: sign, the digits with the position of the point,
// and the exponent.
struct NumberText {
  bool negative = false;
  std::string digits;
  bool hasPoint = false;
  int pointAfter = 0;  // digits before the point
  bool hasExponent = false;
  long exponent = 0;
};

// [sign] digits [. digits] [(E|D|Q) [sign] digits | sign digits]; the whole
// text must be used.
bool parseNumber(std::string_view s, NumberText& n) {
  std::size_t i = 0;
  if (i < s.size() && (s[i] == '+' || s[i] == '-')) n.negative = s[i++] == '-';
  bool anyDigit = false;
  while (i < s.size() && isDigit(s[i])) {
    n.digits += s[i++];
    anyDigit = true;
  }
  n.pointAfter = static_cast<int>(n.digits.size());
  if (i < s.size() && s[i] == '.') {
    n.hasPoint = true;
    ++i;
    while (i < s.size() && isDigit(s[i])) {
      n.digits += s[i++];
      anyDigit = true;
    }
  }
  if (!anyDigit) return false;
  if (i < s.size()) {
    char c = s[i];
    if (c == 'E' || c == 'e' || c == 'D' || c == 'd' || c == 'Q' || c == 'q') {
      ++i;
    } else if (c != '+' && c != '-') {
      return false;
    }
    bool negativeExponent = false;
    if (i < s.size() && (s[i] == '+' || s[i] == '-')) negativeExponent = s[i++] == '-';
    if (i >= s.size()) return false;
    long e = 0;
    while (i < s.size() && isDigit(s[i])) {
      if (e < 100000) e = e * 10 + (s[i] - '0');
      ++i;
    }
    if (i != s.size()) return false;
    n.hasExponent = true;
    n.exponent = negativeExponent ? -e : e;
  }
  return true;
}

// The decimal text for strtod: digits, a point placed by the field's rules,
// and an exponent that carries the implied point and the scale factor.
std::string decimalText(const NumberText& n, int impliedDecimals, int scale) {
  long exponent = n.exponent;
  std::string out = n.negative ? "-" : "";
  out += n.digits.substr(0, n.pointAfter);
  out += '.';
  out += n.digits.substr(n.pointAfter);
  if (!n.hasPoint) exponent -= impliedDecimals;
  if (!n.hasExponent) exponent -= scale;
  out += 'e';
  out += std::to_string(exponent);
  return out;
}

bool parseInteger(std::string_view s, std::int32_t& value) {
  std::size_t i = 0;
  bool negative = false;
  if (i < s.size() && (s[i] == '+' || s[i] == '-')) negative = s[i++] == '-';
  if (i >= s.size()) return false;
  std::int64_t v = 0;
  for (; i < s.size(); ++i) {
    if (!isDigit(s[i])) return false;
    v = v * 10 + (s[i] - '0');
    if (v > static_cast<std::int64_t>(INT32_MAX) + 1) return false;
  }
  if (negative) v = -v;
  if (v < INT32_MIN || v > INT32_MAX) return false;
  value = static_cast<std::int32_t>(v);
  return true;
}

// ---------------------------------------------------------------- free field

class FreeFieldReader {
 public:
  FreeFieldReader(RecordSource& source, Targets targets) : source_(source), out_(targets) {}

  ReadOutcome run() {
    if (!out_.remains()) return ReadOutcome::Done;
    bool afterValue = false;
    for (;;) {
      if (!skipBlanks()) return status_;
      char c = record_[pos_];
      if (c == ',') {
        if (!afterValue) return ReadOutcome::Done;  // an empty value ends the read
        afterValue = false;
        ++pos_;
        continue;
      }
      if (c == '/') return ReadOutcome::Done;
      std::size_t end = pos_;
      while (end < record_.size() && !isSeparator(record_[end])) ++end;
      std::string_view token(record_.data() + pos_, end - pos_);
      pos_ = end;
      bool endsRead = false;
      if (!value(token, endsRead)) return ReadOutcome::Failure;
      if (endsRead || !out_.remains()) return ReadOutcome::Done;
      afterValue = true;
    }
  }

 private:
  static bool isSeparator(char c) { return c == ' ' || c == '\t' || c == ',' || c == '/'; }

  // Moves to the next character that is not a blank, reading records as
  // needed (the end of a record counts as a blank).
  bool skipBlanks() {
    for (;;) {
      if (haveRecord_) {
        while (pos_ < record_.size() && (record_[pos_] == ' ' || record_[pos_] == '\t')) ++pos_;
        if (pos_ < record_.size()) return true;
      }
      ReadStatus s = source_.nextRecord(record_);
      if (s != ReadStatus::Ok) {
        status_ = s == ReadStatus::EndOfFile ? ReadOutcome::EndOfFile : ReadOutcome::Failure;
        return false;
      }
      haveRecord_ = true;
      pos_ = 0;
    }
  }

  bool value(std::string_view token, bool& endsRead) {
    std::int64_t repeat = 1;
    std::size_t star = token.find('*');
    if (star != std::string_view::npos) {
      std::string_view count = token.substr(0, star);
      if (count.empty()) return false;
      repeat = 0;
      for (char c : count) {
        if (!isDigit(c)) return false;
        repeat = std::min<std::int64_t>(repeat * 10 + (c - '0'), INT32_MAX);
      }
      if (repeat < 1) return false;
      token.remove_prefix(star + 1);
      if (token.empty()) {  // r* with nothing after it
        endsRead = true;
        return true;
      }
    }
    if (out_.wantsInteger()) {
      std::int32_t v;
      if (!parseInteger(token, v)) return false;
      for (std::int64_t k = 0; k < repeat && out_.remains(); ++k) out_.storeInteger(v);
      return true;
    }
    NumberText n;
    if (!parseNumber(token, n)) return false;
    std::string text = decimalText(n, 0, 0);
    for (std::int64_t k = 0; k < repeat && out_.remains(); ++k) {
      if (!out_.storeReal(text)) return false;
    }
    return true;
  }

  RecordSource& source_;
  TargetCursor out_;
  std::string record_;
  std::size_t pos_ = 0;
  bool haveRecord_ = false;
  ReadOutcome status_ = ReadOutcome::Done;
};

// ----------------------------------------------------------------- formatted

class FormattedReader {
 public:
  FormattedReader(RecordSource& source, const Layout& layout, Targets targets)
      : source_(source), layout_(layout), out_(targets) {}

  ReadOutcome run() {
    advance();
    FormatControl control(layout_);
    while (status_ == ReadOutcome::Done) {
      const Descriptor* d = control.next(*this, out_.remains());
      if (control.stalled()) return ReadOutcome::Failure;
      if (d == nullptr || status_ != ReadOutcome::Done) break;
      if (!field(*d)) return ReadOutcome::Failure;
    }
    return status_;
  }

  // Handler interface of FormatControl.
  void control(const Descriptor& d) {
    switch (d.kind) {
      case EditKind::X:
      case EditKind::TR:
      case EditKind::TL:
      case EditKind::T:
        pos_ = positionAfter(d, pos_);
        break;
      case EditKind::BN:
        blanksAsZeros_ = false;
        break;
      case EditKind::BZ:
        blanksAsZeros_ = true;
        break;
      case EditKind::P:
        scale_ = d.repeat;
        break;
      case EditKind::S:
        break;
      default:
        fail();
        break;  // a literal has no meaning in a read
    }
  }
  void slash() { advance(); }
  void nextRecord() { advance(); }
  // Its work is bounded by the values it stores and the records it reads:
  // it stops at once when it has ended, and takes a group of positioning
  // edits whole, however large its repeat counts.
  bool ended() const { return status_ != ReadOutcome::Done; }
  void move(const PositionMove& m) { pos_ = m.apply(pos_); }

 private:
  void fail() {
    if (status_ == ReadOutcome::Done) status_ = ReadOutcome::Failure;
  }
  void advance() {
    if (status_ != ReadOutcome::Done) return;
    ReadStatus s = source_.nextRecord(record_);
    if (s == ReadStatus::EndOfFile) status_ = ReadOutcome::EndOfFile;
    if (s == ReadStatus::ReadError) status_ = ReadOutcome::Failure;
    pos_ = 0;
  }

  // The w columns of a field, blanks treated by BN or BZ, cut at a comma;
  // leading blanks are always ignored.
  std::string fieldText(int w) {
    std::string text;
    for (int k = 0; k < w; ++k) {
      std::size_t c = pos_ + static_cast<std::size_t>(k);
      text += c < record_.size() ? record_[c] : ' ';
    }
    pos_ += static_cast<std::size_t>(w);
    std::size_t comma = text.find(',');
    if (comma != std::string::npos) text.resize(comma);
    std::size_t first = text.find_first_not_of(" \t");
    if (first == std::string::npos) return {};
    std::string out;
    for (std::size_t k = first; k < text.size(); ++k) {
      char c = text[k];
      if (c == ' ' || c == '\t') {
        if (blanksAsZeros_) out += '0';
      } else {
        out += c;
      }
    }
    return out;
  }

  bool field(const Descriptor& d) {
    switch (d.kind) {
      case EditKind::F:
      case EditKind::E:
      case EditKind::D:
      case EditKind::G: {
        if (out_.wantsInteger()) return false;
        std::string text = fieldText(d.w);
        if (text.empty()) return out_.storeReal("0");
        NumberText n;
        if (!parseNumber(text, n)) return false;
        return out_.storeReal(decimalText(n, d.d, scale_));
      }
      case EditKind::I: {
        if (!out_.wantsInteger()) return false;
        std::string text = fieldText(d.w);
        std::int32_t v = 0;
        if (!text.empty() && !parseInteger(text, v)) return false;
        out_.storeInteger(v);
        return true;
      }
      default:
        return false;  // L, A, Z for a numeric value
    }
  }

  RecordSource& source_;
  const Layout& layout_;
  TargetCursor out_;
  std::string record_;
  std::size_t pos_ = 0;
  bool blanksAsZeros_ = false;
  int scale_ = 0;
  ReadOutcome status_ = ReadOutcome::Done;
};

}  // namespace

ReadOutcome freeFieldRead(RecordSource& source, Targets targets) {
  return FreeFieldReader(source, targets).run();
}

ReadOutcome formattedRead(RecordSource& source, const Layout& layout, Targets targets) {
  return FormattedReader(source, layout, targets).run();
}

ReadOutcome readInternal(std::string_view record, const Layout& layout, Targets targets) {
  MemorySource source({std::string(record)});
  return formattedRead(source, layout, targets);
}

}  // namespace frame
