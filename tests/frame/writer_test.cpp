#include "frame/writer.h"

#include <gtest/gtest.h>

#include <vector>

#include "frame/messages.h"

namespace frame {
namespace {

using Records = std::vector<std::string>;

Records write(const char* layout, std::initializer_list<Item> items = {}) {
  MemoryRecords sink;
  writeRecords(sink, Layout(layout), items);
  return sink.records;
}

TEST(Writer, EmptyRecordsAndRules) {
  EXPECT_EQ(write("(/)"), (Records{"", ""}));
  EXPECT_EQ(write("(/1X,79('-')/)"), (Records{"", " " + std::string(79, '-'), ""}));
  EXPECT_EQ(write("(1X,'A'/)"), (Records{" A", ""}));
  EXPECT_EQ(write("('1',A)", {"TITLE"}), (Records{"1TITLE"}));
  EXPECT_EQ(write("(1X,'IT''S')"), (Records{" IT'S"}));
}

TEST(Writer, TrailingSkipsAreNotWritten) {
  EXPECT_EQ(write("(1X,'A',5X)"), (Records{" A"}));
  EXPECT_EQ(write("(1X)"), (Records{""}));
  EXPECT_EQ(write("(1X,'A',5X,'B')"), (Records{" A     B"}));
  // blanks of literals, of A values and of field padding are written
  EXPECT_EQ(write("(1X,'A  ')"), (Records{" A  "}));
  EXPECT_EQ(write("(1X,A5)", {"AB"}), (Records{"    AB"}));
  EXPECT_EQ(write("(1X,A3)", {"ABCDE"}), (Records{" ABC"}));
  EXPECT_EQ(write("(1X,A)", {"AB  "}), (Records{" AB  "}));
}

TEST(Writer, Reversion) {
  std::vector<float> values(16, 1.5f);
  Records r = write("(5(1X,F14.6))", {std::span<const float>(values)});
  ASSERT_EQ(r.size(), 4u);
  EXPECT_EQ(r[0].size(), 75u);
  EXPECT_EQ(r[3], "       1.500000");
  EXPECT_EQ(write("(5(1X,F14.6))", {std::span<const float>(values.data(), 5)}).size(), 1u);
  std::vector<float> thirteen(13, 2.0f);
  Records r2 = write("(1X,11F12.5)", {std::span<const float>(thirteen)});
  ASSERT_EQ(r2.size(), 2u);
  EXPECT_EQ(r2[1], "      2.00000     2.00000");
  // reversion to the last outermost group, with its repeat count
  EXPECT_EQ(write("(1X,'H',2(I2))", {1, 2, 3, 4, 5}), (Records{" H 1 2", " 3 4", " 5"}));
  // no group: the whole layout again
  EXPECT_EQ(write("(1X,I2)", {1, 2}), (Records{"  1", "  2"}));
  // a last group that takes no value cannot be taken up again: the write ends
  EXPECT_EQ(write("(1X,I2,2(1X,'.'))", {1, 2}), (Records{"  1 . ."}));
}

TEST(Writer, ValuesRunningOut) {
  // literals and slashes after the last value still take effect
  EXPECT_EQ(write("(1X,I3,' END'/1X,'NEXT',I3)", {7}), (Records{"   7 END", " NEXT"}));
  // a colon ends the write when no value remains
  EXPECT_EQ(write("(1X,I3,:,' END')", {7}), (Records{"   7"}));
  EXPECT_EQ(write("(1X,'PROG',:)"), (Records{" PROG"}));
  // a group whose repeat count is not used up starts again
  EXPECT_EQ(write("(1X,3('<',I1,'>'))", {1}), (Records{" <1><"}));
  // the banner's clock line
  EXPECT_EQ(write("(1X,I2.2,'-',I2.2,'-',I4,4X,I2.2,':',I2.2,':',I2.2)", {1, 2, 1988, 3, 4, 5}),
            (Records{" 01-02-1988    03:04:05"}));
}

TEST(Writer, MixedWidths) {
  EXPECT_EQ(write("(1X,F10.4,F10.4)", {0.1f, 0.1}), (Records{"      .1000     .1000"}));
  // a 32-bit real shows 7 significant digits, a 64-bit one 16
  EXPECT_EQ(write("(F24.20)", {0.1f}), (Records{"   .10000000000000000000"}));
  EXPECT_EQ(write("(F24.20)", {1.0f / 3.0f}), (Records{"   .33333330000000000000"}));
  EXPECT_EQ(write("(F24.20)", {1.0 / 3.0}), (Records{"   .33333333333333330000"}));
}

using Items = std::vector<MessageItem>;

Records message(const Items& items) {
  MemoryRecords sink;
  writeMessageLine(sink, items);
  return sink.records;
}

TEST(MessageLine, Layout) {
  EXPECT_EQ(message({std::string_view("  AT LEAST "), std::int32_t{20004},
                     std::string_view(" SPACE REQUIRED TO ESTIMATE PROBLEM.")}),
            (Records{"   AT LEAST       20004 SPACE REQUIRED TO ESTIMATE PROBLEM."}));
  std::string line80 = std::string(77, 'a') + "bcd";
  EXPECT_EQ(message({std::string_view("  "), std::string_view(line80)}),
            (Records{"   " + std::string(77, 'a'), " bcd"}));
  // a text that exactly fills the record leaves an empty one
  std::string line79(79, 'x');
  EXPECT_EQ(message({std::string_view(line79)}), (Records{" " + line79, ""}));
  // a text of one blank gives two blanks
  EXPECT_EQ(message({std::string_view(" ")}), (Records{"  "}));
  EXPECT_EQ(message({std::int32_t{1}, std::int32_t{-2}}), (Records{"           1          -2"}));
  EXPECT_EQ(message({std::string_view("  X"), 0.001}), (Records{"   X  1.000000000000000E-003"}));
  // a number that does not fit goes to the next record
  EXPECT_EQ(message({std::string_view(std::string(70, 'y')), std::int32_t{5}}),
            (Records{" " + std::string(70, 'y'), "           5"}));
}

TEST(Blocks, AssignedMessageKeepsItsText) {
  Message kept("  FIRST");
  {
    Message other("  SECOND");
    kept = other;
  }
  MemoryRecords sink;
  Report(sink).messageLine(kept);
  EXPECT_EQ(sink.records, (Records{"   SECOND"}));
}

TEST(Blocks, CountersAndMarkers) {
  MemoryRecords sink;
  Report report(sink);
  report.errorBlock({{"  ONE"}, {"  N =", std::int32_t{3}}});
  report.warningBlock({{"  TWO"}});
  EXPECT_EQ(sink.records, (Records{" ++ERROR", "   ONE", "   N =          3", " ++ERROR",
                                   " ++WARNING", "   TWO", " ++WARNING"}));
  EXPECT_EQ(report.errorCount, 1);
  EXPECT_EQ(report.warningCount, 1);
}

TEST(Layout, UserFormats) {
  const char* good[] = {"(10F8.0)",
                        "(2F5.0)",
                        "(BZ,3F4.1)",
                        "(1PE10.3)",
                        "(T5,F4.0,TL2,TR3,F2.0)",
                        "(3(F4.0,1X)/)",
                        "(f8.2)",
                        "(3F4.0)   trailing text",
                        "(G10.3E2)"};
  for (const char* text : good) EXPECT_TRUE(Layout::tryCompile(text).has_value()) << text;
  const char* bad[] = {"10F8.0)", "(10F8.0", "(Q8.0)", "(F)", "", "    ", "(3(F4.0)", "(F0.0)"};
  for (const char* text : bad) EXPECT_FALSE(Layout::tryCompile(text).has_value()) << text;
}

}  // namespace
}  // namespace frame
