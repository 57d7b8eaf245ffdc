// What the statements of a MODEL run use of the frame besides the state.
#pragma once

#include "frame/messages.h"
#include "frame/run_frame.h"
#include "frame/statements.h"

namespace loglinear {

struct RunContext {
  frame::Report& report;
  frame::CommandInput& commands;
  frame::CommonSettings& settings;

  static RunContext of(frame::Frame& frame) {
    return {frame.report(), frame.commands(), frame.settings()};
  }
};

}  // namespace loglinear
