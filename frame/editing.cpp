#include "frame/editing.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstdint>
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

__extension__ typedef unsigned __int128 Wide;

constexpr std::uint64_t kChunk = 10'000'000'000'000'000'000u;  // 10^19, below 2^64
constexpr int kChunkDigits = 19;

constexpr auto kPowersOfTen = [] {
  std::array<std::uint64_t, kChunkDigits + 1> p{};
  p[0] = 1;
  for (int k = 1; k <= kChunkDigits; ++k) p[k] = p[k - 1] * 10;
  return p;
}();

// Collects the leading `limit` digits of the exact expansion, integer part
// first.
class DigitCollector {
 public:
  DigitCollector(Decimal& out, int limit) : out_(out), limit_(limit) {}
  bool full() const { return out_.count >= limit_; }
  // Decimals worth working out in one go: up to the limit once the first
  // digit is known, a whole chunk while leading zeros may come.
  int wanted() const {
    return out_.count == 0 ? kChunkDigits : std::min(kChunkDigits, limit_ - out_.count);
  }
  // The `width` digits of `chunk` (leading zeros included) as integer digits
  // (each raises the point once the first nonzero one is seen) or decimals
  // (each leading zero lowers it).
  void put(std::uint64_t chunk, int width, bool integerPart) {
    char text[kChunkDigits + 1];
    for (int k = width - 1; k >= 0; --k) {
      text[k] = static_cast<char>('0' + chunk % 10);
      chunk /= 10;
    }
    for (int k = 0; k < width; ++k) {
      char c = text[k];
      if (out_.count == 0 && c == '0') {
        if (!integerPart) --out_.point;
        continue;
      }
      if (integerPart) ++out_.point;
      if (out_.count < limit_) out_.digits[out_.count++] = c;
    }
  }
  // Integer digits past the kept ones only move the point.
  void skipIntegerDigits(int count) { out_.point += count; }

 private:
  Decimal& out_;
  int limit_;
};

int decimalWidth(std::uint64_t v) {
  int width = 1;
  while (v >= 10) {
    v /= 10;
    ++width;
  }
  return width;
}

// An unsigned integer of up to 18 limbs of 64 bits, the lowest first: room
// for the integer 2^1024 and for a fraction of 1074 bits times 10^19.
struct Limbs {
  static constexpr int kMax = 18;
  std::uint64_t limb[kMax] = {};
  int count = 0;  // limbs in use; the top one is not 0 unless count is 0

  void trim() {
    while (count > 0 && limb[count - 1] == 0) --count;
  }
  // *this = *this x 10^19; returns nothing, grows by at most one limb.
  void timesChunk() {
    std::uint64_t carry = 0;
    for (int i = 0; i < count; ++i) {
      Wide p = static_cast<Wide>(limb[i]) * kChunk + carry;
      limb[i] = static_cast<std::uint64_t>(p);
      carry = static_cast<std::uint64_t>(p >> 64);
    }
    if (carry != 0) limb[count++] = carry;
  }
  // *this = *this / 10^19; returns the remainder.
  std::uint64_t divideByChunk() {
    Wide rest = 0;
    for (int i = count - 1; i >= 0; --i) {
      Wide x = (rest << 64) | limb[i];
      limb[i] = static_cast<std::uint64_t>(x / kChunk);
      rest = x % kChunk;
    }
    trim();
    return static_cast<std::uint64_t>(rest);
  }
  // Removes and returns the bits from `shift` up (fewer than 64 of them:
  // the value is below 2^(shift + 64)).
  std::uint64_t takeAbove(int shift) {
    const int q = shift / 64;
    const int r = shift % 64;
    std::uint64_t high = 0;
    if (q < count) high = limb[q] >> r;
    if (r != 0 && q + 1 < count) high |= limb[q + 1] << (64 - r);
    if (q < count) {
      limb[q] &= r == 0 ? 0 : (std::uint64_t{1} << r) - 1;
      for (int i = q + 1; i < count; ++i) limb[i] = 0;
    }
    trim();
    return high;
  }
};

