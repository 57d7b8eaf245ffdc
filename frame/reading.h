// Reading values: free-field and formatted (with a layout), into 32-bit
// reals, 64-bit reals or 32-bit integers.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>
#include <variant>

#include "frame/layout.h"
#include "frame/records.h"

namespace frame {

// The values a read fills, in order.  Values not reached keep their contents.
using Targets = std::variant<std::span<float>, std::span<double>, std::span<std::int32_t>>;

enum class ReadOutcome {
  Done,
  EndOfFile,  // the source ended before all values were read
  Failure,    // a value or the layout could not be read
};

// Free-field reading: values separated by blanks or commas over as many
// records as needed, r*v for r copies of v; a slash or an empty value ends
// the values early.  The rest of the last record used is skipped.
ReadOutcome freeFieldRead(RecordSource& source, Targets targets);

// Formatted reading with a compiled layout; the read begins a new record.
ReadOutcome formattedRead(RecordSource& source, const Layout& layout, Targets targets);

// Reads one internal record (an argument field) with a layout.
ReadOutcome readInternal(std::string_view record, const Layout& layout, Targets targets);

}  // namespace frame
