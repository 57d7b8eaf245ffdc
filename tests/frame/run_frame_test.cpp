#include "frame/run_frame.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <unistd.h>

namespace frame {
namespace {

class NoStatements final : public Module {
 public:
  Flow statement(std::string_view, const StatementLine&, Frame&) override { return Flow::Continue; }
  void resetOptions() override {}
  void setOption(int) override {}
};

// A whole run whose standard output is a pipe with no reader left.
[[noreturn]] void runWithClosedConsole() {
  int ends[2];
  if (::pipe(ends) != 0) std::_Exit(2);
  ::close(ends[0]);
  ::dup2(ends[1], STDOUT_FILENO);
  char program[] = "zavi";
  char command[] = "/dev/null";
  char report[] = "/dev/null";
  char* argv[] = {program, command, report, nullptr};
  Frame frame(logLinearProfile(), 3, argv);
  NoStatements module;
  std::_Exit(frame.run(module) == 0 ? 3 : 4);
}

TEST(RunFrame, ConsoleOnAClosedPipeIsAWriteFailure) {
  EXPECT_EXIT(runWithClosedConsole(), testing::ExitedWithCode(1),
              "run-time error F6503: WRITE\\(CON\\)");
}

}  // namespace
}  // namespace frame
