#include "frame/statements.h"

#include <gtest/gtest.h>

#include "frame/devices.h"
#include "frame/run_frame.h"

namespace frame {
namespace {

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
  EXPECT_EQ(longLine.column(81), ' ');
  EXPECT_EQ(StatementLine("tab\t2").keyword(), "tab");
}

TEST(Tokens, Scan) {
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
  EXPECT_EQ(readIntegerField("  5 0  "), 50);
  EXPECT_EQ(readIntegerField("        "), 0);
  EXPECT_EQ(readIntegerField(" 12,34"), 12);
  EXPECT_EQ(readRealField32(" .01"), 0.01f);
  EXPECT_EQ(readRealField32("   5"), 5.0f);
  EXPECT_EQ(readRealField32("1E-4"), 1e-4f);
  EXPECT_EQ(readRealField64(" 1D-8"), 1e-8);
  EXPECT_EXIT(readIntegerField(" 50.0"), testing::ExitedWithCode(1), "run-time error F6101");
  EXPECT_EXIT(readIntegerField(" 9999999999"), testing::ExitedWithCode(1), "run-time error F6101");
  EXPECT_EXIT(readRealField32(" 1.0E99"), testing::ExitedWithCode(1), "run-time error F6102");
}

TEST(CommandInput, PushBack) {
  MemorySource source({"MODEL A", "FINISH"});
  CommandInput input(source);
  StatementLine line;
  ASSERT_EQ(input.readStatement(line), ReadStatus::Ok);
  ASSERT_EQ(input.readStatement(line), ReadStatus::Ok);
  input.pushBack(line);
  ASSERT_EQ(input.readStatement(line), ReadStatus::Ok);
  EXPECT_EQ(line.keyword(), "FIN");
  EXPECT_EQ(input.readStatement(line), ReadStatus::EndOfFile);
}

struct DeviceCase {
  const char* name;
  DeviceRole zavi;
  DeviceRole quorva;
  const char* shown;
};

TEST(Devices, NamesPerModule) {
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
    ConnectedName z = classifyFileName(c.name, logLinearProfile());
    ConnectedName q = classifyFileName(c.name, associationProfile());
    ConnectedName s = classifyFileName(c.name, rateAdjustmentProfile());
    EXPECT_EQ(z.role, c.zavi) << c.name;
    EXPECT_EQ(s.role, c.zavi) << c.name;
    EXPECT_EQ(q.role, c.quorva) << c.name;
    EXPECT_EQ(q.name, c.shown) << c.name;
    if (z.role != DeviceRole::None) {
      EXPECT_EQ(z.name, c.shown) << c.name;
    }
  }
  EXPECT_EQ(trimBlanks("  a b  "), "a b");
}

TEST(Profiles, KeywordTables) {
  struct Expected {
    const ModuleProfile& profile;
    std::size_t keywords;
    char lastDigit;
    bool tolerance64;
  };
  const Expected cases[] = {{logLinearProfile(), 14, '5', false},
                            {associationProfile(), 15, '9', true},
                            {rateAdjustmentProfile(), 12, '5', false}};
  for (const auto& c : cases) {
    EXPECT_EQ(c.profile.recognized.size(), c.keywords) << c.profile.name;
    EXPECT_EQ(c.profile.handlerOrder.size(), c.keywords) << c.profile.name;
    // every handler is a recognised keyword, once
    for (std::string_view k : c.profile.handlerOrder) {
      EXPECT_EQ(std::count(c.profile.recognized.begin(), c.profile.recognized.end(), k), 1)
          << c.profile.name << " " << k;
    }
    for (std::string_view common : {"TIT", "COM", "FOR", "TOL", "ITE", "OPT", "FIN"}) {
      EXPECT_EQ(std::count(c.profile.handlerOrder.begin(), c.profile.handlerOrder.end(), common), 1)
          << c.profile.name << " " << common;
    }
    EXPECT_EQ(c.profile.lastOptionDigit, c.lastDigit);
    EXPECT_EQ(c.profile.tolerance64, c.tolerance64);
  }
  EXPECT_EQ(associationProfile().optionWarningText, "  DESIRED OUTPUT MAY NOT BE OBTAINED.");
  EXPECT_EQ(static_cast<double>(0.001f), 0.0010000000474974513);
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
  s.DataFormat = "FREE (F5.0)" + std::string(69, ' ');
  EXPECT_FALSE(s.freeFormat());
}

}  // namespace
}  // namespace frame
