#include "frame/editing.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace frame {
namespace {

// The leading decimal digits of a non-negative finite value:
// value = 0.d1 d2 d3 ... x 10^point with d1 not 0 (count 0 for the value 0).
// Rounding half up at a digit needs only the digit after it, so at most 24
// leading digits are kept of the exact expansion.
struct Decimal {
  static constexpr int kDigits = 24;
  char digits[kDigits];
  int count = 0;
  int point = 0;
  char at(int index) const { return index >= 0 && index < count ? digits[index] : '0'; }
};

Decimal exactDecimal(double magnitude) {
  Decimal out;
  if (magnitude == 0) return out;
  int binaryExponent = 0;
  std::frexp(magnitude, &binaryExponent);
  // 53 - e fractional decimal digits hold every binary fraction exactly.
  int precision = std::max(0, 53 - binaryExponent);
  thread_local char text[1500];
  int n = std::snprintf(text, sizeof text, "%.*f", precision, magnitude);
  int intDigits = 0;
  bool seenPoint = false;
  bool leading = true;
  for (int i = 0; i < n; ++i) {
    char c = text[i];
    if (c == '.') {
      seenPoint = true;
      continue;
    }
    if (leading && c == '0') {
      if (seenPoint) --out.point;
      continue;
    }
    leading = false;
    if (!seenPoint) ++intDigits;
    if (out.count < Decimal::kDigits) out.digits[out.count++] = c;
  }
  if (intDigits > 0) out.point = intDigits;
  return out;
}

// Rounds half up to `keep` digits (nothing is kept when keep is below 0).
Decimal roundHalfUp(const Decimal& exact, int keep) {
  Decimal r;
  if (exact.count == 0 || keep < 0) return r;
  keep = std::min(keep, Decimal::kDigits - 1);
  r.point = exact.point;
  r.count = keep;
  for (int i = 0; i < keep; ++i) r.digits[i] = exact.at(i);
  if (exact.at(keep) >= '5') {
    int i = keep - 1;
    while (i >= 0 && r.digits[i] == '9') r.digits[i--] = '0';
    if (i >= 0) {
      ++r.digits[i];
    } else {
      // 99.9 became 100.0: one digit more in front
      for (int k = r.count; k > 0; --k) r.digits[k] = r.digits[k - 1];
      r.digits[0] = '1';
      ++r.count;
      ++r.point;
    }
  }
  while (r.count > 0 && r.digits[r.count - 1] == '0') --r.count;
  if (r.count == 0) r.point = 0;
  return r;
}

// The digit of the place 10^place (0 beyond the kept digits).
char digitAt(const Decimal& v, int place) { return v.at(v.point - 1 - place); }

// A field being built: room for every field of a width up to 512 (the
// integer digits of the largest 64-bit real, the point and the decimals).
struct Field {
  char text[512];
  int length = 0;
  bool overflow = false;
  void add(char c) {
    if (length < static_cast<int>(sizeof text)) {
      text[length++] = c;
    } else {
      overflow = true;
    }
  }
};

void rightJustify(std::string& out, const Field& field, int w) {
  if (field.overflow || field.length > w) {
    out.append(static_cast<std::size_t>(w), '*');
  } else {
    out.append(static_cast<std::size_t>(w - field.length), ' ');
    out.append(field.text, static_cast<std::size_t>(field.length));
  }
}

}  // namespace

void editInteger(std::string& out, std::int32_t value, int w, int m) {
  std::int64_t magnitude = std::llabs(static_cast<std::int64_t>(value));
  char digits[12];
  int count = 0;
  for (std::int64_t v = magnitude; v > 0; v /= 10) digits[count++] = static_cast<char>('0' + v % 10);
  Field field;
  if (value < 0) field.add('-');
  for (int k = count; k < m; ++k) field.add('0');
  while (count > 0) field.add(digits[--count]);
  rightJustify(out, field, w);
}

void editFixed(std::string& out, double value, int significant, int w, int d) {
  if (!std::isfinite(value)) {
    out.append(static_cast<std::size_t>(w), '*');
    return;
  }
  Decimal exact = exactDecimal(std::fabs(value));
  Decimal v = roundHalfUp(exact, std::min(exact.point + d, significant));
  Field field;
  // A negative value too small to show a digit of the field's first omitted
  // place is written without its sign.
  if (std::signbit(value) && exact.count > 0 && exact.point >= -d) field.add('-');
  for (int place = v.point - 1; place >= 0; --place) field.add(digitAt(v, place));
  field.add('.');
  for (int place = -1; place >= -d; --place) field.add(digitAt(v, place));
  rightJustify(out, field, w);
}

void editMessageReal(std::string& out, double value) {
  constexpr int kWidth = 24;
  constexpr int kDecimals = 15;
  if (!std::isfinite(value)) {
    out.append(kWidth, '*');
    return;
  }
  Decimal exact = exactDecimal(std::fabs(value));
  Field field;
  if (std::signbit(value) && exact.count > 0) field.add('-');
  if (exact.count > 0 && exact.point >= 1 && exact.point <= 7) {
    Decimal v = roundHalfUp(exact, std::min(exact.point + kDecimals, kDoubleDigits));
    for (int place = v.point - 1; place >= 0; --place) field.add(digitAt(v, place));
    field.add('.');
    for (int place = -1; place >= -kDecimals; --place) field.add(digitAt(v, place));
  } else {
    Decimal v = roundHalfUp(exact, kDoubleDigits);
    int exponent = v.count == 0 ? 0 : v.point - 1;
    field.add(v.at(0));
    field.add('.');
    for (int k = 1; k <= kDecimals; ++k) field.add(v.at(k));
    char tail[16];
    int n = std::snprintf(tail, sizeof tail, "E%c%03d", exponent < 0 ? '-' : '+', std::abs(exponent));
    for (int k = 0; k < n; ++k) field.add(tail[k]);
  }
  rightJustify(out, field, kWidth);
}

}  // namespace frame
