// Records: the unit of every report and console write, and of every line read.
//
// A record's first character is its carriage control (a blank for a normal
// line, "1" for a new page).  On a disk file the record is written as it
// stands followed by CR LF; on a character device the control character is
// acted on instead of being written.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace frame {

// Where records are written.  Every record reaches the file as it is written.
class RecordSink {
 public:
  virtual ~RecordSink() = default;
  virtual void putRecord(std::string_view record) = 0;
};

// A disk file: each record followed by carriage return and line feed.
class DiskRecordFile final : public RecordSink {
 public:
  DiskRecordFile(int fd, std::string name);
  ~DiskRecordFile() override;
  void putRecord(std::string_view record) override;
  void putRaw(std::string_view bytes);

 private:
  int fd_;
  std::string name_;
  std::string buffer_;
};

// A character device: the control character selects what is sent before the
// rest of the record (see the table in records.cpp).  A device that takes no
// output at all (NUL) is a DeviceRecordFile with fd -1.
class DeviceRecordFile final : public RecordSink {
 public:
  DeviceRecordFile(int fd, std::string name);
  void putRecord(std::string_view record) override;
  // Text sent without record structure (the file-name prompt).
  void putRaw(std::string_view bytes);
  // A final line end when the last record left the line open.
  void finish();

 private:
  int fd_;
  std::string name_;
  bool first_ = true;
  bool lineOpen_ = false;
  std::string buffer_;
};

// Records kept in memory, for internal writes and tests.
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
// that byte offset as if the file ended there.
class LineReader final : public RecordSource {
 public:
  explicit LineReader(int fd, bool ownsFd, std::int64_t limit = -1);
  ~LineReader() override;
  LineReader(const LineReader&) = delete;
  LineReader& operator=(const LineReader&) = delete;
  ReadStatus nextRecord(std::string& record) override;

 private:
  bool fill();
  int fd_;
  bool ownsFd_;
  std::int64_t limit_;
  std::int64_t consumed_ = 0;
  std::string buffer_;
  std::size_t start_ = 0;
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
