// The zavi program.  Until its own statements are built, it runs the frame
// with a module that knows only the common statements.
#include "frame/run_frame.h"

namespace {

class PlaceholderModule final : public frame::Module {
 public:
  frame::Flow statement(std::string_view, const frame::StatementLine&, frame::Frame&) override {
    return frame::Flow::Continue;
  }
  void resetOptions() override {}
  void setOption(int) override {}
};

}  // namespace

int main(int argc, char** argv) {
  frame::Frame frame(frame::logLinearProfile(), argc, argv);
  PlaceholderModule module;
  return frame.run(module);
}
