#include "frame/records.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstring>

#include "frame/runtime.h"

namespace frame {
namespace {

// The disk files whose buffers a run that ends at once must still write
// out.  A fixed table, so that the trap handler can walk it; a file that
// finds no free slot writes its records at once.
constexpr std::size_t kSlots = 8;
std::atomic<DiskRecordFile*> gBuffered[kSlots];

// True while the last record on the error output left its line open.
volatile std::sig_atomic_t gErrorLineOpen = 0;

bool registerBuffered(DiskRecordFile* file) {
  for (auto& slot : gBuffered) {
    DiskRecordFile* empty = nullptr;
    if (slot.compare_exchange_strong(empty, file)) return true;
  }
  return false;
}

void unregisterBuffered(DiskRecordFile* file) {
  for (auto& slot : gBuffered) {
    DiskRecordFile* mine = file;
    slot.compare_exchange_strong(mine, nullptr);
  }
}

// write(2) until done or failed; async-signal-safe.
void writeQuietly(int fd, const char* bytes, std::size_t size) noexcept {
  std::size_t done = 0;
  while (done < size) {
    ssize_t n = ::write(fd, bytes + done, size - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return;
    done += static_cast<std::size_t>(n);
  }
}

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

DiskRecordFile::DiskRecordFile(int fd, std::string name) : fd_(fd), name_(std::move(name)) {
  if (registerBuffered(this)) buffer_ = std::make_unique<char[]>(kBufferSize);
}

DiskRecordFile::~DiskRecordFile() {
  unregisterBuffered(this);
  if (fd_ >= 0) {
    flush();
    ::close(fd_);
  }
}

// Bytes go into the buffer only whole, and used_ grows after they are in,
// so that the trap handler writes out complete bytes only.
void DiskRecordFile::append(std::string_view bytes) {
  std::size_t used = used_.load(std::memory_order_relaxed);
  if (!buffer_ || bytes.size() > kBufferSize - used) {
    flush();
    used = 0;
    if (!buffer_ || bytes.size() > kBufferSize) {
      writeAll(fd_, bytes, name_);
      return;
    }
  }
  std::memcpy(buffer_.get() + used, bytes.data(), bytes.size());
  std::atomic_signal_fence(std::memory_order_release);
  used_.store(used + bytes.size(), std::memory_order_relaxed);
}

void DiskRecordFile::putRecord(std::string_view record) {
  append(record);
  append("\r\n");
}

void DiskRecordFile::flush() {
  std::size_t used = used_.load(std::memory_order_relaxed);
  if (used == 0) return;
  // A stop signal waits until the bytes are out: its handler writes out
  // what is still buffered, and the buffer is emptied before the write.
  sigset_t stops;
  sigset_t before;
  sigemptyset(&stops);
  for (int signal : {SIGINT, SIGTERM, SIGHUP}) sigaddset(&stops, signal);
  sigprocmask(SIG_BLOCK, &stops, &before);
  // Emptied first: a failure ends the run, and its message must not try
  // to write the same bytes again.
  used_.store(0, std::memory_order_relaxed);
  std::atomic_signal_fence(std::memory_order_seq_cst);
  writeAll(fd_, std::string_view(buffer_.get(), used), name_);
  sigprocmask(SIG_SETMASK, &before, nullptr);
}

void DiskRecordFile::flushAtFailure() noexcept {
  std::size_t used = used_.load(std::memory_order_relaxed);
  used_.store(0, std::memory_order_relaxed);
  std::atomic_signal_fence(std::memory_order_seq_cst);
  if (used > 0 && fd_ >= 0) writeQuietly(fd_, buffer_.get(), used);
}

void flushRecordFiles() {
  for (auto& slot : gBuffered) {
    if (DiskRecordFile* file = slot.load()) file->flush();
  }
}

void endRecordsAtFailure() noexcept {
  for (auto& slot : gBuffered) {
    if (DiskRecordFile* file = slot.load()) file->flushAtFailure();
  }
  if (gErrorLineOpen) {
    gErrorLineOpen = 0;
    writeQuietly(STDERR_FILENO, "\r\n", 2);
  }
}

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
  if (fd_ == STDERR_FILENO) gErrorLineOpen = lineOpen_;
}

void DeviceRecordFile::finish() {
  if (lineOpen_ && fd_ >= 0) writeAll(fd_, "\r\n", name_);
  lineOpen_ = false;
  first_ = true;
  if (fd_ == STDERR_FILENO) gErrorLineOpen = 0;
}

LineReader::LineReader(int fd, bool ownsFd, std::int64_t limit)
    : fd_(fd), ownsFd_(ownsFd), limit_(limit) {}

LineReader::~LineReader() {
  if (ownsFd_ && fd_ >= 0) ::close(fd_);
}

void LineReader::limitToOffset(std::int64_t end) {
  off_t offset = ::lseek(fd_, 0, SEEK_CUR);
  if (offset < 0) return;
  limit_ = consumed_ + std::max<std::int64_t>(0, end - static_cast<std::int64_t>(offset));
}

bool LineReader::fill() {
  if (eof_ || error_) return false;
  if (start_ > 0) {
    buffer_.erase(0, start_);
    scanned_ -= start_;
    start_ = 0;
  }
  char chunk[65536];
  std::size_t want = sizeof chunk;
  if (limit_ >= 0) {
    std::int64_t left = limit_ - consumed_;
    if (left <= 0) {
      eof_ = true;
      return false;
    }
    if (static_cast<std::int64_t>(want) > left) want = static_cast<std::size_t>(left);
  }
  flushRecordFiles();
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

// The record from start_ to `end` (a CR before it dropped); the next one
// begins at `next`.
ReadStatus LineReader::take(std::size_t end, std::size_t next, std::string& record) {
  if (end > start_ && buffer_[end - 1] == '\r') --end;
  if (end - start_ > kMaxRecord) {
    error_ = true;
    return ReadStatus::ReadError;
  }
  record.assign(buffer_, start_, end - start_);
  start_ = scanned_ = next;
  return ReadStatus::Ok;
}

ReadStatus LineReader::nextRecord(std::string& record) {
  if (error_) return ReadStatus::ReadError;
  for (;;) {
    // Only the bytes not yet searched, so that a long line reads in time
    // linear in its length.
    std::size_t nl = buffer_.find('\n', std::max(start_, scanned_));
    if (nl != std::string::npos) return take(nl, nl + 1, record);
    scanned_ = buffer_.size();
    if (scanned_ - start_ > kMaxRecord + 1) {  // longer than a record can be, CR or not
      error_ = true;
      return ReadStatus::ReadError;
    }
    if (!fill()) {
      if (error_) return ReadStatus::ReadError;
      if (start_ < buffer_.size())
        return take(buffer_.size(), buffer_.size(), record);  // a last record without a line end
      return ReadStatus::EndOfFile;
    }
  }
}

}  // namespace frame
