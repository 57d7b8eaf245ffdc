// The standardized residual against its plain expression,
// f32(raw / checkedPow(fitted, 0.5)), bit for bit, with the same failures.
//
// The quick path rests on one fact: the extended power of 0.5 of a positive
// float is its extended square root or a neighbour of the root.  The test
// run in CI checks it on every power of two and the floats next to it, the
// ends of every binade and a random sample; the full proof over every
// positive float (on all cores; three minutes on fifteen) runs on request:
//   loglinear_tests --gtest_also_run_disabled_tests --gtest_filter='*DISABLED_Full*'
#include "loglinear/standardized_residual.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <bit>
#include <cfenv>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <limits>
#include <random>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "frame/numeric.h"
#include "frame/runtime.h"

namespace loglinear {
namespace {

using frame::ext;

constexpr std::uint32_t kLargestFinite = 0x7F7FFFFFu;  // the bits of the largest float

float floatOf(std::uint32_t bits) { return std::bit_cast<float>(bits); }
std::uint32_t bitsOf(float x) { return std::bit_cast<std::uint32_t>(x); }

float plainResidual(float raw, float fitted) {
  return frame::f32(raw / frame::checkedPow(fitted, 0.5f));
}

// What the power of 0.5 of the positive float with these bits is, next to
// the extended square root.
enum class PowerIs { Root, Below, Above, Elsewhere };

PowerIs powerOf(std::uint32_t bits) {
  const float x = floatOf(bits);
  const ext power = frame::checkedPow(x, 0.5f);
  const ext root = std::sqrt(ext(x));
  if (power == root) return PowerIs::Root;
  if (power == std::nextafter(root, ext(0))) return PowerIs::Below;
  if (power == std::nextafter(root, std::numeric_limits<ext>::infinity())) return PowerIs::Above;
  return PowerIs::Elsewhere;
}

struct PowerCount {
  std::uint64_t checked = 0;
  std::uint64_t neighbours = 0;
  std::vector<std::uint32_t> elsewhere;  // the first few faults

