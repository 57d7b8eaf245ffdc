// The editing of reals against a reference that takes the exact decimal
// expansion from the C library (a printed expansion with enough decimals to
// hold every binary fraction), as the editing did before it computed the
// digits itself.  Every field of a value is compared: each rounding digit
// from "nothing kept" to one past the significant digits, the sign near zero,
// narrow fields of asterisks, and the 24-column message form.
//
// The test run in CI takes a sample.  The full proof (over fourteen million
// values, on all cores) runs on request:
//   frame_tests --gtest_also_run_disabled_tests --gtest_filter='*DISABLED_Full*'
//
// The quick path of editFixed, by integer arithmetic on the value scaled by
// 10^d, is also compared field for field with its general path from the
// exact expansion, on the values around its range; the full comparison runs
// with the same filter.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "frame/editing.h"

namespace frame {
namespace {

// ---- The reference: the editing as it stood, with the expansion printed ----
namespace reference {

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

char digitAt(const Decimal& v, int place) { return v.at(v.point - 1 - place); }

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

std::string rightJustify(const Field& field, int w) {
  if (field.overflow || field.length > w) return std::string(static_cast<std::size_t>(w), '*');
  return std::string(static_cast<std::size_t>(w - field.length), ' ') +
         std::string(field.text, static_cast<std::size_t>(field.length));
}

// editFixed from the value's exact expansion, worked out once per value.
std::string editFixed(const Decimal& exact, double value, int significant, int w, int d) {
  if (!std::isfinite(value)) return std::string(static_cast<std::size_t>(w), '*');
  Decimal v = roundHalfUp(exact, std::min(exact.point + d, significant));
  Field field;
  if (std::signbit(value) && exact.count > 0 && exact.point >= -d) field.add('-');
  for (int place = v.point - 1; place >= 0; --place) field.add(digitAt(v, place));
  field.add('.');
  for (int place = -1; place >= -d; --place) field.add(digitAt(v, place));
  return rightJustify(field, w);
}

std::string editMessageReal(const Decimal& exact, double value) {
  constexpr int kWidth = 24;
  constexpr int kDecimals = 15;
  if (!std::isfinite(value)) return std::string(kWidth, '*');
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
  return rightJustify(field, kWidth);
}

}  // namespace reference

// ---- Comparison of every field of one value ----

// Compares the fields of `value` edited with `significant` digits; appends a
// description of each difference to `faults`.
void compareFields(double value, int significant, bool messageForm, std::mt19937_64& random,
                   std::vector<std::string>& faults) {
  const reference::Decimal exact = reference::exactDecimal(std::fabs(value));
  const int point = exact.count > 0 ? exact.point : 0;
  // keep = point + d runs from -1 (nothing kept) to one past the significant
  // digits; d from 0 up.
  const int firstD = std::max(0, -1 - point);
  const int lastD = std::max(firstD + 2, significant + 1 - point);
  std::string got;
  auto check = [&](int w, int d) {
    got.clear();
    editFixed(got, value, significant, w, d);
    std::string want = reference::editFixed(exact, value, significant, w, d);
    if (got != want && faults.size() < 20) {
      char text[64];
      std::snprintf(text, sizeof text, "%a sig %d F%d.%d", value, significant, w, d);
      faults.push_back(std::string(text) + ": [" + got + "] want [" + want + "]");
    }
  };
  for (int d = firstD; d <= lastD; ++d) check(std::max(point, 0) + d + 3, d);
  // A narrow field, often too narrow.
  check(static_cast<int>(random() % 12) + 1, static_cast<int>(random() % 8));
  if (messageForm) {
    got.clear();
    editMessageReal(got, value);
    std::string want = reference::editMessageReal(exact, value);
    if (got != want && faults.size() < 20) {
      char text[64];
      std::snprintf(text, sizeof text, "%a message", value);
      faults.push_back(std::string(text) + ": [" + got + "] want [" + want + "]");
    }
  }
}

// ---- The values ----

// 64-bit reals with random significand bits and sign, the biased exponent
// running through 0 .. 2046 (subnormals and the largest binade included).
double randomDouble(std::mt19937_64& random, std::uint64_t index) {
  const std::uint64_t exponent = index % 2047;
  const std::uint64_t bits = (random() & 0x800f'ffff'ffff'ffffu) | (exponent << 52);
  return std::bit_cast<double>(bits);
}

// 32-bit reals likewise, the biased exponent through 0 .. 254.
float randomFloat(std::mt19937_64& random, std::uint64_t index) {
  const auto exponent = static_cast<std::uint32_t>(index % 255);
  const auto bits = (static_cast<std::uint32_t>(random()) & 0x807f'ffffu) | (exponent << 23);
  return std::bit_cast<float>(bits);
}

// A value whose exact expansion ends in a 5 at its n-th significant digit
// for n of at most maxDigits, so that rounding at digit n - 1 is a tie:
// an odd j times 2^-q (its expansion has q decimals, the last a 5), or an
// integer ending in 5 followed by p zeros, N x 2^p with N = D x 5^p odd.
// Significands up to `bits` bits.
double randomTie(std::mt19937_64& random, int bits, int maxDigits) {
  for (;;) {
    double v;
    if (random() % 3 != 0) {
      const int jBits = static_cast<int>(random() % bits) + 1;
      const std::uint64_t j = (random() >> (64 - jBits)) | 1u;
      const int q = static_cast<int>(random() % 60) + 1;
      v = std::ldexp(static_cast<double>(j), -q);
    } else {
      const int p = static_cast<int>(random() % 23);
      std::uint64_t n = (random() >> (64 - bits + 1)) * 10 + 5;  // D
      bool fits = n < (std::uint64_t{1} << bits);
      for (int k = 0; k < p && fits; ++k) {
        n *= 5;
        fits = n < (std::uint64_t{1} << bits);
      }
      if (!fits) continue;
      v = std::ldexp(static_cast<double>(n), p);
    }
    // Keep it when the 5 is within the digits an edit can round at.
    const reference::Decimal exact = reference::exactDecimal(v);
    int last = exact.count - 1;
    while (last >= 0 && exact.digits[last] == '0') --last;
    if (last >= 0 && last < maxDigits && exact.digits[last] == '5') {
      return random() % 2 != 0 ? -v : v;
    }
  }
}

// Runs `count` values of each kind (random doubles, random floats, double
// ties and float ties, each tie with both its neighbours) from `seed`.
std::vector<std::string> compareValues(std::uint64_t seed, std::uint64_t first,
                                       std::uint64_t count) {
  std::mt19937_64 random(seed);
  std::vector<std::string> faults;
  for (std::uint64_t i = first; i < first + count; ++i) {
    compareFields(randomDouble(random, i), kDoubleDigits, true, random, faults);
    compareFields(randomFloat(random, i), kFloatDigits, false, random, faults);
    if (i % 4 == 0) {
      const double tie = randomTie(random, 53, kDoubleDigits + 1);
      for (double v : {tie, std::nextafter(tie, 0.0), std::nextafter(tie, 2 * tie)}) {
        compareFields(v, kDoubleDigits, true, random, faults);
      }
      const auto tieFloat = static_cast<float>(randomTie(random, 24, kFloatDigits + 1));
      for (float v :
           {tieFloat, std::nextafter(tieFloat, 0.0f), std::nextafter(tieFloat, 2 * tieFloat)}) {
        compareFields(v, kFloatDigits, false, random, faults);
      }
    }
  }
  return faults;
}

void expectNoFaults(const std::vector<std::string>& faults) {
  EXPECT_TRUE(faults.empty()) << faults.size() << " fields differ, the first: " << faults.front();
  for (const std::string& f : faults) ADD_FAILURE() << f;
}

TEST(RealEditingAgainstReference, SpecialValues) {
  std::mt19937_64 random(1);
  std::vector<std::string> faults;
  const double doubles[] = {0.0,
                            -0.0,
                            std::numeric_limits<double>::denorm_min(),
                            std::numeric_limits<double>::min(),
                            std::numeric_limits<double>::max(),
                            std::nextafter(1.0, 0.0),
                            1.0,
                            0.1,
                            0.5,
                            9.5,
                            99.5,
                            999999.5,
                            9999999.5,
                            0x1p64,
                            std::nextafter(0x1p64, 0.0),
                            0x1p-64,
                            std::nextafter(0x1p-64, 1.0),
                            0x1p-65,
                            18446744073709551615.0,
                            1e16,
                            9007199254740993.0,
                            std::numeric_limits<double>::infinity(),
                            std::numeric_limits<double>::quiet_NaN()};
  for (double v : doubles) {
    compareFields(v, kDoubleDigits, true, random, faults);
    compareFields(-v, kDoubleDigits, true, random, faults);
    compareFields(static_cast<float>(v), kFloatDigits, false, random, faults);
  }
  const float floats[] = {std::numeric_limits<float>::denorm_min(),
                          std::numeric_limits<float>::min(),
                          std::numeric_limits<float>::max(),
                          12.3456789f,
                          0.001f,
                          3e38f};
  for (float v : floats) compareFields(v, kFloatDigits, false, random, faults);
  expectNoFaults(faults);
}

// Every power of two, and its neighbours, in both widths.
TEST(RealEditingAgainstReference, PowersOfTwo) {
  std::mt19937_64 random(2);
  std::vector<std::string> faults;
  for (int e = -1074; e <= 1023; ++e) {
    const double v = std::ldexp(1.0, e);
    for (double x : {v, std::nextafter(v, 0.0), std::nextafter(v, 4 * v)}) {
      compareFields(x, kDoubleDigits, true, random, faults);
    }
  }
  for (int e = -149; e <= 127; ++e) {
    const float v = std::ldexp(1.0f, e);
    for (float x : {v, std::nextafter(v, 0.0f), std::nextafter(v, 4 * v)}) {
      compareFields(x, kFloatDigits, false, random, faults);
    }
  }
  expectNoFaults(faults);
}

// The sample run in CI: 50 000 values of each width and 37 500 ties and
// neighbours of each.
TEST(RealEditingAgainstReference, Sample) { expectNoFaults(compareValues(20240815, 0, 50'000)); }

// The full proof: 4 million values of each width and 3 million ties and
// neighbours of each, split over the cores.
TEST(RealEditingAgainstReference, DISABLED_Full) {
  constexpr std::uint64_t kValues = 4'000'000;
  const unsigned threads = std::max(1u, std::thread::hardware_concurrency());
  std::vector<std::vector<std::string>> faults(threads);
  std::vector<std::thread> workers;
  for (unsigned t = 0; t < threads; ++t) {
    workers.emplace_back([&, t] {
      const std::uint64_t first = kValues * t / threads;
      const std::uint64_t last = kValues * (t + 1) / threads;
      faults[t] = compareValues(1000 + t, first, last - first);
    });
  }
  for (std::thread& w : workers) w.join();
  std::vector<std::string> all;
  for (const auto& f : faults) all.insert(all.end(), f.begin(), f.end());
  expectNoFaults(all);
}

// ---- The scaled path of editFixed against its expanded path ----

// The fields compared and those the scaled path took.
struct Tally {
  std::uint64_t fields = 0;
  std::uint64_t taken = 0;
};

// Compares the fields of `value` by both paths for every d from 0 to 19, in
// a field that holds it, one column too narrow and one of over 48 columns;
// the scaled path must take exactly the fields whose value has at most
// `significant` digits before the d-th decimal, d up to 18.
void compareScaled(double value, int significant, Tally& tally, std::vector<std::string>& faults) {
  const reference::Decimal exact = reference::exactDecimal(std::fabs(value));
  std::string scaled;
  std::string expanded;
  for (int d = 0; d <= 19; ++d) {
    const bool inRange =
        std::isfinite(value) && d <= 18 && (exact.count == 0 || exact.point + d <= significant);
    const int length = std::max(exact.point, 0) + d + 3;
    for (int w : {length, length - 1, length + 50}) {
      scaled.clear();
      expanded.clear();
      const bool took = editFixedScaled(scaled, value, significant, w, d);
      editFixedExpanded(expanded, value, significant, w, d);
      ++tally.fields;
      if (took) ++tally.taken;
      if ((took != inRange || (took ? scaled != expanded : !scaled.empty())) &&
          faults.size() < 20) {
        char text[80];
        std::snprintf(text, sizeof text, "%a sig %d F%d.%d %s", value, significant, w, d,
                      took ? "taken" : "not taken");
        faults.push_back(std::string(text) + ": [" + scaled + "] expanded [" + expanded + "]");
      }
    }
  }
}

// Values around the scaled path's range: random significands and signs over
// the binades from 2^-70 (below every shown digit) to past the largest
// value it takes (2^70 for 64-bit reals, 2^30 for 32-bit ones); the ties
// at a decimal, odd j x 2^-(d+1), with their neighbours; the values next to
// 10^k for the last digit before the point.
void compareScaledValues(std::uint64_t seed, std::uint64_t count, Tally& tally,
                         std::vector<std::string>& faults) {
  std::mt19937_64 random(seed);
  for (std::uint64_t i = 0; i < count; ++i) {
    const std::uint64_t doubleExponent = 1023 - 70 + i % 140;
    compareScaled(
        std::bit_cast<double>((random() & 0x800f'ffff'ffff'ffffu) | (doubleExponent << 52)),
        kDoubleDigits, tally, faults);
    const auto floatExponent = static_cast<std::uint32_t>(127 - 70 + i % 100);
    const float f = std::bit_cast<float>((static_cast<std::uint32_t>(random()) & 0x807f'ffffu) |
                                         (floatExponent << 23));
    compareScaled(f, kFloatDigits, tally, faults);

    const int q = static_cast<int>(random() % 19) + 1;
    const double tie = std::ldexp(static_cast<double>((random() >> 11) | 1u), -q);
    for (double v : {tie, std::nextafter(tie, 0.0), std::nextafter(tie, 2 * tie)}) {
      compareScaled(random() % 2 != 0 ? -v : v, kDoubleDigits, tally, faults);
    }
    const auto tieFloat =
        static_cast<float>(std::ldexp(static_cast<double>((random() >> 40) | 1u), -q));
    for (float v :
         {tieFloat, std::nextafter(tieFloat, 0.0f), std::nextafter(tieFloat, 2 * tieFloat)}) {
      compareScaled(random() % 2 != 0 ? -v : v, kFloatDigits, tally, faults);
    }

    const double power = std::pow(10.0, static_cast<double>(random() % 40) - 20);
    double below = power;
    float belowFloat = static_cast<float>(power);
    for (int k = 0; k < 3; ++k) {
      compareScaled(below, kDoubleDigits, tally, faults);
      compareScaled(belowFloat, kFloatDigits, tally, faults);
      below = std::nextafter(below, 0.0);
      belowFloat = std::nextafter(belowFloat, 0.0f);
    }
  }
}

TEST(RealEditingScaledPath, SpecialValues) {
  Tally tally;
  std::vector<std::string> faults;
  for (double v : {0.0,
                   0.5,
                   0.05,
                   0.005,
                   9.5,
                   99.5,
                   999999.5,
                   9999999.5,
                   99999999.5,
                   9999999999999999.0,
                   1e16,
                   9999999999999998.0,
                   0x1p52,
                   0x1p53,
                   0x1p63,
                   0x1p64,
                   0x1p-60,
                   0x1p-64,
                   0x1p-70,
                   0x1p-127,
                   0x1p-128,
                   0x1p-1074,
                   std::numeric_limits<double>::min(),
                   std::numeric_limits<double>::max(),
                   std::numeric_limits<double>::infinity(),
                   std::numeric_limits<double>::quiet_NaN()}) {
    compareScaled(v, kDoubleDigits, tally, faults);
    compareScaled(-v, kDoubleDigits, tally, faults);
    compareScaled(static_cast<float>(v), kFloatDigits, tally, faults);
    compareScaled(-static_cast<float>(v), kFloatDigits, tally, faults);
  }
  for (float v : {9999999.0f, 10000000.0f, 9999999.5f, 0.99999994f, 0.9999999f, 12.3456789f,
                  std::numeric_limits<float>::denorm_min(), std::numeric_limits<float>::min()}) {
    compareScaled(v, kFloatDigits, tally, faults);
    compareScaled(-v, kFloatDigits, tally, faults);
  }
  EXPECT_GT(tally.taken, tally.fields / 4);
  expectNoFaults(faults);
}

// The sample run in CI: 5 000 rounds of the values; over a third of their
// fields are the scaled path's.
TEST(RealEditingScaledPath, Sample) {
  Tally tally;
  std::vector<std::string> faults;
  compareScaledValues(20250101, 5'000, tally, faults);
  EXPECT_GT(tally.taken, tally.fields / 3);
  expectNoFaults(faults);
}

// The full comparison, on request: 2 million rounds of the values on every
// core.
TEST(RealEditingScaledPath, DISABLED_Full) {
  constexpr std::uint64_t kValues = 2'000'000;
  const unsigned threads = std::max(1u, std::thread::hardware_concurrency());
  std::vector<std::vector<std::string>> faults(threads);
  std::vector<Tally> tallies(threads);
  std::vector<std::thread> workers;
  for (unsigned t = 0; t < threads; ++t) {
    workers.emplace_back([&, t] {
      compareScaledValues(5000 + t, kValues * (t + 1) / threads - kValues * t / threads, tallies[t],
                          faults[t]);
    });
  }
  for (std::thread& w : workers) w.join();
  std::vector<std::string> all;
  for (const auto& f : faults) all.insert(all.end(), f.begin(), f.end());
  expectNoFaults(all);
}

}  // namespace
}  // namespace frame
