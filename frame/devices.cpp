/*
 * Turns file names into device roles, and roles into record files for output or sources for input.
 * The output devices and the console reader are function-local statics, built on first use and
 * shared by later callers. Input sources are instead created anew on each call, those for the
 * console all forwarding to the one shared reader.
 */
#include "frame/devices.h"

#include <fcntl.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>

#include "frame/runtime.h"

namespace frame {
namespace {

constexpr const char* kSerialLine = "/dev/ttyS0";

std::string upper(std::string_view s) {
  std::string out(s);
  // The cast to unsigned char is needed because toupper is undefined for negative char values
  // other than EOF.
  for (char& c : out) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return out;
}

DeviceRole roleOf(const std::string& device) {
  if (device == "CON" || device == "USER") return DeviceRole::Console;
  if (device == "PRN" || device == "LPT1") return DeviceRole::Printer;
  if (device == "ERR") return DeviceRole::ErrorOutput;
  if (device == "NUL") return DeviceRole::Null;
  // Any name not matched above ends here, so a new device name in a profile needs its own test
  // unless it means the serial line.
  return DeviceRole::SerialLine;  // LINE, COM1, AUX
}

// Forwards to a source that someone else owns (the console input).
class BorrowedSource final : public RecordSource {
 public:
  explicit BorrowedSource(RecordSource& source) : source_(source) {}
  ReadStatus nextRecord(std::string& record) override { return source_.nextRecord(record); }

 private:
  RecordSource& source_;
};

}  // namespace

std::string_view trimBlanks(std::string_view text) {
  std::size_t first = text.find_first_not_of(' ');
  // Without this return, substr would throw on an empty or all-blank text. Only spaces are
  // trimmed, and the result is a view into the caller's text.
  if (first == std::string_view::npos) return {};
  std::size_t last = text.find_last_not_of(' ');
  return text.substr(first, last - first + 1);
}

ConnectedName classifyFileName(std::string_view trimmed, const ModuleProfile& profile) {
  // The extension is ignored when looking for a device: "con.txt" has the base "con", which is
  // compared as "CON" and, if the profile lists it, returned as "con". Other names keep their
  // extension.
  std::size_t period = trimmed.rfind('.');
  std::string_view base = period == std::string_view::npos ? trimmed : trimmed.substr(0, period);
  std::string device = upper(base);
  for (std::string_view name : profile.deviceNames) {
    if (device == name) return {roleOf(device), std::string(base)};
  }
  return {DeviceRole::None, std::string(trimmed)};
}

DeviceRecordFile& consoleDevice() {
  static DeviceRecordFile device(STDOUT_FILENO, "CON");
  return device;
}

namespace {
LineReader& consoleReader() {
  static LineReader reader(STDIN_FILENO, false);
  return reader;
}
}  // namespace

RecordSource& consoleInput() { return consoleReader(); }

void limitConsoleInput(std::int64_t end) { consoleReader().limitToOffset(end); }

DeviceRecordFile& outputDevice(DeviceRole role) {
  switch (role) {
    case DeviceRole::ErrorOutput: {
      static DeviceRecordFile device(STDERR_FILENO, "ERR");
      return device;
    }
    case DeviceRole::Null: {
      static DeviceRecordFile device(-1, "NUL");
      return device;
    }
    case DeviceRole::SerialLine: {
      // Opened once, on the first request for this role; O_NOCTTY keeps the line from becoming the
      // controlling terminal.
      static int fd = ::open(kSerialLine, O_WRONLY | O_NOCTTY);
      if (fd < 0) {
        ioFailure(IoError::FileNotFound, IoStatement::Open, "LINE", systemErrorText(errno));
      }
      static DeviceRecordFile device(fd, "LINE");
      return device;
    }
    default:
      return consoleDevice();
  }
}

std::unique_ptr<RecordSource> inputDevice(DeviceRole role) {
  switch (role) {
    case DeviceRole::Console:
      // The caller may destroy this wrapper freely, since the shared console reader lives on.
      return std::make_unique<BorrowedSource>(consoleInput());
    case DeviceRole::Null:
      return std::make_unique<EmptySource>();
    case DeviceRole::SerialLine: {
      flushRecordFiles();
      int fd = ::open(kSerialLine, O_RDONLY | O_NOCTTY);
      // A failed open is reported by the later reads, whereas outputDevice ends the run at once.
      if (fd < 0) return std::make_unique<FailingSource>();
      return std::make_unique<LineReader>(fd, true);
    }
    default:  // the printer and the error output take no input
      return std::make_unique<FailingSource>();
  }
}

}  // namespace frame
