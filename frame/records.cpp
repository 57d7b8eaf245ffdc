#include "frame/records.h"

#include <cerrno>
#include <unistd.h>

#include "frame/runtime.h"

namespace frame {
namespace {

void writeAll(int fd, std::string_view bytes, const std::string& name) {
  std::size_t done = 0;
  while (done < bytes.size()) {
    ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) ioFailure(IoError::WriteFailure, IoStatement::Write, name);
    done += static_cast<std::size_t>(n);
  }
}

}  // namespace

DiskRecordFile::DiskRecordFile(int fd, std::string name) : fd_(fd), name_(std::move(name)) {}

DiskRecordFile::~DiskRecordFile() {
  if (fd_ >= 0) ::close(fd_);
}

void DiskRecordFile::putRecord(std::string_view record) {
  buffer_.assign(record);
  buffer_ += "\r\n";
  writeAll(fd_, buffer_, name_);
}

void DiskRecordFile::putRaw(std::string_view bytes) { writeAll(fd_, bytes, name_); }

DeviceRecordFile::DeviceRecordFile(int fd, std::string name) : fd_(fd), name_(std::move(name)) {}

// What a record's carriage-control character sends before the rest of the
// record, and what it sends before the first record written to the device.
void DeviceRecordFile::putRecord(std::string_view record) {
  char control = record.empty() ? ' ' : record.front();
  std::string_view rest = record.empty() ? record : record.substr(1);
  buffer_.clear();
  switch (control) {
    case '0':
      buffer_ = first_ ? "\r\n" : "\r\n\r\n";
      break;
    case '1':
      buffer_ = "\r\n\f\b \r";
      break;
    case '+':
      buffer_ = "\r";
      break;
    default:
      if (!first_) buffer_ = "\r\n";
      break;
  }
  buffer_ += rest;
  first_ = false;
  lineOpen_ = !rest.empty();
  if (fd_ >= 0) writeAll(fd_, buffer_, name_);
}

void DeviceRecordFile::putRaw(std::string_view bytes) {
  if (fd_ >= 0) writeAll(fd_, bytes, name_);
}

void DeviceRecordFile::finish() {
  if (lineOpen_ && fd_ >= 0) writeAll(fd_, "\r\n", name_);
  lineOpen_ = false;
  first_ = true;
}

LineReader::LineReader(int fd, bool ownsFd, std::int64_t limit)
    : fd_(fd), ownsFd_(ownsFd), limit_(limit) {}

LineReader::~LineReader() {
  if (ownsFd_ && fd_ >= 0) ::close(fd_);
}

bool LineReader::fill() {
  if (eof_ || error_) return false;
  if (start_ > 0) {
    buffer_.erase(0, start_);
    start_ = 0;
  }
  char chunk[8192];
  std::size_t want = sizeof chunk;
  if (limit_ >= 0) {
    std::int64_t left = limit_ - consumed_;
    if (left <= 0) {
      eof_ = true;
      return false;
    }
    if (static_cast<std::int64_t>(want) > left) want = static_cast<std::size_t>(left);
  }
  for (;;) {
    ssize_t n = ::read(fd_, chunk, want);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      error_ = true;
      return false;
    }
    if (n == 0) {
      eof_ = true;
      return false;
    }
    consumed_ += n;
    buffer_.append(chunk, static_cast<std::size_t>(n));
    return true;
  }
}

ReadStatus LineReader::nextRecord(std::string& record) {
  for (;;) {
    std::size_t nl = buffer_.find('\n', start_);
    if (nl != std::string::npos) {
      std::size_t end = nl;
      if (end > start_ && buffer_[end - 1] == '\r') --end;
      record.assign(buffer_, start_, end - start_);
      start_ = nl + 1;
      return ReadStatus::Ok;
    }
    if (!fill()) {
      if (error_) return ReadStatus::ReadError;
      if (start_ < buffer_.size()) {  // a last record without a line end
        std::size_t end = buffer_.size();
        if (buffer_[end - 1] == '\r') --end;
        record.assign(buffer_, start_, end - start_);
        start_ = buffer_.size();
        return ReadStatus::Ok;
      }
      return ReadStatus::EndOfFile;
    }
  }
}

}  // namespace frame
