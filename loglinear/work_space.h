// reserveWorkSpace: hands out the free space of the work array by a
// next-free index and keeps the high-water mark.
#pragma once

#include <cstdint>

#include "frame/messages.h"
#include "loglinear/state.h"

namespace loglinear {

// How reserveWorkSpace reads its amount.
enum class ReserveMode : std::int32_t {
  UpTo = 1,  // the amount is the last element now in use
  More = 2,  // the amount is a number of elements from NextFree on
};

// Moves NextFree as `mode` says and raises StorageUsed to what is now in
// use.  False when the high-water mark passes the work array: the
// out-of-storage error block is then written (and counted), and the caller
// ends what it was doing.
[[nodiscard]] bool reserveWorkSpace(LogLinearState& state, frame::Report& report, ReserveMode mode,
                                    std::int32_t amount);

}  // namespace loglinear
