// Reading into table entries in an order of the caller's: the entries are
// gathered in that order, read, and put back.
#include "frame/data_values.h"

#include <gtest/gtest.h>

#include <array>
#include <vector>

#include "frame/arrays.h"

namespace frame {
namespace {

TEST(ReadInOrder, EntriesNotReadKeepTheirValuesAndAFailedReadPutsNothingBack) {
  FixedArray<float, IndexOrder::FirstFastest, 2, 3> table;
  for (int i = 1; i <= 2; ++i)
    for (int j = 1; j <= 3; ++j) table(i, j) = static_cast<float>(-(10 * i + j));
  auto byRows = [&](auto visit) {
    for (int i = 1; i <= 2; ++i)
      for (int j = 1; j <= 3; ++j) visit(table(i, j));
  };
  std::array<float, 8> scratch{};
  // The read sees the entries in their order and sets the first four.
  std::vector<float> seen;
  EXPECT_TRUE(readInOrder(scratch, byRows, [&](std::span<float> values) {
    seen.assign(values.begin(), values.end());
    for (int n = 0; n < 4; ++n) values[n] = static_cast<float>(n + 1);
    return true;
  }));
  EXPECT_EQ(seen, (std::vector<float>{-11, -12, -13, -21, -22, -23}));
  EXPECT_EQ(table(1, 1), 1.0f);
  EXPECT_EQ(table(1, 3), 3.0f);
  EXPECT_EQ(table(2, 1), 4.0f);
  EXPECT_EQ(table(2, 2), -22.0f);
  EXPECT_EQ(table(2, 3), -23.0f);
  EXPECT_FALSE(readInOrder(scratch, byRows, [&](std::span<float> values) {
    values[0] = 99.0f;
    return false;
  }));
  EXPECT_EQ(table(1, 1), 1.0f);
}

}  // namespace
}  // namespace frame
