// The selvo program: the frame with the statements of the rate-adjustment
// module.
#include <memory>

#include "frame/run_frame.h"
#include "rates/statements.h"

namespace {

int runRateAdjustmentModule(int argc, char** argv) {
  frame::Frame frame(rates::RateAdjustmentModule::profile(), argc, argv);
  // The module's fixed tables are made once, at start-up.
  auto module = std::make_unique<rates::RateAdjustmentModule>();
  return frame.run(*module);
}

}  // namespace

int main(int argc, char** argv) { return runRateAdjustmentModule(argc, argv); }
