// Records: the unit of every report and console write, and of every line read.
//
// A record's first character is its carriage control (a blank for a normal
// line, "1" for a new page).  On a disk file the record is written as it
// stands followed by CR LF; on a character device the control character is
// acted on instead of being written.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace frame {

// Where records are written.
class RecordSink {
 public:
  virtual ~RecordSink() = default;
  virtual void putRecord(std::string_view record) = 0;
};

// A disk file: each record followed by carriage return and line feed.
// Records are gathered in a buffer and written out when it is full, by
// flush(), before any input file is opened or read (flushRecordFiles), and
// by endRecordsAtFailure() when a run ends at once.
class DiskRecordFile final : public RecordSink {
 public:
  DiskRecordFile(int fd, std::string name);
  ~DiskRecordFile() override;
  DiskRecordFile(const DiskRecordFile&) = delete;
  DiskRecordFile& operator=(const DiskRecordFile&) = delete;
  void putRecord(std::string_view record) override;
  // Writes out what the buffer holds; a failure is the write run-time error.
  void flush();
  // Writes out what the buffer holds, ignoring failures; async-signal-safe.
  void flushAtFailure() noexcept;

  static constexpr std::size_t kBufferSize = 64 * 1024;

 private:
  void append(std::string_view bytes);
  int fd_;
  std::string name_;
  std::unique_ptr<char[]> buffer_;
  // The bytes of buffer_ that are complete; read by the trap handler.
  std::atomic<std::size_t> used_{0};
};

// Writes out the buffers of every DiskRecordFile, so that a read that
// follows sees every record made before it.
void flushRecordFiles();

// For a run that ends at once (a run-time failure, a trapped exception, an
// uncaught exception): writes out the buffers of every DiskRecordFile,
// ignoring failures, and ends a line that a record left open on the error
// output, so that the run-time message that follows begins on a line of its
// own.  Async-signal-safe.
void endRecordsAtFailure() noexcept;

// A character device: the control character selects what is sent before the
// rest of the record (the switch in putRecord).  A device that takes no
// output at all (NUL) is a DeviceRecordFile with fd -1.
class DeviceRecordFile final : public RecordSink {
 public:
  DeviceRecordFile(int fd, std::string name);
  void putRecord(std::string_view record) override;
  // A final line end when the last record left the line open.
  void finish();

 private:
  int fd_;
  std::string name_;
  bool first_ = true;
  bool lineOpen_ = false;
  std::string buffer_;
};

// Records kept in memory, for tests.
class MemoryRecords final : public RecordSink {
 public:
  void putRecord(std::string_view record) override { records.emplace_back(record); }
  std::vector<std::string> records;
};

enum class ReadStatus { Ok, EndOfFile, ReadError };

// Where records are read from.
class RecordSource {
 public:
  virtual ~RecordSource() = default;
  // The next record without its line end (LF, or CR LF).
  virtual ReadStatus nextRecord(std::string& record) = 0;
};

// Lines of a file descriptor.  A limit, when given, stops the reading at
// that byte offset as if the file ended there.  A record longer than
// kMaxRecord characters is a read error (an endless device never ends one).
// Every read of the descriptor first writes out the buffered records
// (flushRecordFiles), since the file read may be the report itself.
class LineReader final : public RecordSource {
 public:
  explicit LineReader(int fd, bool ownsFd, std::int64_t limit = -1);
  ~LineReader() override;
  LineReader(const LineReader&) = delete;
  LineReader& operator=(const LineReader&) = delete;
  ReadStatus nextRecord(std::string& record) override;
  // Stops the reading where the descriptor's file offset reaches `end`, as
  // if the file ended there (counting from what has been read so far).
  void limitToOffset(std::int64_t end);

  static constexpr std::size_t kMaxRecord = 16 * 1024 * 1024;

 private:
  bool fill();
  ReadStatus take(std::size_t end, std::size_t next, std::string& record);
  int fd_;
  bool ownsFd_;
  std::int64_t limit_;
  std::int64_t consumed_ = 0;
  std::string buffer_;
  std::size_t start_ = 0;
  std::size_t scanned_ = 0;  // buffer_ holds no line end from start_ to here
  bool eof_ = false;
  bool error_ = false;
};

// A source that is always at its end (the NUL device, a missing file).
class EmptySource final : public RecordSource {
 public:
  ReadStatus nextRecord(std::string&) override { return ReadStatus::EndOfFile; }
};

// A source whose every read fails (an output-only device read as input).
class FailingSource final : public RecordSource {
 public:
  ReadStatus nextRecord(std::string&) override { return ReadStatus::ReadError; }
};

// Records given in memory, for internal reads and tests.
class MemorySource final : public RecordSource {
 public:
  explicit MemorySource(std::vector<std::string> lines) : lines_(std::move(lines)) {}
  ReadStatus nextRecord(std::string& record) override {
    if (next_ >= lines_.size()) return ReadStatus::EndOfFile;
    record = lines_[next_++];
    return ReadStatus::Ok;
  }
  std::size_t consumed() const { return next_; }

 private:
  std::vector<std::string> lines_;
  std::size_t next_ = 0;
};

}  // namespace frame
