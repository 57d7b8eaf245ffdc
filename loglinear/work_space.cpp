/*
 * Moves the next-free index to a given place or by an increment, and judges success by the highest
 * use so far. NextFree is not restored on failure, and later requests fail too while StorageUsed
 * stays above the limit.
 */
#include "loglinear/work_space.h"

#include <algorithm>

namespace loglinear {

bool reserveWorkSpace(LogLinearState& state, frame::Report& report, ReserveMode mode,
                      std::int32_t amount) {
  state.NextFree = mode == ReserveMode::More ? state.NextFree + amount : amount + 1;
  state.StorageUsed = std::max(state.StorageUsed, state.NextFree - 1);
  if (state.StorageUsed <= state.MaxStorage) return true;
  report.errorBlock({{"  OUT OF STORAGE SPACE."},
                     {"  AT LEAST ", state.StorageUsed, " SPACE REQUIRED TO ESTIMATE PROBLEM."},
                     {"  MAXIMUM STORAGE SPACE ALLOWED IS ", state.MaxStorage, " ."}});
  return false;
}

}  // namespace loglinear
