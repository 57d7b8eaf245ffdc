// The shared state of the log-linear module: the work array that holds every
// table and matrix, and the state record of the module's routines.
#pragma once

#include <array>
#include <bit>
#include <cstdint>
#include <span>

namespace loglinear {

// 10000 elements of 32 bits, numbered from 1; each element is read either as
// a 32-bit real or as a 32-bit integer, according to the area it belongs to.
class WorkArray {
 public:
  static constexpr std::int32_t kSize = 10000;

  float& real(std::int32_t index) { return words_[index]; }
  float real(std::int32_t index) const { return words_[index]; }
  std::int32_t integer(std::int32_t index) const {
    return std::bit_cast<std::int32_t>(words_[index]);
  }
  void setInteger(std::int32_t index, std::int32_t value) {
    words_[index] = std::bit_cast<float>(value);
  }
  // `count` reals from element `first`.
  std::span<float> reals(std::int32_t first, std::int32_t count) {
    return {words_.data() + first, static_cast<std::size_t>(count)};
  }
  std::span<const float> reals(std::int32_t first, std::int32_t count) const {
    return {words_.data() + first, static_cast<std::size_t>(count)};
  }

 private:
  // Element 0 is unused so that indices count from 1.  Integer words are
  // stored by their bit pattern and are only ever moved, never computed on,
  // as reals.
  std::array<float, kSize + 1> words_{};
};

// The record shared by all routines of the module.  Its work array holds,
// for a table of V variables and N cells (VariableCount, CellCount), the
// level counts in elements 1 .. V, the observed counts in V+1 .. V+N, the
// fitted values in V+N+1 .. V+2N and, after START, the start table in
// V+2N+1 .. V+3N; the design block (a header word per variable, then the
// contrast matrices) runs from DesignHeaderStart to DesignDataEnd - 1, and
// the free space from NextFree.  The areas are reached by the functions
// below, never by positions computed at the caller.
struct LogLinearState {
  std::array<std::int32_t, 80> ControlVector{};
  std::int32_t MaxStorage = WorkArray::kSize;
  std::int32_t NextFree = 1;
  std::int32_t StorageUsed = 0;
  std::int32_t VariableCount = 0;
  std::int32_t CellCount = 0;
  bool PrintTaus = false;
  bool PrintCellTables = true;
  bool PrintParameters = false;
  bool PrintMarginals = false;
  bool UseStartTable = false;
  std::int32_t MarginCapacity = 0;
  std::int32_t FittedMarginCount = 0;
  std::int32_t RequestedMarginCount = 0;
  bool EqualProbabilityModel = false;
  std::int32_t FinalIteration = 0;
  bool NotConverged = false;
  float MaximumDeviation = 0.0f;
  float PearsonChiSquare = 0.0f;
  float LikelihoodRatioChiSquare = 0.0f;
  std::int32_t DegreesOfFreedom = 0;
  std::int32_t PreferredRowVariable = 0;
  std::int32_t PreferredColumnVariable = 0;
  std::int32_t DesignHeaderStart = 0;
  std::int32_t DesignDataEnd = 0;
  std::int32_t LineWidth = 80;
  // The iteration limit, the tolerance and the error and warning counts
  // are the frame's (frame::CommonSettings and frame::Report), shared by
  // all statements.

  WorkArray Work;

  // Variable v's level count, v = 1 .. VariableCount.
  std::int32_t levelCount(std::int32_t v) const { return Work.integer(v); }
  void setLevelCount(std::int32_t v, std::int32_t levels) { Work.setInteger(v, levels); }

  std::span<float> observedCellCounts() { return Work.reals(VariableCount + 1, CellCount); }
  std::span<const float> observedCellCounts() const {
    return Work.reals(VariableCount + 1, CellCount);
  }
  std::span<float> fittedValues() { return Work.reals(VariableCount + CellCount + 1, CellCount); }
  std::span<const float> fittedValues() const {
    return Work.reals(VariableCount + CellCount + 1, CellCount);
  }

  // The element where the start table begins.  TABLE puts the design block
  // there; the first START moves it up by CellCount elements.
  std::int32_t startTablePosition() const { return VariableCount + 2 * CellCount + 1; }
  std::span<float> startTable() { return Work.reals(startTablePosition(), CellCount); }
  std::span<const float> startTable() const { return Work.reals(startTablePosition(), CellCount); }

  // Variable v's design header word: 0 for default coding, otherwise the
  // position in the design data (from 1) of its contrast matrix.
  std::int32_t designHeader(std::int32_t v) const {
    return Work.integer(DesignHeaderStart + v - 1);
  }
  void setDesignHeader(std::int32_t v, std::int32_t value) {
    Work.setInteger(DesignHeaderStart + v - 1, value);
  }
  // The element of design data position 1, right after the header.
  std::int32_t designDataStart() const { return DesignHeaderStart + VariableCount; }
  // `count` words of design data from position `position`.
  std::span<float> designData(std::int32_t position, std::int32_t count) {
    return Work.reals(designDataStart() + position - 1, count);
  }
  // The design data in use, positions 1 .. DesignDataEnd - designDataStart().
  std::span<const float> designData() const {
    return Work.reals(designDataStart(), DesignDataEnd - designDataStart());
  }
};

}  // namespace loglinear
