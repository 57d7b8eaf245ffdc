#include "loglinear/degrees_of_freedom.h"

#include <algorithm>
#include <array>
#include <cstdint>

namespace loglinear {
namespace {

// The subsets are counted over the variables with more than one level only:
// a one-level variable adds a factor 0 to every subset that holds it, and
// leaving it out keeps the enumeration small.
std::int32_t nextCountedVariable(const TableShape& shape, std::int32_t after) {
  for (std::int32_t v = after + 1; v <= shape.variableCount; ++v) {
    if (shape.levels[v] > 1) return v;
  }
  return 0;
}

// The next subset in binary counting order (variable 1 the lowest digit):
// {x} with the variables of the old subset above x, where x is the smallest
// counted variable not in the old subset.  False after the full set.
bool advanceSubset(WorkArray& work, std::int32_t first, const TableShape& shape) {
  const std::int32_t n = shape.variableCount;
  std::int32_t x = nextCountedVariable(shape, 0);
  std::int32_t i = 0;  // leading words that hold the smallest counted variables
  while (x != 0 && i < n && work.integer(first + i) == x) {
    x = nextCountedVariable(shape, x);
    ++i;
  }
  if (x == 0) return false;
  if (i == 0) {
    for (std::int32_t k = n - 1; k >= 1; --k)
      work.setInteger(first + k, work.integer(first + k - 1));
  } else {
    for (std::int32_t k = i; k < n; ++k)
      work.setInteger(first + k - i + 1, work.integer(first + k));
    for (std::int32_t k = n - i + 1; k < n; ++k) work.setInteger(first + k, 0);
  }
  work.setInteger(first, x);
  return true;
}

// Every variable of the subset is a variable of margin j.
bool marginContains(const WorkArray& work, std::int32_t first, const MarginMatrix& matrix,
                    std::int32_t j, std::int32_t variableCount) {
  std::int32_t s = 0;
  for (std::int32_t row = 1; row <= variableCount; ++row) {
    if (s == variableCount || work.integer(first + s) == 0) return true;
    std::int32_t marginVariable = matrix.at(row, j);
    if (marginVariable == 0) return false;
    std::int32_t subsetVariable = work.integer(first + s);
    if (marginVariable > subsetVariable) return false;
    if (marginVariable == subsetVariable) ++s;
  }
  return s == variableCount || work.integer(first + s) == 0;
}

// The variables of a subset, or of margin j, as bits (variable v the bit
// v - 1): a subset can be within a margin only when its bits are.
std::uint64_t subsetBits(const WorkArray& work, std::int32_t first, std::int32_t variableCount) {
  std::uint64_t bits = 0;
  for (std::int32_t k = 0; k < variableCount && work.integer(first + k) != 0; ++k) {
    bits |= std::uint64_t{1} << (work.integer(first + k) - 1);
  }
  return bits;
}

std::uint64_t marginBits(const MarginMatrix& matrix, std::int32_t j, std::int32_t variableCount) {
  std::uint64_t bits = 0;
  for (std::int32_t row = 1; row <= variableCount && matrix.at(row, j) != 0; ++row) {
    bits |= std::uint64_t{1} << (matrix.at(row, j) - 1);
  }
  return bits;
}

// Margins whose bits are kept to pass over the margins that cannot hold a
// subset; those after them are only walked.
constexpr std::int32_t kMarginsWithBits = 256;

}  // namespace

void countDegreesOfFreedom(LogLinearState& state, const MarginMatrix& matrix,
                           std::int32_t fittedMarginCount, std::int32_t subsetVector) {
  state.DegreesOfFreedom = state.CellCount - 1;
  if (state.EqualProbabilityModel) return;

  const TableShape shape = TableShape::of(state);
  WorkArray& work = state.Work;
  for (std::int32_t k = 0; k < shape.variableCount; ++k) work.setInteger(subsetVector + k, 0);

  std::array<std::uint64_t, kMarginsWithBits + 1> bitsOfMargin{};
  const std::int32_t withBits = std::min(fittedMarginCount, kMarginsWithBits);
  for (std::int32_t j = 1; j <= withBits; ++j)
    bitsOfMargin[j] = marginBits(matrix, j, shape.variableCount);

  while (advanceSubset(work, subsetVector, shape)) {
    const std::uint64_t subset = subsetBits(work, subsetVector, shape.variableCount);
    for (std::int32_t j = 1; j <= fittedMarginCount; ++j) {
      if (j <= withBits && (subset & ~bitsOfMargin[j]) != 0) continue;
      if (!marginContains(work, subsetVector, matrix, j, shape.variableCount)) continue;
      std::int32_t parameters = 1;
      for (std::int32_t k = 0; k < shape.variableCount && work.integer(subsetVector + k) != 0;
           ++k) {
        parameters *= shape.levels[work.integer(subsetVector + k)] - 1;
      }
      state.DegreesOfFreedom -= parameters;
      break;
    }
  }
}

}  // namespace loglinear
