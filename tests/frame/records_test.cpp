#include "frame/records.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <string>
#include <thread>

namespace frame {
namespace {

// A temporary file that the test writes through a descriptor and reads back.
class TempFile {
 public:
  TempFile() {
    char name[] = "/tmp/records_test.XXXXXX";
    fd_ = mkstemp(name);
    name_ = name;
  }
  ~TempFile() { std::remove(name_.c_str()); }
  int fd() const { return fd_; }
  int reopen() const { return ::open(name_.c_str(), O_RDONLY); }
  std::string contents() const {
    std::string out;
    int fd = reopen();
    char buf[4096];
    for (ssize_t n; (n = ::read(fd, buf, sizeof buf)) > 0;) out.append(buf, n);
    ::close(fd);
    return out;
  }
  void write(std::string_view s) const {
    ASSERT_EQ(::write(fd_, s.data(), s.size()), (ssize_t)s.size());
  }

 private:
  int fd_;
  std::string name_;
};

TEST(DiskRecordFile, KeepsTheControlCharacterAndEndsWithCrLf) {
  TempFile file;
  {
    DiskRecordFile disk(dup(file.fd()), "t");
    disk.putRecord(" LINE");
    disk.putRecord("");
    disk.putRecord("1PAGE");
  }
  EXPECT_EQ(file.contents(), " LINE\r\n\r\n1PAGE\r\n");
}

TEST(DeviceRecordFile, ActsOnTheControlCharacter) {
  const std::pair<std::vector<std::string>, std::string> cases[] = {
      {{" A", " B"}, "A\r\nB"},
      {{"", "", " A"}, "\r\n\r\nA"},
      {{"0A", "0B"}, "\r\nA\r\n\r\nB"},
      {{"1A", " B"}, "\r\n\f\b \rA\r\nB"},
      {{" A", "+B"}, "A\rB"},
      {{"+A"}, "\rA"},
      {{"XA"}, "A"},
  };
  for (const auto& [records, bytes] : cases) {
    TempFile file;
    DeviceRecordFile device(file.fd(), "t");
    for (const auto& r : records) device.putRecord(r);
    EXPECT_EQ(file.contents(), bytes) << records.front();
  }
  TempFile file;
  DeviceRecordFile device(file.fd(), "t");
  device.putRecord(" OPEN");
  device.finish();
  EXPECT_EQ(file.contents(), "OPEN\r\n");
}

TEST(LineReader, Records) {
  TempFile file;
  file.write("ONE\r\nTWO\n\nLAST");
  LineReader reader(file.reopen(), true);
  std::string r;
  std::vector<std::string> got;
  while (reader.nextRecord(r) == ReadStatus::Ok) got.push_back(r);
  EXPECT_EQ(got, (std::vector<std::string>{"ONE", "TWO", "", "LAST"}));
  EXPECT_EQ(reader.nextRecord(r), ReadStatus::EndOfFile);

  LineReader limited(file.reopen(), true, 9);  // "ONE\r\nTWO\n" only
  got.clear();
  while (limited.nextRecord(r) == ReadStatus::Ok) got.push_back(r);
  EXPECT_EQ(got, (std::vector<std::string>{"ONE", "TWO"}));

  LineReader directory(::open("/tmp", O_RDONLY), true);
  EXPECT_EQ(directory.nextRecord(r), ReadStatus::ReadError);
}

// Records of exactly the longest length read whole; one character more is a
// read error, with either line end or none, and the error stays.
TEST(LineReader, RecordsLongerThanTheLimitAreReadErrors) {
  const std::size_t limit = LineReader::kMaxRecord;
  struct Case {
    std::string text;
    std::vector<ReadStatus> statuses;
  };
  const std::string longest(limit, 'x');
  const Case cases[] = {
      {longest + "\nNEXT\n", {ReadStatus::Ok, ReadStatus::Ok, ReadStatus::EndOfFile}},
      {longest + "\r\nNEXT", {ReadStatus::Ok, ReadStatus::Ok, ReadStatus::EndOfFile}},
      {longest, {ReadStatus::Ok, ReadStatus::EndOfFile}},
      {"FIRST\n" + longest + "y\nNEXT\n",
       {ReadStatus::Ok, ReadStatus::ReadError, ReadStatus::ReadError}},
      {longest + "y\r\n", {ReadStatus::ReadError}},
      {longest + "y", {ReadStatus::ReadError}},
      {longest + "yz", {ReadStatus::ReadError}},
  };
  for (const auto& c : cases) {
    TempFile file;
    file.write(c.text);
    LineReader reader(file.reopen(), true);
    std::string r;
    for (std::size_t i = 0; i < c.statuses.size(); ++i) {
      EXPECT_EQ(reader.nextRecord(r), c.statuses[i]) << c.text.size() << " record " << i;
      if (c.statuses[i] == ReadStatus::Ok && r != "FIRST" && r != "NEXT") {
        EXPECT_EQ(r.size(), limit);
      }
    }
  }
}

// An endless device never ends a record: the read fails once the record is
// longer than any record can be, instead of growing without bound.
TEST(LineReader, AnEndlessDeviceIsAReadError) {
  LineReader zeros(::open("/dev/zero", O_RDONLY), true);
  std::string r;
  EXPECT_EQ(zeros.nextRecord(r), ReadStatus::ReadError);
}

// The time to read `text` through a pipe that holds one page, so that the
// reader gets it in pieces of at most 4096 bytes; every record is checked.
std::chrono::duration<double> timeToReadInPages(const std::string& text,
                                                const std::vector<std::size_t>& lengths) {
  int ends[2];
  if (::pipe(ends) != 0) return std::chrono::hours(1);
  ::fcntl(ends[1], F_SETPIPE_SZ, 4096);
  std::thread writer([fd = ends[1], &text] {
    for (std::size_t done = 0; done < text.size();) {
      ssize_t w = ::write(fd, text.data() + done, std::min<std::size_t>(4096, text.size() - done));
      if (w <= 0) break;
      done += static_cast<std::size_t>(w);
    }
    ::close(fd);
  });
  auto start = std::chrono::steady_clock::now();
  LineReader reader(ends[0], true);
  std::string r;
  for (std::size_t length : lengths) {
    EXPECT_EQ(reader.nextRecord(r), ReadStatus::Ok);
    EXPECT_EQ(r.size(), length);
  }
  EXPECT_EQ(reader.nextRecord(r), ReadStatus::EndOfFile);
  auto took = std::chrono::steady_clock::now() - start;
  writer.join();
  return took;
}

// Reading a line is linear in its length however its bytes arrive: a line
// of 15 MB in pieces of a page takes about as long as the same bytes in
// lines of 100 (searching the partial line again from its start at every
// piece would scan it some 3600 times, 2.7 * 10^10 bytes).
TEST(LineReader, ALongLineReadsInLinearTime) {
  const std::size_t length = 15 * 1000 * 1000;
  std::string longLine(length, 'x');
  longLine += '\n';
  std::string shortLines;
  std::vector<std::size_t> shortLengths;
  for (std::size_t done = 0; done < length; done += 100) {
    shortLines += std::string(99, 'x') + '\n';
    shortLengths.push_back(99);
  }
  auto baseline = timeToReadInPages(shortLines, shortLengths);
  auto took = timeToReadInPages(longLine, {length});
  EXPECT_LT(took.count(), 0.1 + 4 * baseline.count())
      << "15 MB line " << took.count() << " s, in lines of 100 " << baseline.count() << " s";
}

// Records are buffered, and written out before a read, so that a read of
// the same file sees every record made before it.
TEST(DiskRecordFile, RecordsAreWrittenOutBeforeAnyRead) {
  TempFile file;
  DiskRecordFile disk(dup(file.fd()), "t");
  disk.putRecord(" FIRST");
  disk.putRecord(" SECOND");
  LineReader reader(file.reopen(), true);
  std::string r;
  ASSERT_EQ(reader.nextRecord(r), ReadStatus::Ok);
  EXPECT_EQ(r, " FIRST");
  ASSERT_EQ(reader.nextRecord(r), ReadStatus::Ok);
  EXPECT_EQ(r, " SECOND");
  EXPECT_EQ(reader.nextRecord(r), ReadStatus::EndOfFile);
  // More than one buffer's worth, and a record longer than the buffer.
  std::string longRecord(DiskRecordFile::kBufferSize + 10, 'y');
  std::string expected = " FIRST\r\n SECOND\r\n";
  for (int i = 0; i < 5000; ++i) {
    std::string record = " RECORD " + std::to_string(i);
    disk.putRecord(record);
    expected += record + "\r\n";
  }
  disk.putRecord(longRecord);
  expected += longRecord + "\r\n";
  flushRecordFiles();
  EXPECT_EQ(file.contents(), expected);
}

}  // namespace
}  // namespace frame
