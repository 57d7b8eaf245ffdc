// ReserveWorkSpace: hands out the free space of the work array by a next-free
// index and keeps the high-water mark.
#pragma once

#include <cstdint>

#include "frame/messages.h"
#include "loglinear/state.h"

namespace loglinear {

// MODE 2: AMOUNT elements more; any other MODE: AMOUNT is the last element now
// in use.  When the high-water mark passes the work array, the out-of-storage
// error block is written (and counted); callers detect the failure by the
// growth of the error count.
void reserveWorkSpace(LogLinearState& state, frame::Report& report, std::int32_t mode,
                      std::int32_t amount);

}  // namespace loglinear
