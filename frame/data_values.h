// The values of a data-bearing statement, from the command file or from a
// data file named on the statement.
#pragma once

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
bool readDataValues(Frame& frame, const StatementLine& line, int firstNameColumn,
                    Targets targets, bool usesFormat);

// Follow-on lines that no statement guards (restriction, weight and
// contrast lines): one free-field read from the command file; an end of file
// or a value that cannot be read ends the run with the run-time error.
void readFollowOnValues(Frame& frame, Targets targets);

// True when all name columns of the statement are blank.
inline bool blankNameFlag(const StatementLine& line, int firstNameColumn) {
  return line.blankFrom(firstNameColumn);
}

}  // namespace frame
