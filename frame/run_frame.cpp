#include "frame/run_frame.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <ctime>
#include <exception>

#include "frame/devices.h"
#include "frame/runtime.h"
#include "frame/writer.h"

namespace frame {

bool CommonSettings::freeFormat() const {
  return DataFormat.size() >= 4 && DataFormat.compare(0, 4, "FREE") == 0 &&
         DataFormat.find_first_not_of(' ', 4) == std::string::npos;
}

DateTime readClock() {
  std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  return {local.tm_mon + 1, local.tm_mday, local.tm_year + 1900,
          local.tm_hour,    local.tm_min,  local.tm_sec};
}

struct Frame::Impl {
  std::vector<std::string> arguments;
  std::size_t nextArgument = 0;
  std::unique_ptr<RecordSource> commandSource;
  std::unique_ptr<DiskRecordFile> reportFile;
  RecordSink* reportSink = nullptr;
};

namespace {

bool isCommon(std::string_view keyword) {
  static constexpr std::string_view kCommon[] = {"TIT", "COM", "FOR", "TOL", "ITE", "OPT", "FIN"};
  return std::find(std::begin(kCommon), std::end(kCommon), keyword) != std::end(kCommon);
}

// The module's statement of a keyword; nullptr when the module has none.
const StatementHandler* moduleStatement(const ModuleProfile& profile, std::string_view keyword) {
  for (const StatementHandler& handler : profile.statements) {
    if (handler.keyword == keyword) return &handler;
  }
  return nullptr;
}

// The file connection rule: the next command-line argument, or the
// console's answer to the prompt while the name is blank.
std::string takeFileName(std::vector<std::string>& arguments, std::size_t& next, int unit) {
  if (next < arguments.size()) {
    std::string name(trimBlanks(arguments[next++]));
    if (!name.empty()) return name;
  }
  // The whole prompt is shown again after every blank answer.
  DeviceRecordFile& console = consoleDevice();
  for (;;) {
    console.putRecord(" File name missing or blank - please enter file name");
    console.putRecord(" UNIT " + std::to_string(unit) + "? ");
    std::string answer;
    if (consoleInput().nextRecord(answer) != ReadStatus::Ok) {
      ioFailure(IoError::EndOfFile, IoStatement::Read, "CON");
    }
    std::string name(trimBlanks(answer));
    if (!name.empty()) return name;
  }
}

// The command file: read only, never created.  A missing file reads as an
// empty one; one that cannot be opened fails at its first read.
struct CommandFile {
  ConnectedName name;
  int fd = -1;
  struct stat status {};
  bool missing = false;
};

CommandFile openCommandFile(ConnectedName name) {
  CommandFile file{std::move(name)};
  if (file.name.role != DeviceRole::None) return file;
  file.fd = ::open(file.name.name.c_str(), O_RDONLY | O_CLOEXEC);
  if (file.fd >= 0) {
    fstat(file.fd, &file.status);
  } else {
    file.missing = errno == ENOENT;
  }
  return file;
}

bool sameFile(const struct stat& a, const struct stat& b) {
  return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

// The report file on disk: created when missing, written behind its last
// line.  A command file that is the report itself is read only as far as it
// reached when the run started (`commandLimit`, -1 for no limit); so is
// standard input that is the report.
std::unique_ptr<DiskRecordFile> openReportFile(const std::string& name, const CommandFile& command,
                                               std::int64_t& commandLimit) {
  // A report that is not a regular file (a pipe, a device node) is opened
  // for writing only, so that a pipe whose reader leaves fails the next
  // write instead of waiting for a reader; a pipe without a reader cannot
  // be opened at all.
  struct stat named {};
  bool special = ::stat(name.c_str(), &named) == 0 && !S_ISREG(named.st_mode);
  int fd = special ? ::open(name.c_str(), O_WRONLY | O_APPEND | O_NONBLOCK | O_CLOEXEC)
                   : ::open(name.c_str(), O_RDWR | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
  if (fd < 0) {
    int error = errno;
    ioFailure(
        IoError::FileNotFound, IoStatement::Open, name,
        error == ENXIO && S_ISFIFO(named.st_mode) ? "pipe has no reader" : systemErrorText(error));
  }
  if (special) ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
  struct stat reportStat {};
  fstat(fd, &reportStat);
  auto file = std::make_unique<DiskRecordFile>(fd, name);
  if (!S_ISREG(reportStat.st_mode)) return file;
  // An old last line without its line end still gets a record of its own:
  // an empty record ends it.
  char last = '\n';
  if (reportStat.st_size > 0 && ::pread(fd, &last, 1, reportStat.st_size - 1) == 1 &&
      last != '\n') {
    file->putRecord("");
  }
  if (command.fd >= 0 && S_ISREG(command.status.st_mode) && sameFile(command.status, reportStat)) {
    commandLimit = command.status.st_size;
  }
  struct stat inputStat {};
  if (fstat(STDIN_FILENO, &inputStat) == 0 && S_ISREG(inputStat.st_mode) &&
      sameFile(inputStat, reportStat)) {
    limitConsoleInput(reportStat.st_size);
  }
  return file;
}

std::unique_ptr<RecordSource> commandSource(const CommandFile& command, std::int64_t limit) {
  if (command.name.role != DeviceRole::None) return inputDevice(command.name.role);
  if (command.fd >= 0) return std::make_unique<LineReader>(command.fd, true, limit);
  if (command.missing) return std::make_unique<EmptySource>();
  return std::make_unique<FailingSource>();
}

}  // namespace

Frame::Frame(const ModuleProfile& profile, int argc, char** argv)
    : profile_(profile), impl_(std::make_unique<Impl>()) {
  for (int i = 1; i < argc; ++i) impl_->arguments.emplace_back(argv[i]);
}

Frame::~Frame() = default;

RecordSink& Frame::console() { return consoleDevice(); }

std::unique_ptr<RecordSource> Frame::openDataSource(std::string_view name) {
  // The data file may be the report itself: it must hold every record made.
  flushRecordFiles();
  ConnectedName connected = classifyFileName(name, profile_);
  if (connected.role != DeviceRole::None) return inputDevice(connected.role);
  int fd = ::open(connected.name.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    // A data file that does not exist holds no values.
    if (errno == ENOENT) return std::make_unique<EmptySource>();
    return nullptr;
  }
  return std::make_unique<LineReader>(fd, true);
}

namespace {

// The fatal error of an input that failed: what failed, then where to look.
void inputFailureBlock(Report& report, std::string_view failure) {
  report.errorBlock({failure, "  INPUT COMMAND FILE MAY BE CORRUPT.",
                     "  ALSO CHECK ANY FILES REFERENCED BY INPUT COMMAND FILE."});
}

}  // namespace

void Frame::endOfFileBlock() {
  inputFailureBlock(*report_, "  END-OF-FILE ENCOUNTERED BEFORE FINISH STATEMENT.");
}

void Frame::readErrorBlock() { inputFailureBlock(*report_, "  GENERAL READ ERROR."); }

int Frame::run(Module& module) {
  prepareForFailures();
  static const Layout kTwoEmpty{"(/)"};
  DeviceRecordFile& screen = consoleDevice();
  writeRecords(screen, kTwoEmpty);
  writeRecords(screen, Layout(profile_.invocationLayout));
  std::string reportName = connectFiles();
  static const Layout kName{"(1X,A79)"};
  // The name is held blank-padded to 80 characters; the console shows 79.
  if (reportName.size() < 80) reportName.resize(80, ' ');
  writeRecords(screen, kName, {std::string_view(reportName)});
  writeRecords(screen, kTwoEmpty);
  writeBanner();
  statementLoop(module);
  closingSummary();
  return 0;
}

void Frame::prepareForFailures() {
  enableFloatingPointTraps();
  writeOutRecordsOnTermination();
  // Output to a pipe that nobody reads fails like any other write (the
  // run-time error, exit code 1) instead of killing the program.
  std::signal(SIGPIPE, SIG_IGN);
  // A run that ends through an uncaught exception still writes out the
  // records it made.
  std::set_terminate([] {
    endRecordsAtFailure();
    std::abort();
  });
}

std::string Frame::connectFiles() {
  std::string commandName = takeFileName(impl_->arguments, impl_->nextArgument, 5);
  CommandFile command = openCommandFile(classifyFileName(commandName, profile_));
  std::string reportName = takeFileName(impl_->arguments, impl_->nextArgument, 6);
  ConnectedName report = classifyFileName(reportName, profile_);
  std::int64_t commandLimit = -1;
  if (report.role == DeviceRole::None) {
    impl_->reportFile = openReportFile(report.name, command, commandLimit);
    impl_->reportSink = impl_->reportFile.get();
  } else {
    impl_->reportSink = &outputDevice(report.role);
  }
  impl_->commandSource = commandSource(command, commandLimit);
  report_ = std::make_unique<Report>(*impl_->reportSink);
  commands_ = std::make_unique<CommandInput>(*impl_->commandSource, commandName);
  return report.name;
}

void Frame::writeBanner() {
  DateTime now = readClock();
  std::string name(profile_.name);
  Layout banner(
      "(//1X,'MORDAVIX, VERSION 3.00A'/1X,'RELEASE DATE FOR VERSION 3.00A:  JULY "
      "1988'///1X,'PROG " +
      name +
      " ANALYSIS MODULE (VERSION 3.00A)'//1X,'SYSTEM DATE AND TIME:  "
      "',I2.2,'-',I2.2,'-',I4,4X,I2.2,':',I2.2,':',I2.2///)");
  report_->write(banner, {now.month, now.day, now.year, now.hour, now.minute, now.second});
}

void Frame::statementLoop(Module& module) {
  for (;;) {
    StatementLine line;
    ReadStatus status = commands_->readStatement(line);
    if (status == ReadStatus::EndOfFile) {
      endOfFileBlock();
      return;
    }
    if (status == ReadStatus::ReadError) {
      readErrorBlock();
      return;
    }
    std::string_view keyword = line.keyword();
    Flow flow = Flow::Continue;
    if (isCommon(keyword)) {
      flow = commonStatement(keyword, line, module);
    } else if (const StatementHandler* handler = moduleStatement(profile_, keyword)) {
      flow = handler->run(module, line, *this);
    } else {
      report_->errorBlock({{"  AN UNRECOGNIZED COMMAND WAS FOUND.  ERRONEOUS RESULTS COULD OCCUR."},
                           {"  PLEASE CHECK SPELLING OF ALL COMMANDS."},
                           {"  LINE WITH ERROR:"},
                           {"  ", line.text()}});
    }
    if (flow == Flow::Close) return;
  }
}

Flow Frame::commonStatement(std::string_view keyword, const StatementLine& line, Module& module) {
  if (keyword == "TIT") {
    static const Layout kTitle{"('1',A)"};
    report_->write(kTitle, {line.columns(6)});
  } else if (keyword == "COM") {
    static const Layout kComment{"(/A)"};
    report_->write(kComment, {line.columns(8)});
  } else if (keyword == "FOR") {
    if (line.text().find("FREE") != std::string_view::npos) {
      settings_.DataFormat = "FREE" + std::string(76, ' ');
    } else {
      settings_.DataFormat = std::string(line.columns(8)) + std::string(7, ' ');
    }
  } else if (keyword == "TOL") {
    if (profile_.tolerance64) {
      settings_.Tolerance64 = readRealField64(line.columns(10));
    } else {
      settings_.Tolerance32 = readRealField32(line.columns(10));
    }
  } else if (keyword == "ITE") {
    settings_.MaxIterations = readIntegerField(line.columns(11));
  } else if (keyword == "OPT") {
    module.resetOptions();
    for (int c = 8; c <= 80; ++c) {
      char ch = line.column(c);
      if (ch == ' ') continue;
      if (ch >= '1' && ch <= profile_.lastOptionDigit) {
        module.setOption(ch - '0');
      } else {
        report_->warningBlock(
            {{"  AN INVALID OPTION WAS DETECTED."}, {profile_.optionWarningText}});
      }
    }
  } else if (keyword == "FIN") {
    return Flow::Close;
  }
  return Flow::Continue;
}

void Frame::closingSummary() {
  DateTime now = readClock();
  std::string module(profile_.name);
  Layout closing(
      "(/1X,79('-')/1X,'PROG " + module +
      " FINISHED ON',2X,I2.2,'-',I2.2,'-',I4,2X,'AT',2X,I2.2,':',I2.2,':',I2.2//1X,'NUMBER OF "
      "ERRORS DETECTED =',1X,I6/1X,'NUMBER OF WARNINGS ISSUED =',1X,I6/1X,79('-'))");
  report_->write(closing, {now.month, now.day, now.year, now.hour, now.minute, now.second,
                           report_->errorCount, report_->warningCount});
  flushRecordFiles();
  Layout summary("(1X,'PROG " + module +
                 " finished'//1X,'Number of errors detected =',1X,I6/1X,'Number of warnings issued "
                 "=',1X,I6/)");
  writeRecords(consoleDevice(), summary, {report_->errorCount, report_->warningCount});
  consoleDevice().finish();
  if (auto* device = dynamic_cast<DeviceRecordFile*>(impl_->reportSink)) device->finish();
}

}  // namespace frame
