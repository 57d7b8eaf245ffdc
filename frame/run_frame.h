// The run frame shared by the three programs: start-up, file connection,
// banner, the statement loop with the common statements, and the closing.
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "frame/messages.h"
#include "frame/records.h"
#include "frame/statements.h"

namespace frame {

// What the statement loop does after a statement.
enum class Flow {
  Continue,  // read the next statement
  Close,     // FINISH or a fatal error: the closing summary follows
};

class Frame;
class Module;

// One of a module's own statements: its keyword and the handler that runs it.
struct StatementHandler {
  using Run = Flow (*)(Module& module, const StatementLine& line, Frame& frame);
  std::string_view keyword;
  Run run;
};

// What differs between the three programs; the defaults are those of two
// of them.
struct ModuleProfile {
  std::string_view name = {};              // "ZAVI"
  std::string_view invocationLayout = {};  // the first console line
  // The names that denote devices.
  std::vector<std::string_view> deviceNames = {"CON", "USER", "LINE", "LPT1", "PRN", "ERR"};
  bool tolerance64 = false;  // Tolerance is a 64-bit real
  char lastOptionDigit = '5';
  // The second text of the OPTIONS warning.
  std::string_view optionWarningText = "  DESIRED OUTPUT/MODEL MAY NOT BE OBTAINED.";
  // The module's own statements.  They and the frame's common statements
  // are the keywords the program recognises; no keyword names two
  // statements, so the order in which they are tested does not show.
  std::span<const StatementHandler> statements = {};
};

// The settings of the common statements.
struct CommonSettings {
  std::string DataFormat = std::string("FREE") + std::string(76, ' ');
  float Tolerance32 = 0.001f;                        // Tolerance where it is a 32-bit real
  double Tolerance64 = static_cast<double>(0.001f);  // where it is a 64-bit real
  std::int32_t MaxIterations = 1000;
  bool freeFormat() const;  // "FREE" followed by blanks
};

// A module: the state its statements work on.  Its profile names the
// statements; the frame runs the common ones (TIT, COM, FOR, TOL, ITE, OPT,
// FIN) itself.
class Module {
 public:
  virtual ~Module() = default;
  // OPTIONS: reset the option flags, then one call per accepted digit.
  virtual void resetOptions() = 0;
  virtual void setOption(int digit) = 0;
};

template <class Member>
struct MemberOwner;
template <class Function, class Owner>
struct MemberOwner<Function Owner::*> {
  using Type = Owner;
};

// The StatementHandler run of member function `Handler` of a module class,
// called on the module the frame runs.  The member takes the statement line
// and the frame, or only one of them.
template <auto Handler>
Flow runMember(Module& module, const StatementLine& line, Frame& frame) {
  using Owner = typename MemberOwner<decltype(Handler)>::Type;
  Owner& owner = static_cast<Owner&>(module);
  if constexpr (std::is_invocable_v<decltype(Handler), Owner&, const StatementLine&, Frame&>) {
    return (owner.*Handler)(line, frame);
  } else if constexpr (std::is_invocable_v<decltype(Handler), Owner&, const StatementLine&>) {
    return (owner.*Handler)(line);
  } else {
    return (owner.*Handler)(frame);
  }
}

// How a file name is connected: a disk file or one of the devices.
enum class DeviceRole { None, Console, Printer, ErrorOutput, SerialLine, Null };

// The device role a name denotes for a module, and the name to show
// (the part before the last period for a device).
struct ConnectedName {
  DeviceRole role = DeviceRole::None;
  std::string name;
};
ConnectedName classifyFileName(std::string_view trimmed, const ModuleProfile& profile);

class Frame {
 public:
  Frame(const ModuleProfile& profile, int argc, char** argv);
  ~Frame();

  // The whole run of `module`, whose statements the profile names; returns
  // the exit code (0).
  int run(Module& module);

  Report& report() { return *report_; }
  RecordSink& console();
  CommandInput& commands() { return *commands_; }
  CommonSettings& settings() { return settings_; }
  const std::string& commandFileName() const { return commands_->name(); }

  // A source for a data file named on a statement; nullptr when it cannot
  // be opened (a missing file is an empty source).
  std::unique_ptr<RecordSource> openDataSource(std::string_view name);

  // A fatal error: its error block, counted in the report.  The statement
  // that meets it returns the Flow::Close returned here.
  Flow fatal(std::initializer_list<Message> messages) {
    report_->errorBlock(messages);
    return Flow::Close;
  }

  // The fatal errors of a command file or data file that ends before its
  // values or FINISH, and of one whose record cannot be read.
  void endOfFileBlock();
  void readErrorBlock();

 private:
  struct Impl;
  // The steps of a run, in order.
  void prepareForFailures();
  std::string connectFiles();  // returns the report's name as shown
  void writeBanner();
  void statementLoop(Module& module);
  void closingSummary();
  Flow commonStatement(std::string_view keyword, const StatementLine& line, Module& module);
  const ModuleProfile& profile_;
  CommonSettings settings_;
  std::unique_ptr<Impl> impl_;
  std::unique_ptr<Report> report_;
  std::unique_ptr<CommandInput> commands_;
};

// The clock: month, day, year, hour, minute, second.
struct DateTime {
  std::int32_t month, day, year, hour, minute, second;
};
DateTime readClock();

}  // namespace frame
