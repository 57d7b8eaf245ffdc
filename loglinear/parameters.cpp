#include "loglinear/parameters.h"

#include <limits>
#include <utility>

#include "frame/numeric.h"

namespace loglinear {
namespace {

using frame::ext;
using frame::f32;
using frame::RoundedSum;

enum class Pass { Effects, Variances };

// One variable's sweep: the source column holds lines of L values with the
// variable fastest; the destination gets the variable's slots as its
// slowest index (slot 1, the average, for every line first).
void transformVariable(std::span<const float> source, std::span<float> destination,
                       std::int32_t levels, std::int32_t header, const DesignCoding& coding,
                       Pass pass) {
  const std::int32_t lines = static_cast<std::int32_t>(source.size()) / levels;
  float w = f32(ext(1.0f) / levels);
  const float g = f32(ext(levels - 2) * w);
  if (pass == Pass::Variances) w = f32(ext(w) * w);

  auto value = [&](std::int32_t line, std::int32_t level) {  // level from 1
    return source[static_cast<std::size_t>(line * levels + level - 1)];
  };
  for (std::int32_t k = 0; k < lines; ++k) {
    RoundedSum<float> average;
    for (std::int32_t i = 1; i <= levels; ++i) average += ext(value(k, i)) * w;
    destination[static_cast<std::size_t>(k)] = average.value;
  }
  for (std::int32_t s = 2; s <= levels; ++s) {
    for (std::int32_t k = 0; k < lines; ++k) {
      const float mean = destination[static_cast<std::size_t>(k)];
      float result;
      if (header == 0) {
        result = pass == Pass::Effects ? f32(ext(value(k, s - 1)) - mean)
                                       : f32(ext(value(k, s - 1)) * g + mean);
      } else {
        RoundedSum<float> sum;
        for (std::int32_t i = 1; i <= levels; ++i) {
          const float t = coding.weight(header, levels, s, i);
          sum += pass == Pass::Effects ? ext(value(k, i)) * t : ext(t) * t * value(k, i);
        }
        result = sum.value;
      }
      destination[static_cast<std::size_t>((s - 1) * lines + k)] = result;
    }
  }
}

// All variables in order, from column 1; returns the column written last.
std::int32_t transformAllVariables(const TableShape& shape, const DesignCoding& coding,
                                   ParameterWork& work, Pass pass) {
  std::int32_t source = 1;
  std::int32_t destination = 2;
  for (std::int32_t v = 1; v <= shape.variableCount; ++v) {
    if (v > 1) std::swap(source, destination);
    transformVariable(work.column(source), work.column(destination), shape.levels[v],
                      coding.header[v], coding, pass);
  }
  return destination;
}

}  // namespace

std::int32_t parameterColumnCount(const TableShape& shape, const DesignCoding& coding) {
  std::int32_t count = 0;
  for (std::int32_t v = 1; v <= shape.variableCount; ++v) {
    if (shape.levels[v] != 2 || coding.header[v] != 0) ++count;
  }
  return count >= 2 ? 5 : 3;
}

bool transformFittedValues(std::span<const float> fitted, const TableShape& shape,
                           DesignCoding& coding, ParameterWork& work) {
  const std::int32_t n = shape.cellCount;
  for (std::int32_t c = 1; c <= n; ++c) {
    const float f = fitted[static_cast<std::size_t>(c - 1)];
    // A value so small that its reciprocal, the variance of its logarithm,
    // is beyond the 32-bit real range is 0 to the precision of the variances.
    if (f == 0.0f || ext(1.0f) / f > std::numeric_limits<float>::max()) return false;
    work.at(c, 1) = f32(frame::checkedLog(f));
  }
  for (std::int32_t v = 1; v <= shape.variableCount; ++v) {
    if (shape.levels[v] <= 2) coding.header[v] = 0;
  }

  const std::int32_t effects = transformAllVariables(shape, coding, work, Pass::Effects);
  for (std::int32_t c = 1; c <= n; ++c) {
    work.at(c, 3) = work.at(c, effects);
    work.at(c, 1) = f32(ext(1.0f) / fitted[static_cast<std::size_t>(c - 1)]);
  }
  const std::int32_t variances = transformAllVariables(shape, coding, work, Pass::Variances);
  for (std::int32_t c = 1; c <= n; ++c) work.at(c, 2) = work.at(c, variances);
  return true;
}

}  // namespace loglinear
