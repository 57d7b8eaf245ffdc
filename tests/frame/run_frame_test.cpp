#include "frame/run_frame.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "frame/layout.h"

namespace frame {
namespace {

class NoOptions final : public Module {
 public:
  void resetOptions() override {}
  void setOption(int) override {}
};

// A program of the frame's common statements and the module statements given.
ModuleProfile testProfile(std::span<const StatementHandler> statements = {}) {
  return {.name = "TEST",
          .invocationLayout = "(1X,'PROG TEST invoked with outfile:')",
          .statements = statements};
}

// A whole run whose standard output is a pipe with no reader left.
[[noreturn]] void runWithClosedConsole() {
  int ends[2];
  if (::pipe(ends) != 0) std::_Exit(2);
  ::close(ends[0]);
  ::dup2(ends[1], STDOUT_FILENO);
  char program[] = "test";
  char command[] = "/dev/null";
  char report[] = "/dev/null";
  char* argv[] = {program, command, report, nullptr};
  const ModuleProfile profile = testProfile();
  Frame frame(profile, 3, argv);
  NoOptions module;
  std::_Exit(frame.run(module) == 0 ? 3 : 4);
}

TEST(RunFrame, ConsoleOnAClosedPipeIsAWriteFailure) {
  EXPECT_EXIT(runWithClosedConsole(), testing::ExitedWithCode(1),
              "run-time error F6503: WRITE\\(CON\\)");
}

// TABLE writes a record.
Flow markTable(Module&, const StatementLine& line, Frame& frame) {
  static const Layout kMade{"(1X,'TABLE:',A)"};
  frame.report().write(kMade, {line.columns(6, 10)});
  return Flow::Continue;
}

// TABLE writes a record and then divides by zero.
Flow trapOnTable(Module&, const StatementLine&, Frame& frame) {
  static const Layout kMade{"(1X,'MADE BEFORE THE TRAP')"};
  frame.report().write(kMade);
  volatile double zero = 0.0;
  volatile double quotient = 1.0 / zero;
  (void)quotient;
  return Flow::Continue;
}

// TABLE writes a record and then is stopped by a termination request.
Flow terminateOnTable(Module&, const StatementLine&, Frame& frame) {
  static const Layout kMade{"(1X,'MADE BEFORE THE SIGNAL')"};
  frame.report().write(kMade);
  ::raise(SIGTERM);
  return Flow::Continue;
}

Flow hangUpOnTable(Module&, const StatementLine&, Frame&) {
  ::raise(SIGHUP);
  return Flow::Continue;
}

// A folder of its own for each test, removed at the end.
class Folder {
 public:
  Folder() {
    char pattern[] = "/tmp/run_frame_test.XXXXXX";
    path_ = ::mkdtemp(pattern);
  }
  ~Folder() { std::filesystem::remove_all(path_); }
  std::string file(const std::string& name, const std::string& contents = {}) const {
    std::string path = path_ + "/" + name;
    if (!contents.empty()) std::ofstream(path, std::ios::binary) << contents;
    return path;
  }
  static std::string read(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
  }

