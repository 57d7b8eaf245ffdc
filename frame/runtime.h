// Run-time failures that end a run at once, without the closing summary.
#pragma once

#include <cfenv>
#include <string>
#include <string_view>

namespace frame {

// The kind of input/output statement that failed, as named in the message.
enum class IoStatement { Read, Write, Open };

// Error numbers of the input/output failures (printed as F6000 + number).
enum class IoError : int {
  InvalidInteger = 101,  // no integer, or one that does not fit in 32 bits
  InvalidReal = 102,     // no number, or one too large for its storage
  FileNotFound = 416,    // a file that cannot be opened
  EndOfFile = 501,       // an end of file no statement handles
  ReadFailure = 502,     // a record that cannot be read
  WriteFailure = 503,    // a record that cannot be written
};

// Writes out the records made so far (endRecordsAtFailure), then
// "run-time error F6nnn: READ(unit)" and "- text" on the error output, and
// ends the program with exit code 1.  The text is the error's own, or `what`.
[[noreturn]] void ioFailure(IoError error, IoStatement statement, std::string_view unit);
[[noreturn]] void ioFailure(IoError error, IoStatement statement, std::string_view unit,
                            std::string_view what);

// The system's text for an errno value, starting in lower case
// ("permission denied").
std::string systemErrorText(int error);

// The mathematical-function failures.
enum class MathError : int { Domain = 1, Singularity = 2, Overflow = 3 };

// Writes out the records made so far, then "run-time error M620d: MATH" and
// "- name: DOMAIN error" (and the like), and ends the program with exit
// code 1.
[[noreturn]] void mathFailure(MathError error, std::string_view function);

// Turns on the traps for invalid operations, division by zero and overflow.
// A trapped exception writes out the records made so far, then
// "run-time error M61nn: MATH" and
// "- floating-point error: ..." and ends the run with exit code 129 (invalid),
// 130 (division by zero) or 131 (overflow).
void enableFloatingPointTraps();

// An interrupt, hang-up or termination signal writes out the records made so
// far, then ends the program as that signal does.
void writeOutRecordsOnTermination();

// Holds the traps off for its lifetime; library conversions that raise
// exceptions internally (an overflowing decimal text) run under it.
class TrapsOff {
 public:
  TrapsOff();
  ~TrapsOff();
  TrapsOff(const TrapsOff&) = delete;
  TrapsOff& operator=(const TrapsOff&) = delete;

 private:
  std::fenv_t saved_;
};

}  // namespace frame
