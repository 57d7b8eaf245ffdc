// The model parameters: the separable transform of the fitted
// table into effects (from ln f) and their variances (from 1/f), variable
// after variable, under default effect coding or a variable's contrast
// matrix.
#pragma once

#include <array>
#include <cstdint>
#include <span>

#include "loglinear/margin_matrix.h"

namespace loglinear {

// ParameterWork: CellCount rows by 3 or 5 columns, stored column by column;
// positions and columns count from 1.  After the transform column 3 holds
// the effects E and column 2 their variances V; columns 1, 4 and 5 are
// free for the report.
class ParameterWork {
 public:
  ParameterWork(std::span<float> words, std::int32_t rows) : words_(words), rows_(rows) {}

  float& at(std::int32_t position, std::int32_t column) {
    return words_[static_cast<std::size_t>((column - 1) * rows_ + position - 1)];
  }
  float at(std::int32_t position, std::int32_t column) const {
    return words_[static_cast<std::size_t>((column - 1) * rows_ + position - 1)];
  }
  std::span<float> column(std::int32_t k) {
    return words_.subspan(static_cast<std::size_t>((k - 1) * rows_),
                          static_cast<std::size_t>(rows_));
  }
  std::span<const float> column(std::int32_t k) const {
    return words_.subspan(static_cast<std::size_t>((k - 1) * rows_),
                          static_cast<std::size_t>(rows_));
  }
  float effect(std::int32_t position) const { return at(position, 3); }
  float variance(std::int32_t position) const { return at(position, 2); }

 private:
  std::span<float> words_;
  std::int32_t rows_;
};

// The coding of every variable: the design header words (0 = default effect
// coding, otherwise the 1-based position of the variable's T matrix in the
// design data) and the design data as reals.
struct DesignCoding {
  std::array<std::int32_t, kMaxVariables + 1> header{};  // header[v], v = 1 .. VariableCount
  std::span<const float> data;                           // position p at data[p - 1]

  // T(s, i): the weight of level i in parameter slot s (s >= 2) of a variable
  // of `levels` levels whose matrix starts at position `start`.
  float weight(std::int32_t start, std::int32_t levels, std::int32_t s, std::int32_t i) const {
    return data[static_cast<std::size_t>(start + (s - 2) * levels + i - 1 - 1)];
  }
};

// 5 when at least two variables are not two-level variables with header 0
// (so that an interaction table can be printed), else 3.
std::int32_t parameterColumnCount(const TableShape& shape, const DesignCoding& coding);

// The transform.  False, with nothing written to `work` beyond
// column 1, when a fitted value is exactly 0 or too small for its
// reciprocal to be a 32-bit real.  Otherwise every variable of
// at most two levels is set to default coding in `coding` (a two-level
// variable has one effect whatever DESIGN stored; a one-level variable has
// no contrast at all) and `work` holds the effects and their variances.
bool transformFittedValues(std::span<const float> fitted, const TableShape& shape,
                           DesignCoding& coding, ParameterWork& work);

}  // namespace loglinear