// The digits of the integer m x 2^e (e >= 0).
void integerDigits(DigitCollector& digits, std::uint64_t m, int e) {
  if (std::bit_width(m) + e <= 64) {
    std::uint64_t v = m << e;
    digits.put(v, decimalWidth(v), true);
    return;
  }
  Limbs n;
  n.limb[e / 64] = m << (e % 64);
  if (e % 64 != 0) n.limb[e / 64 + 1] = m >> (64 - e % 64);
  n.count = e / 64 + 2;
  n.trim();
  // Chunks of 19 digits from the lowest; the highest is written first.
  std::uint64_t chunks[Limbs::kMax + 1];
  int chunkCount = 0;
  while (n.count > 0) chunks[chunkCount++] = n.divideByChunk();
  --chunkCount;
  digits.put(chunks[chunkCount], decimalWidth(chunks[chunkCount]), true);
  while (chunkCount > 0 && !digits.full()) digits.put(chunks[--chunkCount], kChunkDigits, true);
  digits.skipIntegerDigits(kChunkDigits * chunkCount);
}

// The decimals of the fraction f / 2^s (f below 2^s), up to 19 at a time,
// until the collector is full or the expansion ends.
void fractionDigits(DigitCollector& digits, std::uint64_t f, int s) {
  if (s <= 64) {
    // f x 10^k is below 2^128 for k up to 19.
    const Wide mask = (Wide{1} << s) - 1;
    Wide rest = f;
    while (rest != 0 && !digits.full()) {
      const int k = digits.wanted();
      Wide p = rest * kPowersOfTen[k];
      digits.put(static_cast<std::uint64_t>(p >> s), k, false);
      rest = p & mask;
    }
    return;
  }
  Limbs rest;
  rest.limb[0] = f;
  rest.count = f != 0 ? 1 : 0;
  while (rest.count > 0 && !digits.full()) {
    rest.timesChunk();
    digits.put(rest.takeAbove(s), kChunkDigits, false);
  }
}

// The finite value |x| as m x 2^e with a whole significand m.
struct BinaryParts {
  std::uint64_t m;
  int e;
};

BinaryParts binaryParts(double x) {
  const auto bits = std::bit_cast<std::uint64_t>(x);
  const int biased = static_cast<int>(bits >> 52) & 0x7ff;
  const std::uint64_t fraction = bits & ((std::uint64_t{1} << 52) - 1);
  if (biased == 0) return {fraction, -1074};
  return {fraction | (std::uint64_t{1} << 52), biased - 1075};
}

