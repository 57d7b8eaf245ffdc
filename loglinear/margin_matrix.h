// Views of the tables in the work array: the table's shape (variables and
// their level counts) and the MarginMatrix of a model.
#pragma once

#include <array>
#include <cstdint>
#include <span>

#include "loglinear/state.h"

namespace loglinear {

// TABLE takes one level count per token of columns 6 to 80, each a blank
// and at least one digit before the blank that ends it, so a table has at
// most 37 variables; the arrays sized by this bound keep three to spare.
constexpr std::int32_t kMaxVariables = 40;

// The variables of the current table and their level counts, read once
// from the level counts of the work array.
struct TableShape {
  std::int32_t variableCount = 0;
  std::int32_t cellCount = 0;
  std::array<std::int32_t, kMaxVariables + 1> levels{};  // levels[v], v = 1 .. variableCount

  static TableShape of(const LogLinearState& state) {
    TableShape shape;
    shape.variableCount = state.VariableCount;
    shape.cellCount = state.CellCount;
    for (std::int32_t v = 1; v <= state.VariableCount; ++v) shape.levels[v] = state.levelCount(v);
    return shape;
  }
};

// One column of the MarginMatrix: ascending variable numbers, then zeros.
struct MarginVariables {
  std::array<std::int32_t, kMaxVariables> rows{};
  std::int32_t count = 0;  // variables before the first 0

  std::span<const std::int32_t> list() const {
    return {rows.data(), static_cast<std::size_t>(count)};
  }
};

// The MarginMatrix: VariableCount rows, stored column by column in the work
// array from element `first`; rows and columns count from 1.
class MarginMatrix {
 public:
  MarginMatrix(WorkArray& work, std::int32_t first, std::int32_t rows)
      : work_(&work), first_(first), rows_(rows) {}

  std::int32_t at(std::int32_t row, std::int32_t column) const {
    return work_->integer(index(row, column));
  }
  void set(std::int32_t row, std::int32_t column, std::int32_t value) {
    work_->setInteger(index(row, column), value);
  }
  // The element right after column `columns` (the scratch behind the matrix).
  std::int32_t after(std::int32_t columns) const { return first_ + columns * rows_; }

  MarginVariables column(std::int32_t j) const {
    MarginVariables margin;
    for (std::int32_t row = 1; row <= rows_; ++row) margin.rows[row - 1] = at(row, j);
    while (margin.count < rows_ && margin.rows[margin.count] > 0) ++margin.count;
    return margin;
  }

 private:
  std::int32_t index(std::int32_t row, std::int32_t column) const {
    return first_ + (column - 1) * rows_ + row - 1;
  }

  WorkArray* work_;
  std::int32_t first_;
  std::int32_t rows_;
};

}  // namespace loglinear
