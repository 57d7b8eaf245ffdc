// fitOrSumMargin against a reference walk that steps a level counter per
// cell and evaluates every sum, gap and quotient in extended precision,
// rounding it when stored, as the walk did before it used float arithmetic
// over runs of cells.  Random tables, margins and start tables; every fitted
// value, marginal total and largest gap is compared bit for bit.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "frame/numeric.h"
#include "loglinear/fitting.h"
#include "loglinear/margin_matrix.h"

namespace loglinear {
namespace {

namespace reference {

using frame::ext;
using frame::f32;
using frame::RoundedSum;

// An odometer over the table's cells. The margin's variables come first in `order`, so stepping
// its front part moves to another margin cell and stepping the rest moves within one. Variables
// count from 1 and levels from 0, so element 0 of `stride` and `levelIndex` stays unused.
struct MarginWalk {
  std::int32_t marginVariables = 0;
  std::int32_t variableCount = 0;
  std::array<std::int32_t, kMaxVariables> order{};
  std::array<std::int32_t, kMaxVariables + 1> stride{};
  std::array<std::int32_t, kMaxVariables + 1> levelIndex{};

  MarginWalk(const TableShape& shape, const MarginVariables& margin) {
    variableCount = shape.variableCount;
    marginVariables = margin.count;
    std::int32_t product = 1;
    for (std::int32_t v = 1; v <= variableCount; ++v) {
      // The first variable runs fastest: levels 2, 3, 4 give strides 1, 2, 6.
      stride[v] = product;
      product *= shape.levels[v];
    }
    std::array<bool, kMaxVariables + 1> inMargin{};
    for (std::int32_t k = 0; k < marginVariables; ++k) {
      order[k] = margin.rows[k];
      inMargin[margin.rows[k]] = true;
    }
    std::int32_t next = marginVariables;
    for (std::int32_t v = 1; v <= variableCount; ++v) {
      // The remaining variables follow in ascending order, so margin {2} of three variables gives
      // the order 2, 1, 3. Rounded sums depend on the order of addition, so this order matters to
      // the bit comparison.
      if (!inMargin[v]) order[next++] = v;
    }
  }

