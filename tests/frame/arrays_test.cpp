// The fixed arrays: indices from 1, the storage order the modules rely on
// (column-major tables whose columns go to the decomposition as raw storage,
// row-major matrices whose rows go to the report), and the column-major view.
#include "frame/arrays.h"

#include <gtest/gtest.h>

#include <vector>

namespace frame {
namespace {

TEST(FixedArray, FirstIndexFastestFromOne) {
  FixedArray<double, IndexOrder::FirstFastest, 3, 4, 2> table;
  int n = 0;
  for (int k = 1; k <= 2; ++k)
    for (int j = 1; j <= 4; ++j)
      for (int i = 1; i <= 3; ++i) table(i, j, k) = ++n;
  for (int at = 0; at < 24; ++at) EXPECT_EQ(table.data()[at], at + 1);
  EXPECT_EQ(table(3, 4, 2), 24.0);
}

TEST(FixedArray, LastIndexFastestWithItsRows) {
  FixedArray<float, IndexOrder::LastFastest, 3, 5> matrix;
  for (int r = 1; r <= 3; ++r)
    for (int c = 1; c <= 5; ++c) matrix(r, c) = static_cast<float>(10 * r + c);
  for (int at = 0; at < 15; ++at) EXPECT_EQ(matrix.data()[at], 10 * (at / 5 + 1) + at % 5 + 1);
  const std::vector<float> row(matrix.row(2, 4).begin(), matrix.row(2, 4).end());
  EXPECT_EQ(row, (std::vector<float>{21, 22, 23, 24}));
}

TEST(FixedArray, ZeroUnlessFilled) {
  const FixedArray<double, IndexOrder::FirstFastest, 2, 2> zeros;
  const FixedArray<double, IndexOrder::FirstFastest, 2, 2> ones(1.0);
  for (int i = 1; i <= 2; ++i)
    for (int j = 1; j <= 2; ++j) {
      EXPECT_EQ(zeros(i, j), 0.0);
      EXPECT_EQ(ones(i, j), 1.0);
    }
}

TEST(MatrixRef, ColumnsLieTheCapacityApart) {
  FixedArray<double, IndexOrder::FirstFastest, 4, 3> storage;
  const MatrixRef view{storage.data(), 4};
  view(2, 3) = 7.0;
  EXPECT_EQ(storage(2, 3), 7.0);
  EXPECT_EQ(storage.data()[1 + 4 * 2], 7.0);
}

}  // namespace
}  // namespace frame
