// Arrays indexed from 1 in every dimension: fixed arrays that live in their
// owner (nothing is allocated while a program runs), and a column-major view
// of a matrix in storage that a caller owns.
#pragma once

#include <array>
#include <cstddef>
#include <span>
#include <utility>

namespace frame {

// The storage order of a fixed array.
enum class IndexOrder {
  FirstFastest,  // column-major: the first index varies fastest
  LastFastest,   // row-major: the last index varies fastest
};

// An Extents[0] x Extents[1] x ... array of T in the given order; element
// (i, j, ...) with every index counting from 1.  Zero unless filled.
template <class T, IndexOrder Order, int... Extents>
class FixedArray {
 public:
  static constexpr int kRank = sizeof...(Extents);

  FixedArray() = default;
  explicit FixedArray(T value) { cells_.fill(value); }

  template <class... Index>
  requires(sizeof...(Index) == kRank) T& operator()(Index... index) {
    return cells_[offset(std::make_index_sequence<kRank>{}, index...)];
  }
  template <class... Index>
  requires(sizeof...(Index) == kRank) T operator()(Index... index) const {
    return cells_[offset(std::make_index_sequence<kRank>{}, index...)];
  }
  // The first `count` elements of row r of a row-major matrix.
  std::span<const T> row(int r, int count) const
      requires(Order == IndexOrder::LastFastest && kRank == 2) {
    return {&cells_[offset(std::make_index_sequence<kRank>{}, r, 1)],
            static_cast<std::size_t>(count)};
  }
  void fill(T value) { cells_.fill(value); }
  T* data() { return cells_.data(); }
  const T* data() const { return cells_.data(); }

 private:
  // The distance between neighbours along each index.
  static constexpr std::array<int, kRank> kStrides = [] {
    const std::array<int, kRank> extents{Extents...};
    std::array<int, kRank> strides{};
    int stride = 1;
    for (int n = 0; n < kRank; ++n) {
      const int along = Order == IndexOrder::FirstFastest ? n : kRank - 1 - n;
      strides[along] = stride;
      stride *= extents[along];
    }
    return strides;
  }();

  template <std::size_t... N, class... Index>
  static std::size_t offset(std::index_sequence<N...>, Index... index) {
    return static_cast<std::size_t>((((static_cast<int>(index) - 1) * kStrides[N]) + ...));
  }

  std::array<T, static_cast<std::size_t>((Extents * ...))> cells_{};
};

// A column-major matrix of doubles in a caller's storage, with its row
// capacity (the distance between columns): element (i, j), 1-based.
struct MatrixRef {
  double* base;
  int capacity;
  double& operator()(int i, int j) const { return base[(i - 1) + capacity * (j - 1)]; }
};

}  // namespace frame
