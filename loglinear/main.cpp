// The zavi program: the log-linear module on the run frame.
#include "frame/run_frame.h"
#include "loglinear/module.h"

int main(int argc, char** argv) {
  frame::Frame frame(loglinear::LogLinearModule::profile(), argc, argv);
  static loglinear::LogLinearModule module;
  return frame.run(module);
}