  void add(std::uint32_t bits) {
    ++checked;
    switch (powerOf(bits)) {
      case PowerIs::Root:
        break;
      case PowerIs::Below:
      case PowerIs::Above:
        ++neighbours;
        break;
      case PowerIs::Elsewhere:
        if (elsewhere.size() < 20) elsewhere.push_back(bits);
        break;
    }
  }
  void merge(const PowerCount& other) {
    checked += other.checked;
    neighbours += other.neighbours;
    elsewhere.insert(elsewhere.end(), other.elsewhere.begin(), other.elsewhere.end());
  }
};

void expectRootOrNeighbour(const PowerCount& count) {
  std::ostringstream faults;
  for (std::uint32_t bits : count.elsewhere) faults << std::hexfloat << floatOf(bits) << ' ';
  EXPECT_TRUE(count.elsewhere.empty())
      << "powers off the root by more than a neighbour: " << faults.str();
}

TEST(StandardizedResidual, PowerIsRootOrNeighbourAtTheEndsOfEveryBinade) {
  PowerCount count;
  for (std::uint32_t top = 0; top <= kLargestFinite; top += 1u << 23) {
    for (std::uint32_t k = 0; k < 256; ++k) {
      if (top + k != 0) count.add(top + k);
      count.add(top + (1u << 23) - 1 - k);
    }
  }
  expectRootOrNeighbour(count);
}

TEST(StandardizedResidual, PowerIsRootOrNeighbourOnASample) {
  std::mt19937 random(20240901);
  std::uniform_int_distribution<std::uint32_t> bits(1, kLargestFinite);
  PowerCount count;
  for (int i = 0; i < 2'000'000; ++i) count.add(bits(random));
  expectRootOrNeighbour(count);
  // The sample meets the floats whose power is not the root (about one in
  // eleven of them), so the bracket of neighbours is needed.
  EXPECT_GT(count.neighbours, 100'000u);
}

TEST(StandardizedResidual, DISABLED_FullPowerIsRootOrNeighbour) {
  const unsigned threads = std::max(1u, std::thread::hardware_concurrency());
  std::vector<PowerCount> counts(threads);
  std::vector<std::thread> workers;
  constexpr std::uint64_t kFloats = kLargestFinite;  // bits 1 to kLargestFinite
  for (unsigned t = 0; t < threads; ++t) {
    workers.emplace_back([&, t] {
      const std::uint64_t first = 1 + kFloats * t / threads;
      const std::uint64_t last = kFloats * (t + 1) / threads;
      for (std::uint64_t b = first; b <= last; ++b) counts[t].add(static_cast<std::uint32_t>(b));
    });
  }
  for (std::thread& w : workers) w.join();
  PowerCount all;
  for (const PowerCount& c : counts) all.merge(c);
  EXPECT_EQ(all.checked, kFloats);
  expectRootOrNeighbour(all);
  std::cout << all.checked << " positive floats, " << all.neighbours
            << " of them with a power next to the root\n";
}

void expectSameBits(float raw, float fitted) {
  const float quick = standardizedResidual(raw, fitted);
  const float plain = plainResidual(raw, fitted);
  EXPECT_EQ(bitsOf(quick), bitsOf(plain)) << std::hexfloat << "raw " << raw << " fitted " << fitted
                                          << ": " << quick << " against " << plain;
}

// Raw residuals as a fit makes them (small counts less the fitted value)
// and raw residuals of any bits, over fitted values of any bits.
TEST(StandardizedResidual, SameBitsAsThePlainExpression) {
  std::mt19937 random(7);
  std::uniform_int_distribution<std::uint32_t> positive(1, kLargestFinite);
  std::uniform_int_distribution<std::uint32_t> anyBits;
  std::uniform_int_distribution<int> count(0, 60);
  std::uniform_real_distribution<float> fit(0.001f, 80.0f);
  for (int i = 0; i < 300'000; ++i) {
    const float f = fit(random);
    expectSameBits(frame::f32(ext(static_cast<float>(count(random))) - f), f);
    expectSameBits(floatOf(anyBits(random)), floatOf(positive(random)));
    if (HasFailure()) return;
  }
}

TEST(StandardizedResidual, SameBitsAtTheEdges) {
  const float inf = std::numeric_limits<float>::infinity();
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const float tiny = std::numeric_limits<float>::denorm_min();
  const float big = std::numeric_limits<float>::max();
  const float raws[] = {0.0f, -0.0f, tiny, -tiny, 1.0f,   -1.0f, big,
                        -big, inf,   -inf, nan,   1e-30f, 3e38f};
  const float fitteds[] = {tiny,
                           2 * tiny,
                           std::numeric_limits<float>::min(),
                           0.25f,
                           1.0f,
                           2.0f,
                           4.0f,
                           1e30f,
                           big,
                           std::nextafter(1.0f, 0.0f),
                           std::nextafter(1.0f, 2.0f)};
  for (float raw : raws) {
    for (float fitted : fitteds) {
      if (std::fabs(ext(raw) / std::sqrt(ext(fitted))) > big) continue;  // the overflow trap
      expectSameBits(raw, fitted);
    }
  }
}

// Quotients that fall on a tie between two floats: the quotients by the
// neighbours of the root round apart, so the power decides.  An odd number
// k of the smallest float over the root of 4^(j+1) is k / 2^(j+1) of the
// smallest float, rounded half to even.
TEST(StandardizedResidual, TiesAreRoundedToEven) {
  const float tiny = std::numeric_limits<float>::denorm_min();
  for (int k : {1, 3, 5, 7, 9, 1001}) {
    for (int j : {0, 1, 2}) {
      const float fitted = std::ldexp(4.0f, 2 * j);  // 4^(j+1): root 2^(j+1)
      const std::int64_t steps = k;                  // k / 2^(j+1) smallest floats
      const std::int64_t whole = steps >> (j + 1);
      const std::int64_t rest = steps - (whole << (j + 1));
      const std::int64_t half = std::int64_t{1} << j;
      const std::int64_t rounded =
          rest > half || (rest == half && (whole & 1) != 0) ? whole + 1 : whole;
      const float expected = static_cast<float>(rounded) * tiny;
      EXPECT_EQ(standardizedResidual(static_cast<float>(k) * tiny, fitted), expected)
          << "k " << k << " j " << j;
      expectSameBits(static_cast<float>(k) * tiny, fitted);
      expectSameBits(-static_cast<float>(k) * tiny, fitted);
    }
  }
}

// An infinite fitted value is the power's overflow error.
TEST(StandardizedResidual, InfiniteFittedValueIsThePowerOverflow) {
  EXPECT_EXIT(standardizedResidual(1.0f, std::numeric_limits<float>::infinity()),
              testing::ExitedWithCode(1), "run-time error M6203: MATH\n- pow: OVERFLOW error");
}

// A quotient past the largest float is the overflow trap (an x87 trap is
// taken at the next x87 instruction, here the load of the result); one just
// inside it, whose bracket reaches past it, is not.
TEST(StandardizedResidual, QuotientPastTheLargestFloatTraps) {
  EXPECT_EXIT(
      {
        frame::enableFloatingPointTraps();
        volatile ext result = standardizedResidual(3e38f, 1e-40f);
        (void)result;
      },
      testing::ExitedWithCode(131), "M6104");
  EXPECT_EXIT(
      {
        frame::enableFloatingPointTraps();
        const float big = std::numeric_limits<float>::max();
        std::exit(standardizedResidual(big, 1.0f) == big && standardizedResidual(-big, 1.0f) == -big
                      ? 0
                      : 2);
      },
      testing::ExitedWithCode(0), "");
}

}  // namespace
}  // namespace loglinear
