// The devices of this system, and the opening of files for the frame.
//
//   CON, USER     the console: standard input and standard output
//   PRN, LPT1     the printer: standard output
//   ERR           the error output
//   LINE, COM1, AUX  the serial line: /dev/ttyS0
//   NUL           takes any output; always at its end for input
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "frame/records.h"
#include "frame/run_frame.h"

namespace frame {

// The console's output device (standard output, shared with the printer).
DeviceRecordFile& consoleDevice();
// The console's input (standard input), shared by every reader of it.
RecordSource& consoleInput();
// Reads of the console input end where standard input's file offset
// reaches `end` (standard input that is the report itself).
void limitConsoleInput(std::int64_t end);

// The output device of a role (never None).
DeviceRecordFile& outputDevice(DeviceRole role);
// A source that reads a device; never nullptr (a device that cannot be
// read gives a source whose reads fail).
std::unique_ptr<RecordSource> inputDevice(DeviceRole role);

// Drops leading and trailing blanks.
std::string_view trimBlanks(std::string_view text);

}  // namespace frame