  // Advances the variables order[from..to), the first one fastest, and returns false once all have
  // wrapped. `cell` and the level indexes are then back where they began, so the same walk can be
  // used again. An empty range returns false at once.
  bool step(std::int32_t from, std::int32_t to, std::int32_t& cell, const TableShape& shape) {
    for (std::int32_t k = from; k < to; ++k) {
      std::int32_t v = order[k];
      cell += stride[v];
      if (++levelIndex[v] < shape.levels[v]) return true;
      // By now `cell` has moved on by the variable's full span. With stride 2 and 3 levels the
      // offsets run 0, 2, 4, then 6, which goes back to 0 before the carry.
      cell -= stride[v] * shape.levels[v];
      levelIndex[v] = 0;
    }
    return false;
  }
};

// Needs the variables outside the margin at level 0 on entry and leaves them so, which lets a fit
// walk the same margin cell twice. A margin of all variables visits just `base`.
template <class Visit>
void walkMarginCell(MarginWalk& walk, const TableShape& shape, std::int32_t base, Visit visit) {
  std::int32_t cell = base;
  do {
    visit(cell);
  } while (walk.step(walk.marginVariables, walk.variableCount, cell, shape));
}

void fitOrSumMargin(const TableShape& shape, std::span<const float> observed,
                    std::span<float> fittedOrOut, const MarginVariables& margin, PassMode mode,
                    float& maximumDeviation) {
  MarginWalk walk(shape, margin);
  std::int32_t base = 0;
  std::size_t out = 0;
  do {
    RoundedSum<float> observedSum;
    RoundedSum<float> fittedSum;
    if (mode == PassMode::Sum) {
      walkMarginCell(walk, shape, base, [&](std::int32_t cell) { observedSum += observed[cell]; });
      fittedOrOut[out++] = observedSum.value;
      // In a do-while, `continue` goes to the condition, so the walk still steps to the next
      // margin cell.
      continue;
    }
    walkMarginCell(walk, shape, base, [&](std::int32_t cell) {
      // A count over a fitted value that is not positive is left out, while the fitted sum takes
      // every value. Observed 6, 34 over fitted 0, 1 compares 34 with 1, not 40 with 1.
      if (fittedOrOut[cell] > 0.0f) observedSum += observed[cell];
      fittedSum += fittedOrOut[cell];
    });
    // Avoids dividing by zero. The margin cell keeps its values and its gap does not enter the
    // maximum.
    if (fittedSum.value == 0.0f) continue;
    float deviation = f32(std::fabs(ext(observedSum.value) - fittedSum.value));
    // The maximum is raised but not reset here, so a caller can carry it over all margins of a
    // cycle.
    if (deviation > maximumDeviation) maximumDeviation = deviation;
    // The ratio is rounded to float before it multiplies the cells. Keeping it in extended
    // precision could change the last bit of a fitted value.
    float ratio = f32(ext(observedSum.value) / fittedSum.value);
    walkMarginCell(walk, shape, base, [&](std::int32_t cell) {
      fittedOrOut[cell] = f32(ext(ratio) * fittedOrOut[cell]);
    });
  } while (walk.step(0, walk.marginVariables, base, shape));
}

}  // namespace reference

// The first index whose bits differ, or -1.
std::int64_t firstDifference(const std::vector<float>& a, const std::vector<float>& b) {
  for (std::size_t i = 0; i < a.size(); ++i) {
    // Comparing bits tells -0.0 from 0.0 and accepts equal NaNs, neither of which == would do. `b`
    // must be at least as long as `a`.
    if (std::bit_cast<std::uint32_t>(a[i]) != std::bit_cast<std::uint32_t>(b[i])) {
      return static_cast<std::int64_t>(i);
    }
  }
  return -1;
}

// A value of one of the kinds a table can hold: small counts, zeros,
// fractional and weighted counts, values over the whole float range.
float randomValue(std::mt19937& random, int kind) {
  std::uniform_real_distribution<float> unit(0.0f, 1.0f);
  switch (kind) {
    case 0:
      return static_cast<float>(random() % 40);
    case 1:
      return random() % 4 == 0 ? 0.0f : static_cast<float>(random() % 2000) / 7.0f;
    case 2:
      // The cast comes before the subtraction because random() is unsigned and would wrap below
      // zero. Exponents run from -60 to 59.
      return std::ldexp(unit(random) + 0.5f, static_cast<int>(random() % 120) - 60);
    case 3:
      // Exponents from -140 to 109 reach into the subnormal floats.
      return random() % 3 == 0
                 ? 0.0f
                 : std::ldexp(unit(random) + 0.5f, static_cast<int>(random() % 250) - 140);
    default:
      // Gives some negative values, and -0.0 when the remainder is 0.
      return random() % 16 == 0 ? -static_cast<float>(random() % 10)
                                : static_cast<float>(random() % 1000);
  }
}

struct Table {
  TableShape shape;
  std::vector<float> observed;
  std::vector<float> start;
  std::vector<MarginVariables> margins;
  std::string text;  // for the failure message
};

Table randomTable(std::mt19937& random) {
  Table t;
  const auto variables = static_cast<std::int32_t>(random() % 7) + 1;
  t.shape.variableCount = variables;
  std::int32_t cells = 1;
  for (std::int32_t v = 1; v <= variables; ++v) {
    // keep the table below about 6000 cells
    const std::int32_t most = std::max<std::int32_t>(1, std::min<std::int32_t>(6, 6000 / cells));
    // After 1296 cells, 6000 / 1296 allows at most 4 levels, so 5184 cells; every later variable
    // then gets one level.
    t.shape.levels[v] = static_cast<std::int32_t>(random() % most) + 1;
    cells *= t.shape.levels[v];
    t.text += std::to_string(t.shape.levels[v]) + " ";
  }
  t.shape.cellCount = cells;
  const int observedKind = static_cast<int>(random() % 5);
  const int startKind = static_cast<int>(random() % 5);
  for (std::int32_t i = 0; i < cells; ++i) {
    t.observed.push_back(randomValue(random, observedKind));
    // start tables of 1.0 with some structural zeros, or of any values
    float s = startKind == 0 ? (random() % 8 == 0 ? 0.0f : 1.0f) : randomValue(random, startKind);
    // Kind 4 can be negative, so its start values lose their sign; observed values of that kind
    // keep it.
    t.start.push_back(startKind == 4 ? std::fabs(s) : s);
  }
  const auto marginCount = static_cast<std::int32_t>(random() % 5) + 1;
  for (std::int32_t j = 0; j < marginCount; ++j) {
    MarginVariables m;
    for (std::int32_t v = 1; v <= variables; ++v) {
      // The margin may come out empty, which stands for the grand total, or hold every variable.
      if (random() % 2 == 0) m.rows[m.count++] = v;
    }
    t.margins.push_back(m);
    t.text += "|";
    for (std::int32_t v : m.list()) t.text += static_cast<char>('A' + v - 1);
  }
  t.text += " observed " + std::to_string(observedKind) + " start " + std::to_string(startKind);
  return t;
}

TEST(FitOrSumMarginAgainstReference, EveryValueBitForBit) {
  // The fixed seed makes a failing table come back on each run.
  std::mt19937 random(31337);
  for (int table = 0; table < 600; ++table) {
    const Table t = randomTable(random);
    SCOPED_TRACE(t.text);
    // Sum mode on every margin.
    for (const MarginVariables& m : t.margins) {
      std::int32_t size = 1;
      for (std::int32_t v : m.list()) size *= t.shape.levels[v];
      std::vector<float> got(static_cast<std::size_t>(size), -1.0f);
      std::vector<float> want(got);
      float unused = 0.0f;
      fitOrSumMargin(t.shape, t.observed, got, m, PassMode::Sum, unused);
      reference::fitOrSumMargin(t.shape, t.observed, want, m, PassMode::Sum, unused);
      ASSERT_EQ(firstDifference(got, want), -1);
    }
    // Fit mode: eight cycles over the margins from the start table.
    std::vector<float> got = t.start;
    std::vector<float> want = t.start;
    for (int cycle = 0; cycle < 8; ++cycle) {
      // The gaps restart each cycle, while both fitted tables carry on from the cycle before.
      float gotDeviation = 0.0f;
      float wantDeviation = 0.0f;
      for (const MarginVariables& m : t.margins) {
        fitOrSumMargin(t.shape, t.observed, got, m, PassMode::Fit, gotDeviation);
        reference::fitOrSumMargin(t.shape, t.observed, want, m, PassMode::Fit, wantDeviation);
        const std::int64_t at = firstDifference(got, want);
        // The message is evaluated only on failure, so the index -1 is not used.
        ASSERT_EQ(at, -1) << "cycle " << cycle << ": " << got[at] << " want " << want[at];
        ASSERT_EQ(std::bit_cast<std::uint32_t>(gotDeviation),
                  std::bit_cast<std::uint32_t>(wantDeviation))
            << "cycle " << cycle;
      }
    }
  }
}

}  // namespace
}  // namespace loglinear
