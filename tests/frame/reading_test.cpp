#include "frame/reading.h"

#include <gtest/gtest.h>

#include <functional>
#include <random>
#include <string>
#include <tuple>
#include <vector>

namespace frame {
namespace {

constexpr float kOld = -99.0f;

struct FreeCase {
  std::vector<std::string> lines;
  std::size_t count;
  ReadOutcome outcome;
  std::vector<float> values;  // expected, kOld = untouched
  std::size_t recordsUsed;
};

TEST(FreeFieldRead, Cases) {
  const FreeCase cases[] = {
      {{"1 2 3", "4,5 , 6", "NEXT"}, 6, ReadOutcome::Done, {1, 2, 3, 4, 5, 6}, 2},
      {{"3*2.5 1"}, 4, ReadOutcome::Done, {2.5, 2.5, 2.5, 1}, 1},
      {{"1 2 / 9", "NEXT"}, 4, ReadOutcome::Done, {1, 2, kOld, kOld}, 1},
      {{"1,,3"}, 3, ReadOutcome::Done, {1, kOld, kOld}, 1},
      {{",3"}, 2, ReadOutcome::Done, {kOld, kOld}, 1},
      {{"2* 7"}, 2, ReadOutcome::Done, {kOld, kOld}, 1},
      {{"3, 3., 3.0, 0.3E1, 30D-1, +3, 0.3e+1"}, 7, ReadOutcome::Done, {3, 3, 3, 3, 3, 3, 3}, 1},
      {{"1 2 3 4 5"}, 2, ReadOutcome::Done, {1, 2}, 1},
      {{"1\t2"}, 2, ReadOutcome::Done, {1, 2}, 1},
      {{"1 2", "", "3,"}, 3, ReadOutcome::Done, {1, 2, 3}, 3},
      {{"1", ",2"}, 2, ReadOutcome::Done, {1, 2}, 2},
      {{"1 2"}, 3, ReadOutcome::EndOfFile, {1, 2, kOld}, 1},
      {{}, 1, ReadOutcome::EndOfFile, {kOld}, 0},
      {{"1 A"}, 2, ReadOutcome::Failure, {1, kOld}, 1},
      {{"'1'"}, 1, ReadOutcome::Failure, {kOld}, 1},
      {{"(1,2)"}, 1, ReadOutcome::Failure, {kOld}, 1},
      {{"0*5"}, 1, ReadOutcome::Failure, {kOld}, 1},
      {{"1E39"}, 1, ReadOutcome::Failure, {kOld}, 1},
      {{"1.5.2"}, 1, ReadOutcome::Failure, {kOld}, 1},
  };
  for (const auto& c : cases) {
    MemorySource source(c.lines);
    std::vector<float> values(c.count, kOld);
    EXPECT_EQ(freeFieldRead(source, std::span<float>(values)), c.outcome) << c.lines.size();
    EXPECT_EQ(values, c.values) << (c.lines.empty() ? "" : c.lines[0]);
    EXPECT_EQ(source.consumed(), c.recordsUsed) << (c.lines.empty() ? "" : c.lines[0]);
  }
}

TEST(FreeFieldRead, WidthsOfTargets) {
  MemorySource source({"0.1 1E39 -7"});
  double d[2];
  ASSERT_EQ(freeFieldRead(source, std::span<double>(d)), ReadOutcome::Done);
  EXPECT_EQ(d[0], 0.1);  // converted once from the text, not through a float
  EXPECT_EQ(d[1], 1e39);
  MemorySource ints({"1 0", "-2"});
  std::int32_t flags[3];
  ASSERT_EQ(freeFieldRead(ints, std::span<std::int32_t>(flags)), ReadOutcome::Done);
  EXPECT_EQ(flags[0], 1);
  EXPECT_EQ(flags[2], -2);
  MemorySource bad({"1.0"});
  EXPECT_EQ(freeFieldRead(bad, std::span<std::int32_t>(flags, 1)), ReadOutcome::Failure);
}

struct FormattedCase {
  const char* layout;
  std::vector<std::string> lines;
  std::size_t count;
  ReadOutcome outcome;
  std::vector<float> values;
  std::size_t recordsUsed;
};

// One formatted read of a case: its outcome, values and records used.
void expectRead(const FormattedCase& c) {
  MemorySource source(c.lines);
  std::vector<float> values(c.count, kOld);
  std::optional<Layout> layout = Layout::tryCompile(c.layout);
  ASSERT_TRUE(layout) << c.layout;
  EXPECT_EQ(formattedRead(source, *layout, std::span<float>(values)), c.outcome) << c.layout;
  EXPECT_EQ(values, c.values) << c.layout;
  EXPECT_EQ(source.consumed(), c.recordsUsed) << c.layout;
}

TEST(FormattedRead, Cases) {
  const FormattedCase cases[] = {
      {"(3F4.0)", {"   1   2"}, 3, ReadOutcome::Done, {1, 2, 0}, 1},
      {"(3F4.1)", {"  12  35 123"}, 3, ReadOutcome::Done, {1.2f, 3.5f, 12.3f}, 1},
      {"(2F5.0)", {"1 2  3", "4    5", "6", "7"}, 5, ReadOutcome::Done, {12, 3, 4, 5, 6}, 3},
      {"(F6.2)", {"  1234"}, 1, ReadOutcome::Done, {12.34f}, 1},
      {"(F6.2)", {" 1.5E1"}, 1, ReadOutcome::Done, {15}, 1},
      {"(F6.2)", {"  15+1"}, 1, ReadOutcome::Done, {1.5f}, 1},
      {"(F6.1)", {" 1,999"}, 1, ReadOutcome::Done, {0.1f}, 1},
      {"(F3.0,F3.0)", {"1,,2"}, 2, ReadOutcome::Done, {1, 2}, 1},
      {"(BZ,F4.0)", {" 1 2"}, 1, ReadOutcome::Done, {102}, 1},
      {"(BZ,F4.0,BN,F4.0)", {"1   1  2"}, 2, ReadOutcome::Done, {1000, 12}, 1},
      {"(2PF6.0)", {"  1500"}, 1, ReadOutcome::Done, {15}, 1},
      {"(-1PF6.0)", {"    15"}, 1, ReadOutcome::Done, {150}, 1},
      {"(2PF6.0)", {" 15E0"}, 1, ReadOutcome::Done, {15}, 1},
      {"(E8.0,D8.0,G8.0)", {"       1       2       3"}, 3, ReadOutcome::Done, {1, 2, 3}, 1},
      {"(T5,F2.0,TL4,F2.0,TR1,F1.0)", {"12345678"}, 3, ReadOutcome::Done, {56, 34, 6}, 1},
      {"(2X,F2.0)", {"1234"}, 1, ReadOutcome::Done, {34}, 1},
      {"(F2.0/F2.0)", {"11", "22", "33"}, 2, ReadOutcome::Done, {11, 22}, 2},
      {"(F2.0,(F1.0))", {"1234", "56", "78"}, 4, ReadOutcome::Done, {12, 3, 5, 7}, 3},
      {"(F4.0)", {"1", "2"}, 3, ReadOutcome::EndOfFile, {1, 2, kOld}, 2},
      {"(I5)", {"    1"}, 1, ReadOutcome::Failure, {kOld}, 1},
      {"(F4.0,'X')", {"   1"}, 2, ReadOutcome::Failure, {1, kOld}, 1},
      {"(A4)", {"ABCD"}, 1, ReadOutcome::Failure, {kOld}, 1},
      {"(F4.0)", {"  1A"}, 1, ReadOutcome::Failure, {kOld}, 1},
      {"(F5.0)", {" 1E39"}, 1, ReadOutcome::Failure, {kOld}, 1},
      {"(5X)", {"12345"}, 1, ReadOutcome::Failure, {kOld}, 1},
      // values remain, but from the group the layout is taken up again at no
      // edit reads a value; a value edit after that group is enough
      {"(F4.0,2(1X))", {"   1", "   2", "   3"}, 2, ReadOutcome::Failure, {1, kOld}, 1},
      {"(F4.0,(1X),F4.0)", {"   1   2", "   3   4"}, 3, ReadOutcome::Done, {1, 2, 3}, 2},
  };
  for (const auto& c : cases) expectRead(c);
}

// Repeat counts in the millions, multiplied through nested groups: the read
// takes a group of positioning edits whole, and a slash at the end of the
// file ends it, so each of these ends at once (one by one they are 10^12
// edits).  The columns were worked out by hand.
TEST(FormattedRead, HugeRepeatCountsOfPositioningEdits) {
  const FormattedCase cases[] = {
      // 10^12 columns to the right: past the record, a blank field
      {"(1000000(1000000(1X)),F1.0)", {"7"}, 1, ReadOutcome::Done, {0}, 1},
      // each pass 10^6 right and 10^12 left, held at the first column
      {"(1000000(1000000(1X),1000000(1000000(TL1))),F1.0)", {"7"}, 1, ReadOutcome::Done, {7}, 1},
      // each pass 10^6 right and 10^6 left: no net move, then TR2
      {"(1000000(1000000(1X),999999(TL1),TL1),TR2,F1.0)", {"123"}, 1, ReadOutcome::Done, {3}, 1},
      // each pass goes to column 2 and one further
      {"(1000000(1000000(T2,1X)),F1.0)", {"1234"}, 1, ReadOutcome::Done, {3}, 1},
      // 2 * 10^12 right, 10^12 left: past the record; T1 goes back
      {"(1000000(1000000(2X)),1000000(1000000(TL1)),F1.0)", {"5"}, 1, ReadOutcome::Done, {0}, 1},
      {"(1000000(1000000(2X)),1000000(1000000(TL1)),T1,F1.0)", {"5"}, 1, ReadOutcome::Done, {5}, 1},
      // the mode edits of a group take effect once it is taken whole
      {"(1000000(1000000(BZ,1X)),T1,F2.0)", {"1 "}, 1, ReadOutcome::Done, {10}, 1},
      {"(1000000(1000000(2P)),F4.0)", {"  15"}, 1, ReadOutcome::Done, {0.15f}, 1},
      // values stored between the groups
      {"(F1.0,1000000(1000000(1X)),T2,F1.0)", {"12"}, 2, ReadOutcome::Done, {1, 2}, 1},
      // a slash that meets the end of the file ends the read with end of file
      {"(1000000(1000000/),F1.0)", {"1", "2"}, 1, ReadOutcome::EndOfFile, {kOld}, 2},
      {"(1000000(1000000/,1X),F1.0)", {"1"}, 1, ReadOutcome::EndOfFile, {kOld}, 1},
      {"(F1.0,1000000(1000000/))", {"1", "2"}, 1, ReadOutcome::EndOfFile, {1}, 2},
      // a reversion that stores no value is a failure, as with small counts
      {"(F1.0,1000000(1000000(1X)))", {"1", "2", "3"}, 2, ReadOutcome::Failure, {1, kOld}, 1},
      // ... and stays one when a slash has met the end of the file before it
      {"(F3.0,(/))", {"  9"}, 2, ReadOutcome::Failure, {9, kOld}, 1},
      {"(F1.0,1000000(1000000/))", {"1"}, 2, ReadOutcome::Failure, {1, kOld}, 1},
      // 10^24 columns and more, four groups deep: held far past the record
      {"(2(1000000(1000000(1000000(1000000X)))),2F1.0)", {"7"}, 2, ReadOutcome::Done, {0, 0}, 1},
      {"(1000000(1000000(1000000(1000000X))),1000000(1000000(1000000(1000000X))),F1.0)",
       {"7"},
       1,
       ReadOutcome::Done,
       {0},
       1},
      {"(1(1000000(1000000(1000000(1000000X))),1000000(1000000(1000000(1000000(TL1))))),F1.0)",
       {"7"},
       1,
       ReadOutcome::Done,
       {7},
       1},
      // a colon in such a group does nothing while values remain, and ends
      // the walk when none does
      {"(1000000(1000000(1000000(:,1X))),2F1.0)", {"78"}, 2, ReadOutcome::Done, {0, 0}, 1},
      {"(F1.0,1000000(1000000(1000000(:,1X))))", {"7"}, 1, ReadOutcome::Done, {7}, 1},
  };
  for (const auto& c : cases) expectRead(c);
}

// A group of positioning edits taken whole lands where its edits written out
// one by one land: random nested groups of X, TL, TR, T, BN and BZ with small
// counts, read once as written and once expanded into a layout without
// groups.
TEST(FormattedRead, PositioningGroupsAsIfWrittenOut) {
  std::mt19937 random(14);
  auto pick = [&](int n) { return static_cast<int>(random() % static_cast<unsigned>(n)); };
  // One group: its text with groups, and written out.
  std::function<std::pair<std::string, std::string>(int)> group = [&](int depth) {
    std::string grouped, flat;
    int items = 1 + pick(3);
    for (int i = 0; i < items; ++i) {
      std::string g, f;
      int kind = pick(depth < 3 ? 7 : 6);
      int n = 1 + pick(4);
      switch (kind) {
        case 0:
          g = f = std::to_string(n) + "X";
          break;
        case 1:
          g = f = "TL" + std::to_string(n);
          break;
        case 2:
          g = f = "TR" + std::to_string(n);
          break;
        case 3:
          g = f = "T" + std::to_string(n);
          break;
        case 4:
          g = f = "BZ";
          break;
        case 5:
          g = f = "BN";
          break;
        default:
          std::tie(g, f) = group(depth + 1);
          break;
      }
      grouped += (i ? "," : "") + g;
      flat += (i ? "," : "") + f;
    }
    int k = 1 + pick(3);
    std::string written;
    for (int i = 0; i < k; ++i) written += (i ? "," : "") + flat;
    return std::pair{std::to_string(k) + "(" + grouped + ")", written};
  };
  for (int trial = 0; trial < 500; ++trial) {
    auto [grouped, flat] = group(0);
    std::string tail = ",F3.0," + std::to_string(1 + pick(3)) + "X,F2.0";
    std::string record = "1 2 3 4 5 6 7 8 9 10 11 12";
    float viaGroups[2] = {kOld, kOld}, viaEdits[2] = {kOld, kOld};
    auto withGroups = Layout::tryCompile("(" + grouped + tail + ")");
    auto withoutGroups = Layout::tryCompile("(" + flat + tail + ")");
    ASSERT_TRUE(withGroups && withoutGroups) << grouped;
    MemorySource a({record}), b({record});
    EXPECT_EQ(formattedRead(a, *withGroups, std::span<float>(viaGroups)), ReadOutcome::Done);
    EXPECT_EQ(formattedRead(b, *withoutGroups, std::span<float>(viaEdits)), ReadOutcome::Done);
    EXPECT_EQ(viaGroups[0], viaEdits[0]) << grouped << " | " << flat;
    EXPECT_EQ(viaGroups[1], viaEdits[1]) << grouped << " | " << flat;
  }
}

TEST(FormattedRead, IntegersAndDoubles) {
  std::int32_t n = 0;
  EXPECT_EQ(readInternal("   42", Layout("(BN,I5)"), std::span<std::int32_t>(&n, 1)),
            ReadOutcome::Done);
  EXPECT_EQ(n, 42);
  EXPECT_EQ(readInternal(" 50.0", Layout("(BN,I5)"), std::span<std::int32_t>(&n, 1)),
            ReadOutcome::Failure);
  EXPECT_EQ(readInternal(" 3000000000", Layout("(BN,I11)"), std::span<std::int32_t>(&n, 1)),
            ReadOutcome::Failure);
  EXPECT_EQ(readInternal("-2147483648", Layout("(BN,I11)"), std::span<std::int32_t>(&n, 1)),
            ReadOutcome::Done);
  EXPECT_EQ(n, -2147483648);
  double d = 0;
  EXPECT_EQ(readInternal(" 1E-8", Layout("(BN,F5.0)"), std::span<double>(&d, 1)),
            ReadOutcome::Done);
  EXPECT_EQ(d, 1e-8);
  EXPECT_EQ(readInternal(" .001", Layout("(BN,F5.0)"), std::span<double>(&d, 1)),
            ReadOutcome::Done);
  EXPECT_EQ(d, 0.001);
  EXPECT_EQ(readInternal("     ", Layout("(BN,F5.0)"), std::span<double>(&d, 1)),
            ReadOutcome::Done);
  EXPECT_EQ(d, 0.0);
  // the implied point and the scale factor are applied to the decimal text,
  // so a 64-bit value is the one nearest to the decimal value
  EXPECT_EQ(readInternal("  1234", Layout("(F6.2)"), std::span<double>(&d, 1)), ReadOutcome::Done);
  EXPECT_EQ(d, 12.34);
  EXPECT_EQ(readInternal("    17", Layout("(1PF6.0)"), std::span<double>(&d, 1)),
            ReadOutcome::Done);
  EXPECT_EQ(d, 1.7);
  EXPECT_EQ(readInternal("  1E39", Layout("(F6.0)"), std::span<double>(&d, 1)), ReadOutcome::Done);
  EXPECT_EQ(d, 1e39);
  float f = 0;
  EXPECT_EQ(readInternal("  1234", Layout("(F6.2)"), std::span<float>(&f, 1)), ReadOutcome::Done);
  EXPECT_EQ(f, 12.34f);
}

}  // namespace
}  // namespace frame
