#include "frame/records.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fcntl.h>
#include <unistd.h>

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
  void write(std::string_view s) const { ASSERT_EQ(::write(fd_, s.data(), s.size()), (ssize_t)s.size()); }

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

}  // namespace
}  // namespace frame
