#include "frame/editing.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace frame {
namespace {

// The exact decimal expansion of a non-negative finite value:
// value = 0.digits x 10^point, the first digit not 0 (digits empty for 0).
struct Decimal {
  std::string digits;
  int point = 0;
};

Decimal exactDecimal(double magnitude) {
  Decimal out;
  if (magnitude == 0) return out;
  int binaryExponent = 0;
  std::frexp(magnitude, &binaryExponent);
  // 53 - e fractional decimal digits hold every binary fraction exactly.
  int precision = std::max(0, 53 - binaryExponent);
  thread_local std::string text;
  text.resize(static_cast<std::size_t>(precision) + 330);
  int n = std::snprintf(text.data(), text.size(), "%.*f", precision, magnitude);
  std::string_view s(text.data(), static_cast<std::size_t>(n));
  std::size_t dot = s.find('.');
  std::string_view whole = s.substr(0, dot);
  std::string_view fraction = dot == std::string_view::npos ? std::string_view() : s.substr(dot + 1);
  std::size_t lead = whole.find_first_not_of('0');
  if (lead != std::string_view::npos) {
    out.digits.assign(whole.substr(lead));
    out.point = static_cast<int>(whole.size() - lead);
    out.digits.append(fraction);
  } else {
    std::size_t firstNonZero = fraction.find_first_not_of('0');
    out.digits.assign(fraction.substr(firstNonZero));
    out.point = -static_cast<int>(firstNonZero);
  }
  std::size_t last = out.digits.find_last_not_of('0');
  out.digits.resize(last + 1);
  return out;
}

// Rounds half up to `keep` digits (keep may be 0 or below: nothing kept).
Decimal roundHalfUp(const Decimal& exact, int keep) {
  Decimal r;
  if (exact.digits.empty()) return r;
  if (keep < 0) return r;
  r.point = exact.point;
  r.digits.assign(exact.digits, 0, std::min<std::size_t>(keep, exact.digits.size()));
  r.digits.resize(static_cast<std::size_t>(keep), '0');
  bool up = static_cast<std::size_t>(keep) < exact.digits.size() && exact.digits[keep] >= '5';
  if (up) {
    int i = keep - 1;
    while (i >= 0 && r.digits[i] == '9') r.digits[i--] = '0';
    if (i >= 0) {
      ++r.digits[i];
    } else {
      r.digits.insert(r.digits.begin(), '1');
      ++r.point;
    }
  }
  std::size_t last = r.digits.find_last_not_of('0');
  if (last == std::string::npos) {
    r.digits.clear();
    r.point = 0;
  } else {
    r.digits.resize(last + 1);
  }
  return r;
}

// The digit of the place 10^place (0 beyond the kept digits).
char digitAt(const Decimal& v, int place) {
  int index = v.point - 1 - place;
  if (index < 0 || index >= static_cast<int>(v.digits.size())) return '0';
  return v.digits[index];
}

void rightJustify(std::string& out, const std::string& field, int w) {
  if (static_cast<int>(field.size()) > w) {
    out.append(static_cast<std::size_t>(w), '*');
  } else {
    out.append(static_cast<std::size_t>(w) - field.size(), ' ');
    out += field;
  }
}

}  // namespace

void editInteger(std::string& out, std::int32_t value, int w, int m) {
  std::int64_t magnitude = std::llabs(static_cast<std::int64_t>(value));
  std::string digits = magnitude == 0 ? std::string() : std::to_string(magnitude);
  std::string field = value < 0 ? "-" : "";
  if (static_cast<int>(digits.size()) < m) field.append(m - digits.size(), '0');
  field += digits;
  rightJustify(out, field, w);
}

void editFixed(std::string& out, double value, int significant, int w, int d) {
  if (!std::isfinite(value)) {
    out.append(static_cast<std::size_t>(w), '*');
    return;
  }
  Decimal exact = exactDecimal(std::fabs(value));
  Decimal v = roundHalfUp(exact, std::min(exact.point + d, significant));
  std::string field;
  // A negative value too small to show a digit of the field's first omitted
  // place is written without its sign.
  if (std::signbit(value) && !exact.digits.empty() && exact.point >= -d) field += '-';
  for (int place = v.point - 1; place >= 0; --place) field += digitAt(v, place);
  field += '.';
  for (int place = -1; place >= -d; --place) field += digitAt(v, place);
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
  std::string field = std::signbit(value) && !exact.digits.empty() ? "-" : "";
  if (!exact.digits.empty() && exact.point >= 1 && exact.point <= 7) {
    Decimal v = roundHalfUp(exact, std::min(exact.point + kDecimals, kDoubleDigits));
    for (int place = v.point - 1; place >= 0; --place) field += digitAt(v, place);
    field += '.';
    for (int place = -1; place >= -kDecimals; --place) field += digitAt(v, place);
  } else {
    Decimal v = roundHalfUp(exact, kDoubleDigits);
    int exponent = v.digits.empty() ? 0 : v.point - 1;
    field += digitAt(v, v.point - 1);
    field += '.';
    for (int k = 1; k <= kDecimals; ++k) field += digitAt(v, v.point - 1 - k);
    char tail[16];
    std::snprintf(tail, sizeof tail, "E%c%03d", exponent < 0 ? '-' : '+', std::abs(exponent));
    field += tail;
  }
  rightJustify(out, field, kWidth);
}

}  // namespace frame
