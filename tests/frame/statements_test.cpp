/*
 * Checks the path from a raw command line to typed values: a line becomes an 80-column statement,
 * its keyword is the first three characters, and its arguments are read as blank-delimited tokens
 * or as numeric fields. Statements come from an in-memory source through an input that can take
 * one back. The remaining tests cover how file names map to device roles under a profile, and the
 * starting settings.
 */
#include "frame/statements.h"

#include <gtest/gtest.h>

#include "frame/devices.h"
#include "frame/run_frame.h"

namespace frame {
namespace {

// Columns count from 1, hence the column - 1. A text must end by column 80: replace overwrites
// blanks one for one up to there, but a longer text would lengthen the line.
std::string columnsLine(std::initializer_list<std::pair<int, const char*>> placed) {
  std::string line(80, ' ');
  for (auto [column, text] : placed) line.replace(column - 1, std::string_view(text).size(), text);
  return line;
}

TEST(StatementLine, PadsAndCuts) {
  StatementLine shortLine("TAB");
  EXPECT_EQ(shortLine.text(), "TAB" + std::string(77, ' '));
  StatementLine longLine(std::string(80, 'x') + "EXTRA");
  EXPECT_EQ(longLine.text(), std::string(80, 'x'));
  // A column past the end reads as blank, so the cut-off E of EXTRA is not seen here.
  EXPECT_EQ(longLine.column(81), ' ');
  EXPECT_EQ(StatementLine("tab\t2").keyword(), "tab");
}

TEST(Tokens, Scan) {
  // A token counts when a blank at column 6 or later precedes it. In "TAB 2 3 4" the 2 stands in
  // column 5 and is skipped; in "TABLE\t2 3" the tab fills column 6 and is no blank, so the 2 is
  // skipped too. Of 123456789 the first seven digits are kept. A token in columns 79 and 80 is
  // dropped, while one in 78 and 79, with a blank after it, is read.
  const std::pair<std::string, std::vector<std::int32_t>> cases[] = {
      {"TABLE 2 3 4", {2, 3, 4}},
      {"TAB 2 3 4", {3, 4}},
      {"TABLE   12    7", {12, 7}},
      {"TABLE 123456789 5", {1234567, 5}},
      {"TABLE", {}},
      {columnsLine({{1, "TABLE"}, {7, "2"}, {79, "33"}}), {2}},
      {columnsLine({{1, "TABLE"}, {7, "2"}, {78, "33"}}), {2, 33}},
      {"TABLE\t2 3", {3}},
  };
  for (const auto& [text, tokens] : cases) {
    EXPECT_EQ(scanBlankDelimitedTokens(StatementLine(text), 6), tokens) << text;
  }
}

TEST(Tokens, OneAtATime) {
  // the standard group of RATES starts at the blank that ends the first token
  StatementLine line("RATES 1 2 X");
  // The X is no integer, yet it does no harm here because the call converts just the first token;
  // a full scan would end the run on it.
  auto first = nextBlankDelimitedToken(line, 6);
  ASSERT_TRUE(first);
  EXPECT_EQ(first->value, 1);
  EXPECT_EQ(first->endColumn, 8);
  EXPECT_FALSE(nextBlankDelimitedToken(StatementLine("RATES"), 6));
  EXPECT_FALSE(nextBlankDelimitedToken(StatementLine(std::string(78, ' ') + "12"), 6));
}

TEST(Tokens, MalformedEndsTheRun) {
  EXPECT_EXIT(scanBlankDelimitedTokens(StatementLine("TABLE 2 X"), 6), testing::ExitedWithCode(1),
              "run-time error F6101: READ\\(internal\\)\n- invalid INTEGER");
}

TEST(ArgumentFields, Numbers) {
  // Blanks inside a field are ignored, so "5 0" is 50, an all-blank field is 0, and a comma ends
  // the field.
  EXPECT_EQ(readIntegerField("  5 0  "), 50);
  EXPECT_EQ(readIntegerField("        "), 0);
  EXPECT_EQ(readIntegerField(" 12,34"), 12);
  EXPECT_EQ(readRealField32(" .01"), 0.01f);
  EXPECT_EQ(readRealField32("   5"), 5.0f);
  EXPECT_EQ(readRealField32("1E-4"), 1e-4f);
  EXPECT_EQ(readRealField64(" 1D-8"), 1e-8);
  EXPECT_EXIT(readIntegerField(" 50.0"), testing::ExitedWithCode(1), "run-time error F6101");
  // 9999999999 is above the 32-bit maximum of 2147483647 and fails with the same code as malformed
  // text, whereas a real out of range has its own, F6102.
  EXPECT_EXIT(readIntegerField(" 9999999999"), testing::ExitedWithCode(1), "run-time error F6101");
  EXPECT_EXIT(readRealField32(" 1.0E99"), testing::ExitedWithCode(1), "run-time error F6102");
}

TEST(CommandInput, PushBack) {
  MemorySource source({"MODEL A", "FINISH"});
  CommandInput input(source);
  StatementLine line;
  ASSERT_EQ(input.readStatement(line), ReadStatus::Ok);
  ASSERT_EQ(input.readStatement(line), ReadStatus::Ok);
  // The returned statement must come out before the source is asked again: the source is already
  // used up, so a lost FINISH would show as EndOfFile.
  input.pushBack(line);
  ASSERT_EQ(input.readStatement(line), ReadStatus::Ok);
  EXPECT_EQ(line.keyword(), "FIN");
  EXPECT_EQ(input.readStatement(line), ReadStatus::EndOfFile);
}

// Expected role of one name under each profile, and the name that should be reported when it is a
// device.
struct DeviceCase {
  const char* name;
  DeviceRole sixNames;
  DeviceRole nineNames;
  const char* shown;
};

TEST(Devices, NamesOfTheProfile) {
  // The six device names of two of the programs and the nine of the third.
  const ModuleProfile six{.deviceNames = {"CON", "USER", "LINE", "LPT1", "PRN", "ERR"}};
  const ModuleProfile nine{
      .deviceNames = {"CON", "USER", "PRN", "COM1", "LPT1", "NUL", "AUX", "ERR", "LINE"}};
  // Matching ignores case but the reported name keeps it. One extension is dropped from a device
  // name, so "prn.lst" gives "prn", while two extensions or a directory make it an ordinary file
  // name, kept whole.
  const DeviceCase cases[] = {
      {"CON", DeviceRole::Console, DeviceRole::Console, "CON"},
      {"con", DeviceRole::Console, DeviceRole::Console, "con"},
      {"prn.lst", DeviceRole::Printer, DeviceRole::Printer, "prn"},
      {"LPT1", DeviceRole::Printer, DeviceRole::Printer, "LPT1"},
      {"User.x.y", DeviceRole::None, DeviceRole::None, "User.x.y"},
      {"user.dat", DeviceRole::Console, DeviceRole::Console, "user"},
      {"ERR", DeviceRole::ErrorOutput, DeviceRole::ErrorOutput, "ERR"},
      {"line", DeviceRole::SerialLine, DeviceRole::SerialLine, "line"},
      {"NUL", DeviceRole::None, DeviceRole::Null, "NUL"},
      {"COM1", DeviceRole::None, DeviceRole::SerialLine, "COM1"},
      {"aux.txt", DeviceRole::None, DeviceRole::SerialLine, "aux"},
      {"report.out", DeviceRole::None, DeviceRole::None, "report.out"},
      {"/tmp/con", DeviceRole::None, DeviceRole::None, "/tmp/con"},
  };
  for (const auto& c : cases) {
    ConnectedName fromSix = classifyFileName(c.name, six);
    ConnectedName fromNine = classifyFileName(c.name, nine);
    EXPECT_EQ(fromSix.role, c.sixNames) << c.name;
    EXPECT_EQ(fromNine.role, c.nineNames) << c.name;
    EXPECT_EQ(fromNine.name, c.shown) << c.name;
    // The shown name may be cut to suit the nine-name profile, as with "aux.txt", so it is
    // compared here just when the six-name profile also finds a device.
    if (fromSix.role != DeviceRole::None) {
      EXPECT_EQ(fromSix.name, c.shown) << c.name;
    }
  }
  EXPECT_EQ(trimBlanks("  a b  "), "a b");
}

TEST(Settings, FreeFormat) {
  CommonSettings s;
  // the start values of every module
  EXPECT_EQ(s.DataFormat, "FREE" + std::string(76, ' '));
  EXPECT_EQ(s.Tolerance32, 0.001f);
  EXPECT_EQ(s.Tolerance64, 0.0010000000474974513);  // the 32-bit 0.001, widened
  EXPECT_EQ(s.MaxIterations, 1000);
  EXPECT_TRUE(s.freeFormat());
  s.DataFormat = std::string(80, ' ');
  EXPECT_FALSE(s.freeFormat());
  // Starting with FREE is not enough: a format after the word turns free format off, as an
  // all-blank field does.
  s.DataFormat = "FREE (F5.0)" + std::string(69, ' ');
  EXPECT_FALSE(s.freeFormat());
}

}  // namespace
}  // namespace frame