// The leading `limit` digits (at most 24) of the exact expansion of a finite
// double m x 2^e, from its bits: the integer part, then the fraction.
Decimal exactDecimal(double magnitude, int limit) {
  Decimal out;
  if (magnitude == 0) return out;
  auto [m, e] = binaryParts(magnitude);
  const int zeros = std::countr_zero(m);
  m >>= zeros;
  e += zeros;
  DigitCollector digits(out, limit);
  if (e >= 0) {
    integerDigits(digits, m, e);
    return out;
  }
  const int s = -e;
  if (s < 64 && (m >> s) != 0) integerDigits(digits, m >> s, 0);
  const std::uint64_t f = s < 64 ? m & ((std::uint64_t{1} << s) - 1) : m;
  fractionDigits(digits, f, s);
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

// The longest field: room for the integer digits of the largest 64-bit
// real, the point and the decimals.
constexpr int kLongestField = 512;

// A field being built: every field of a width up to kLongestField.
struct Field {
  char text[kLongestField];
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

// The w columns of a field appended to `out` as blanks, then written from
// the right, one character at a time (the length checked beforehand).
class FieldFromRight {
 public:
  FieldFromRight(std::string& out, int w) {
    const std::size_t start = out.size();
    out.append(static_cast<std::size_t>(w), ' ');
    next_ = out.data() + start + w;
  }
  void prepend(char c) { *--next_ = c; }
  // The last `count` decimal digits of v, zeros in front included; returns
  // v without them.
  std::uint64_t prependDigits(std::uint64_t v, int count) {
    for (; count >= 2; count -= 2) {
      prependPair(v % 100);
      v /= 100;
    }
    if (count == 1) {
      prepend(static_cast<char>('0' + v % 10));
      v /= 10;
    }
    return v;
  }
  // The decimal digits of v (none for 0).
  void prependNumber(std::uint64_t v) {
    for (; v >= 10; v /= 100) prependPair(v % 100);
    if (v > 0) prepend(static_cast<char>('0' + v));
  }

 private:
  void prependPair(std::uint64_t pair) {
    next_ -= 2;
    next_[0] = kPairs[2 * pair];
    next_[1] = kPairs[2 * pair + 1];
  }
  // "00" to "99".
  static constexpr auto kPairs = [] {
    std::array<char, 200> pairs{};
    for (int k = 0; k < 100; ++k) {
      pairs[2 * k] = static_cast<char>('0' + k / 10);
      pairs[2 * k + 1] = static_cast<char>('0' + k % 10);
    }
    return pairs;
  }();
  char* next_;
};

// The number of decimal digits of v (none for 0): its bit width times
// 1233 / 4096 (just below log10 2), rounded down, is that number or one
// fewer.
int decimalDigits(std::uint64_t v) {
  const int fewer = (std::bit_width(v) * 1233) >> 12;
  return fewer + (v >= kPowersOfTen[fewer] ? 1 : 0);
}

}  // namespace

void editInteger(std::string& out, std::int32_t value, int w, int m) {
  auto magnitude = static_cast<std::uint32_t>(std::llabs(static_cast<std::int64_t>(value)));
  const int count = decimalDigits(magnitude);
  const int zeros = std::max(m - count, 0);
  const int length = (value < 0 ? 1 : 0) + zeros + count;
  // A field is at most 512 columns: a longer one is asterisks.
  if (length > kLongestField || length > w) {
    out.append(static_cast<std::size_t>(w), '*');
    return;
  }
  FieldFromRight field(out, w);
  field.prependNumber(magnitude);
  for (int k = 0; k < zeros; ++k) field.prepend('0');
  if (value < 0) field.prepend('-');
}

bool editFixedScaled(std::string& out, double value, int significant, int w, int d) {
  if (d > kChunkDigits - 1 || significant < 1 || significant > kDoubleDigits ||
      !std::isfinite(value)) {
    return false;
  }
  const auto [m, e] = binaryParts(value);
  // |value| x 10^d = m x 10^d x 2^e: its integer part, and whether the rest
  // is at least one half (the digit after the d-th decimal is 5 or more).
  // With at most `significant` digits before the point the rounding is at
  // the d-th decimal.  The sign shows when |value| is at least 10^(-d-1).
  const Wide scaled = static_cast<Wide>(m) * kPowersOfTen[d];  // below 2^117
  Wide whole = 0;
  bool half = false;
  bool sign = false;
  if (e >= 0) {
    if (e > 10) return false;
    whole = scaled << e;
    sign = m != 0;
  } else if (-e < 128) {  // else below 2^-75: no digit and no sign shows
    const int s = -e;
    const Wide halves = scaled >> (s - 1);
    whole = halves >> 1;
    half = (halves & 1) != 0;
    sign = whole != 0 || ((scaled * 10) >> s) != 0;
  }
  if (whole >= kPowersOfTen[significant]) return false;
  std::uint64_t rounded = static_cast<std::uint64_t>(whole) + (half ? 1 : 0);

  // The sign, the integer digits (none for 0), the point, the decimals.
  const bool minus = sign && std::signbit(value);
  const int length = (minus ? 1 : 0) + std::max(decimalDigits(rounded) - d, 0) + 1 + d;
  if (length > w) {
    out.append(static_cast<std::size_t>(w), '*');
    return true;
  }
  FieldFromRight field(out, w);
  const std::uint64_t integerPart = field.prependDigits(rounded, d);
  field.prepend('.');
  field.prependNumber(integerPart);
  if (minus) field.prepend('-');
  return true;
}

void editFixedExpanded(std::string& out, double value, int significant, int w, int d) {
  if (!std::isfinite(value)) {
    out.append(static_cast<std::size_t>(w), '*');
    return;
  }
  // Rounding keeps at most `significant` digits and reads the one after.
  Decimal exact = exactDecimal(std::fabs(value), std::min(significant, Decimal::kDigits - 1) + 1);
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

void editFixed(std::string& out, double value, int significant, int w, int d) {
  if (!editFixedScaled(out, value, significant, w, d))
    editFixedExpanded(out, value, significant, w, d);
}

void editMessageReal(std::string& out, double value) {
  constexpr int kWidth = 24;
  constexpr int kDecimals = 15;
  if (!std::isfinite(value)) {
    out.append(kWidth, '*');
    return;
  }
  Decimal exact = exactDecimal(std::fabs(value), kDoubleDigits + 1);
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
    int n =
        std::snprintf(tail, sizeof tail, "E%c%03d", exponent < 0 ? '-' : '+', std::abs(exponent));
    for (int k = 0; k < n; ++k) field.add(tail[k]);
  }
  rightJustify(out, field, kWidth);
}

}  // namespace frame