 private:
  std::string path_;
};

// A whole run of the frame with the two names given and the module's TABLE
// handler, if any, its console output dropped; it is ended after `seconds`
// if it has not ended by then.
[[noreturn]] void runFrame(std::string command, std::string report, unsigned seconds = 20,
                           StatementHandler::Run table = nullptr) {
  ::alarm(seconds);
  int quiet = ::open("/dev/null", O_WRONLY);
  ::dup2(quiet, STDOUT_FILENO);
  char program[] = "test";
  char* argv[] = {program, command.data(), report.data(), nullptr};
  const StatementHandler statements[] = {{"TAB", table}};
  const ModuleProfile profile =
      testProfile(table ? statements : std::span<const StatementHandler>());
  Frame frame(profile, 3, argv);
  NoOptions module;
  std::_Exit(frame.run(module));
}

// The frame runs its common statements and the module's own by their
// keywords; any other keyword is an unrecognised command, counted, and the
// run goes on.
TEST(RunFrame, StatementsRunByTheirKeywords) {
  Folder folder;
  std::string report = folder.file("report.txt");
  std::string command =
      folder.file("run.cmd", "TABLE ONE\nTAX\nCOMMENT  SEEN\ntab\nTABXYTWO\nFINISH\nTABLE LATE\n");
  EXPECT_EXIT(runFrame(command, report, 20, markTable), testing::ExitedWithCode(0), "");
  std::string written = Folder::read(report);
  EXPECT_NE(written.find("\r\n TABLE: ONE \r\n"), std::string::npos) << written;
  EXPECT_NE(written.find("\r\n TABLE:TWO  \r\n"), std::string::npos) << written;
  EXPECT_EQ(written.find("LATE"), std::string::npos) << written;
  EXPECT_NE(written.find("\r\n  SEEN"), std::string::npos) << written;
  EXPECT_NE(written.find("\r\n   TAX" + std::string(74, ' ') + "\r\n"), std::string::npos)
      << written;
  EXPECT_NE(written.find("\r\n   tab" + std::string(74, ' ') + "\r\n"), std::string::npos)
      << written;
  EXPECT_NE(written.find(" NUMBER OF ERRORS DETECTED =      2\r\n"), std::string::npos) << written;
}

// A run that ends at once still leaves every record it made in the report,
// ahead of the run-time message.
TEST(RunFrame, ARunEndedAtOnceKeepsEveryRecordItMade) {
  Folder folder;
  std::string report = folder.file("report.txt");
  std::string trap = folder.file("trap.cmd", "COMMENT  BEFORE\nTABLE 2\nFINISH\n");
  EXPECT_EXIT(runFrame(trap, report, 20, trapOnTable), testing::ExitedWithCode(130),
              "run-time error M6103: MATH\n- floating-point error: divide by 0");
  std::string written = Folder::read(report);
  EXPECT_NE(written.find(" PROG TEST ANALYSIS MODULE (VERSION 3.00A)\r\n"), std::string::npos);
  EXPECT_NE(written.find("\r\n  BEFORE"), std::string::npos);
  EXPECT_TRUE(written.ends_with("\r\n MADE BEFORE THE TRAP\r\n")) << written;

  std::string failure = folder.file("failure.cmd", "COMMENT  BEFORE AGAIN\nITERATIONS 5.0\n");
  EXPECT_EXIT(runFrame(failure, report), testing::ExitedWithCode(1),
              "run-time error F6101: READ\\(internal\\)");
  written = Folder::read(report);
  EXPECT_TRUE(written.ends_with("\r\n  BEFORE AGAIN" + std::string(59, ' ') + "\r\n")) << written;
}

// A run stopped from outside leaves every record it made in the report and
// ends by the signal.
TEST(RunFrame, ARunStoppedBySignalKeepsEveryRecordItMade) {
  Folder folder;
  std::string report = folder.file("report.txt");
  std::string command = folder.file("stop.cmd", "COMMENT  BEFORE\nTABLE 2\nFINISH\n");
  EXPECT_EXIT(runFrame(command, report, 20, terminateOnTable), testing::KilledBySignal(SIGTERM),
              "");
  std::string written = Folder::read(report);
  EXPECT_NE(written.find("\r\n  BEFORE"), std::string::npos) << written;
  EXPECT_TRUE(written.ends_with("\r\n MADE BEFORE THE SIGNAL\r\n")) << written;
}

// A run started with a stop signal ignored (as under nohup) goes on ignoring
// it.
TEST(RunFrame, AnIgnoredStopSignalStaysIgnored) {
  Folder folder;
  std::string report = folder.file("report.txt");
  std::string command = folder.file("hangup.cmd", "TABLE 2\nFINISH\n");
  EXPECT_EXIT(
      {
        ::signal(SIGHUP, SIG_IGN);
        runFrame(command, report, 20, hangUpOnTable);
      },
      testing::ExitedWithCode(0), "");
  EXPECT_NE(Folder::read(report).find(" NUMBER OF ERRORS DETECTED ="), std::string::npos);
}

// A report that is a named pipe: with no reader the run cannot open it, and
// it does not wait for one.
TEST(RunFrame, AReportPipeWithoutAReaderCannotBeOpened) {
  Folder folder;
  std::string pipe = folder.file("report.pipe");
  ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
  std::string commands = folder.file("run.cmd", "FINISH\n");
  EXPECT_EXIT(runFrame(commands, pipe, 10), testing::ExitedWithCode(1),
              "run-time error F6416: OPEN\\(.*report.pipe\\)\n- pipe has no reader\n");
}

// A report pipe whose reader leaves: the next write fails (F6503) instead of
// waiting for a reader that never comes back.  The run reads its statements
// from the console, so the test can close the pipe's reader while the run
// waits for them.
TEST(RunFrame, AReportPipeWhoseReaderLeavesIsAWriteFailure) {
  Folder folder;
  std::string pipe = folder.file("report.pipe");
  ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
  std::string errors = folder.file("errors.txt");
  int reader = ::open(pipe.c_str(), O_RDONLY | O_NONBLOCK);
  ASSERT_GE(reader, 0);
  int input[2];
  ASSERT_EQ(::pipe(input), 0);
  pid_t child = ::fork();
  if (child == 0) {
    ::close(reader);
    ::close(input[1]);
    ::dup2(input[0], STDIN_FILENO);
    int err = ::open(errors.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    ::dup2(err, STDERR_FILENO);
    runFrame("CON", pipe, 20);
  }
  ::close(input[0]);
  // The banner arrives when the run waits for its first statement.
  std::string got;
  auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (got.find("SYSTEM DATE AND TIME") == std::string::npos &&
         std::chrono::steady_clock::now() < deadline) {
    pollfd p{reader, POLLIN, 0};
    ::poll(&p, 1, 100);
    char buffer[4096];
    ssize_t n = ::read(reader, buffer, sizeof buffer);
    if (n > 0) got.append(buffer, static_cast<std::size_t>(n));
  }
  EXPECT_NE(got.find("SYSTEM DATE AND TIME"), std::string::npos);
  ::close(reader);
  std::string statements = "COMMENT  AFTER THE READER LEFT\nFINISH\n";
  ssize_t written = ::write(input[1], statements.data(), statements.size());
  EXPECT_EQ(written, static_cast<ssize_t>(statements.size()));
  ::close(input[1]);
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status)) << "ended by signal " << WTERMSIG(status);
  EXPECT_EQ(WEXITSTATUS(status), 1);
  EXPECT_NE(Folder::read(errors).find("run-time error F6503: WRITE("), std::string::npos)
      << Folder::read(errors);
}

// Standard input that is the report itself, read as the command file, is
// read only as far as the report reached when the run started: the run reads
// its old COMMENT once, and ends at that end of file instead of reading its
// own records back for ever.
TEST(RunFrame, StandardInputThatIsTheReportIsReadToItsStartingLength) {
  Folder folder;
  std::string report = folder.file("report.txt", "COMMENT  READ BACK\r\n");
  auto run = [&] {
    int self = ::open(report.c_str(), O_RDONLY);
    ::dup2(self, STDIN_FILENO);
    runFrame("CON", report, 10);
  };
  EXPECT_EXIT(run(), testing::ExitedWithCode(0), "");
  std::string written = Folder::read(report);
  EXPECT_TRUE(written.starts_with("COMMENT  READ BACK\r\n"));
  std::size_t first = written.find("READ BACK");
  EXPECT_NE(written.find("READ BACK", first + 1), std::string::npos);
  EXPECT_EQ(written.find("READ BACK", written.find("READ BACK", first + 1) + 1), std::string::npos);
  EXPECT_NE(written.find("END-OF-FILE ENCOUNTERED BEFORE FINISH STATEMENT."), std::string::npos);
  EXPECT_NE(written.find(" NUMBER OF ERRORS DETECTED =      1\r\n"), std::string::npos);
}

}  // namespace
}  // namespace frame
