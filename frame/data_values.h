// The values of a data-bearing statement, from the command file or from a
// data file named on the statement.
#pragma once

#include <cstddef>
#include <span>
#include <string_view>

#include "frame/reading.h"
#include "frame/statements.h"

namespace frame {

class Frame;

// Reads the values into `targets`.  With the statement's name columns blank
// the values follow in the command file; otherwise the named data file is
// opened, read from its first record and closed.  `usesFormat` selects the
// DataFormat; otherwise the read is free-field.  Returns false after writing
// the end-of-file block or the read-error block of the frame as a fatal
// error.
bool readDataValues(Frame& frame, const StatementLine& line, int firstNameColumn, Targets targets,
                    bool usesFormat);

// Follow-on lines that no statement guards (restriction, weight and
// contrast lines): one free-field read from the command file; an end of file
// or a value that cannot be read ends the run with the run-time error.
void readFollowOnValues(Frame& frame, Targets targets);

// Reads values into the entries of a table in the order `order` gives:
// `order(visit)` calls `visit(entry)` for each entry, in read order.  The
// entries are gathered into `scratch` (an array at least as long as the
// order), read there by `read(values)`, and put back only when `read`
// returns true, so that an entry the read does not reach keeps its value.
template <class Scratch, class Order, class Read>
bool readInOrder(Scratch& scratch, Order order, Read read) {
  using Value = typename Scratch::value_type;
  std::size_t n = 0;
  order([&](Value& entry) { scratch[n++] = entry; });
  if (!read(std::span<Value>(scratch.data(), n))) return false;
  n = 0;
  order([&](Value& entry) { entry = scratch[n++]; });
  return true;
}

// readDataValues into table entries in the order `order` gives.
template <class Scratch, class Order>
bool readDataValuesInOrder(Frame& frame, const StatementLine& line, int firstNameColumn,
                           Scratch& scratch, Order order, bool usesFormat) {
  return readInOrder(scratch, order, [&](Targets values) {
    return readDataValues(frame, line, firstNameColumn, values, usesFormat);
  });
}

// readFollowOnValues into table entries in the order `order` gives.
template <class Scratch, class Order>
void readFollowOnValuesInOrder(Frame& frame, Scratch& scratch, Order order) {
  readInOrder(scratch, order, [&](Targets values) {
    readFollowOnValues(frame, values);
    return true;
  });
}

// True when all name columns of the statement are blank.
inline bool blankNameFlag(const StatementLine& line, int firstNameColumn) {
  return line.blankFrom(firstNameColumn);
}

}  // namespace frame
