/*
 * Runs the MODEL text parser on small tables and checks the margins, limits, flags and error
 * records it leaves. Most tests go through parse(), which encodes the line into the control
 * vector, runs the parser and reads the margin matrix back from the work array. The encoding has
 * to come first, because the parser takes letters and options from that vector. Tests that need
 * little storage, an unreadable input or their own statement choices make the same calls
 * themselves, and the encoder is also tested alone.
 */
#include "loglinear/model_card.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "loglinear/margin_matrix.h"
#include "loglinear/model_run.h"
#include "test_table.h"

namespace loglinear {
namespace {

using testing::TestTable;

// Parses `text` (columns 6 onwards of a MODEL line) for a table of `levels`.
// A failed parse has written one error block, its first line saying which.
struct Parsed {
  bool invalid = false;
  bool storageError = false;
  std::vector<std::vector<std::int32_t>> columns;  // every requested column
  std::int32_t fitted = 0;
  bool equalProbability = false;
  std::int32_t degreesOfFreedom = 0;
};

Parsed parse(TestTable& t, const std::string& text) {
  const frame::StatementLine line("MODEL" + text);
  encodeControlVector(t.state, StatementState{}, line);
  // Taken before the parse, because the margin matrix starts at the element that was free then.
  const std::int32_t first = t.state.NextFree;
  // Whole columns of one word per variable that fit from `first` to MaxStorage, both included; a
  // remainder is dropped.
  const std::int32_t capacity = (t.state.MaxStorage - first + 1) / t.state.VariableCount;
  const std::int32_t errorsBefore = t.report.errorCount;
  const std::size_t recordsBefore = t.records.records.size();
  const bool parsed = parseModelCard(t.state, capacity, t.context());
  EXPECT_EQ(t.report.errorCount - errorsBefore, parsed ? 0 : 1) << text;
  Parsed p;
  // Only records written by this parse are searched, so messages already in the sink do not count.
  for (std::size_t r = recordsBefore; r < t.records.records.size(); ++r) {
    if (t.records.records[r] == "  INVALID MODEL REQUESTED.") p.invalid = true;
    if (t.records.records[r] == "   OUT OF STORAGE SPACE.") p.storageError = true;
  }
  // A failure must carry one of the two known messages, and a success neither.
  EXPECT_EQ(parsed, !p.invalid && !p.storageError) << text;
  // After a failure the columns and counts keep their defaults, so a caller has to look at the
  // error flags first.
  if (!parsed) return p;
  const MarginMatrix matrix(t.state.Work, first, t.state.VariableCount);
  // Goes over the requested margins, which include repeated ones and those contained in a larger
  // margin; the fitted count can be smaller.
  for (std::int32_t j = 1; j <= t.state.RequestedMarginCount; ++j) {
    const MarginVariables column = matrix.column(j);
    p.columns.emplace_back(column.list().begin(), column.list().end());
  }
  p.fitted = t.state.FittedMarginCount;
  p.equalProbability = t.state.EqualProbabilityModel;
  p.degreesOfFreedom = t.state.DegreesOfFreedom;
  return p;
}

struct ValidCase {
  const char* text;
  std::vector<std::vector<std::int32_t>> columns;
  std::int32_t fitted;
};

// A margin contained in another needs no fit of its own: AB, AC and A give three columns but two
// fitted. Larger margins come first, and those of equal size keep their text order, as B before A
// in the last case.
TEST(ParseModelCard, ValidModelsGiveSortedMarginsWithTheFittedOnesFirst) {
  const ValidCase cases[] = {
      {" AB,BC", {{1, 2}, {2, 3}}, 2},
      {" A*B B*C", {{1, 2}, {2, 3}}, 2},
      {" BA", {{1, 2}}, 1},
      {" CBA", {{1, 2, 3}}, 1},
      {" AB AB", {{1, 2}, {1, 2}}, 1},
      {" A AB", {{1, 2}, {1}}, 1},
      {" AB AC A", {{1, 2}, {1, 3}, {1}}, 2},
      {" A B C", {{1}, {2}, {3}}, 3},
      {" AbC", {{1}, {3}}, 2},    // a lower-case letter separates
      {" A1B", {{1}, {2}}, 2},    // so does a digit
      {"A B", {{2}}, 1},          // column 6 is no model text
      {" C*****A", {{1, 3}}, 1},  // asterisks take no position
      {" B AB ABC A", {{1, 2, 3}, {1, 2}, {2}, {1}}, 1},
  };
  for (const ValidCase& c : cases) {
    TestTable t({2, 3, 4});
    const Parsed p = parse(t, c.text);
    ASSERT_FALSE(p.invalid) << c.text;
    ASSERT_FALSE(p.storageError) << c.text;
    EXPECT_FALSE(p.equalProbability) << c.text;
    EXPECT_EQ(p.fitted, c.fitted) << c.text;
    EXPECT_EQ(p.columns, c.columns) << c.text;
  }
}

TEST(ParseModelCard, InvalidModels) {
  // Either a letter occurs twice within one margin, or it lies beyond the table's three variables,
  // as D and Z do. In the last case the valid AB does not save the model.
  const char* cases[] = {" AA", " ABA", " AD", " Z", " ABCA", " AB CC"};
  for (const char* text : cases) {
    TestTable t({2, 3, 4});
    EXPECT_TRUE(parse(t, text).invalid) << text;
  }
}

TEST(ParseModelCard, NoLettersGiveTheEqualProbabilityModel) {
  for (const char* text : {"", " , abc 123", "A"}) {
    TestTable t({2, 3, 4});
    const Parsed p = parse(t, text);
    ASSERT_FALSE(p.invalid);
    EXPECT_TRUE(p.equalProbability) << text;
    EXPECT_EQ(p.fitted, 1);
    ASSERT_EQ(p.columns.size(), 1u);
    EXPECT_TRUE(p.columns[0].empty());
    // 2 x 3 x 4 = 24 cells less one for the total. The single empty column counts as a fitted
    // margin.
    EXPECT_EQ(p.degreesOfFreedom, 23);
  }
}

TEST(ParseModelCard, ContinuationLinesAddMarginsAndTheNextStatementGoesBack) {
  // The empty record adds no margin and does not end the text, since the A*C after it still
  // counts. FINISH ends it and must then be readable as the next statement.
  TestTable t({2, 3, 4}, {" BC", "", "  A*C", "FINISH"});
  const Parsed p = parse(t, " AB");
  ASSERT_FALSE(p.invalid);
  EXPECT_EQ(p.columns, (std::vector<std::vector<std::int32_t>>{{1, 2}, {2, 3}, {1, 3}}));
  frame::StatementLine next;
  ASSERT_EQ(t.commands.readStatement(next), frame::ReadStatus::Ok);
  EXPECT_EQ(next.keyword(), "FIN");
  // Three continuation echoes of 80 columns before the separator record.
  ASSERT_GE(t.records.records.size(), 4u);
  EXPECT_EQ(t.records.records[0], std::string(" BC") + std::string(77, ' '));
  EXPECT_EQ(t.records.records[1], std::string(80, ' '));
  EXPECT_EQ(t.records.records[2], std::string("  A*C") + std::string(75, ' '));
  EXPECT_EQ(t.records.records[3], "");
}

TEST(ParseModelCard, TheEndOfTheFileEndsTheModelText) {
  TestTable t({2, 3, 4}, {" C"});
  const Parsed p = parse(t, " AB");
  ASSERT_FALSE(p.invalid);
  EXPECT_EQ(p.columns, (std::vector<std::vector<std::int32_t>>{{1, 2}, {3}}));
  frame::StatementLine next;
  // Running out of input while looking for more margins is no error, and the next read still
  // reports the end.
  EXPECT_EQ(t.commands.readStatement(next), frame::ReadStatus::EndOfFile);
}

// A command file whose next record cannot be read.
class UnreadableSource final : public frame::RecordSource {
 public:
  frame::ReadStatus nextRecord(std::string&) override { return frame::ReadStatus::ReadError; }
};

TEST(ParseModelCardDeathTest, AReadErrorInTheContinuationReadIsAnUnhandledInputFailure) {
  TestTable t({2, 3, 4});
  UnreadableSource unreadable;
  frame::CommandInput commands(unreadable);
  // Encoding uses only the line in hand, so it can run outside the death test; the failing read
  // happens in the parser.
  encodeControlVector(t.state, StatementState{}, frame::StatementLine("MODEL AB"));
  const std::int32_t capacity = (t.state.MaxStorage - t.state.NextFree + 1) / t.state.VariableCount;
  // The call runs in a child process, so its exit does not end the test program. Both the exit
  // code and the text on stderr are checked.
  EXPECT_EXIT(static_cast<void>(
                  parseModelCard(t.state, capacity, RunContext{t.report, commands, t.settings})),
              ::testing::ExitedWithCode(1), "run-time error F6502: READ");
}

TEST(ParseModelCard, LimitsAreReplacedWhenNotPositive) {
  TestTable t({2, 2});
  // Zero and a negative value both count as not positive. The defaults are written back into the
  // settings, where the checks find them.
  t.settings.MaxIterations = 0;
  t.settings.Tolerance32 = -1.0f;
  parse(t, " A B");
  EXPECT_EQ(t.settings.MaxIterations, 100);
  EXPECT_EQ(t.settings.Tolerance32, 0.001f);
}

TEST(ParseModelCard, TheCapacityRuleLeavesRoomForTwoMoreColumns) {
  // Capacity 3 accepts one margin; the second raises the storage error.
  for (const auto& [text, error] : {std::pair{" AB", false}, std::pair{" A B", true}}) {
    TestTable t({2, 2, 2});
    // MaxStorage itself is usable, hence the + 1. Nine words at three variables make 3 columns:
    // one margin and two spare ones fit, while two margins would need 4.
    t.state.NextFree = t.state.MaxStorage + 1 - 9;  // 9 words left: capacity 3
    const std::int32_t first = t.state.NextFree;
    encodeControlVector(t.state, StatementState{},
                        frame::StatementLine(std::string("MODEL") + text));
    const std::int32_t errorsBefore = t.report.errorCount;
    EXPECT_EQ(parseModelCard(t.state, (t.state.MaxStorage - first + 1) / 3, t.context()), !error)
        << text;
    EXPECT_EQ(t.report.errorCount != errorsBefore, error) << text;
  }
}

TEST(EncodeControlVector, OptionWordsAndModelPositions) {
  TestTable t({2, 2, 3});
  t.state.PrintCellTables = false;
  t.state.PrintParameters = true;
  t.state.PrintTaus = true;
  t.state.UseStartTable = true;
  t.state.PrintMarginals = true;
  encodeControlVector(t.state, StatementState{true, true, 2, 1},
                      frame::StatementLine("MODEL A*B,c"));
  // Model position p is kept in word 9 + p as the variable's number, or 0 where no variable letter
  // stands.
  const auto& w = t.state.ControlVector;
  EXPECT_EQ(w[2], 1);
  EXPECT_EQ(w[3], 2);
  EXPECT_EQ(w[4], 1);
  EXPECT_EQ(w[6], 1);
  EXPECT_EQ(w[7], 2);
  EXPECT_EQ(w[8], 1);
  EXPECT_EQ(w[10], 1);  // A at position 1
  EXPECT_EQ(w[11], 2);  // B at position 2: the asterisk takes none
  EXPECT_EQ(w[12], 0);  // the comma
  EXPECT_EQ(w[13], 0);  // a lower-case letter
}

// The flags go through the ControlVector and come back unchanged, except
// the taus, which are cleared without the parameters; PRE choices of 0
// leave the preferred variables as they were.
TEST(ParseModelCard, OptionFlagsSurviveTheControlVectorExceptTausWithoutParameters) {
  // The initializers below are positional, so the member order here gives each case its meaning.
  struct Flags {
    bool cellTables, parameters, taus, startTable, marginals;
    bool operator==(const Flags&) const = default;
  };
  struct Case {
    Flags before;
    Flags after;
  };
  // In the last case the taus are requested without the parameters and get cleared, while the
  // start table request beside them stays.
  const Case cases[] = {
      {{true, false, false, false, false}, {true, false, false, false, false}},
      {{false, true, true, true, true}, {false, true, true, true, true}},
      {{true, true, false, false, false}, {true, true, false, false, false}},
      {{true, false, true, false, false}, {true, false, false, false, false}},  // OPTIONS 3 alone
      {{false, false, true, true, false}, {false, false, false, true, false}},
  };
  for (const Case& c : cases) {
    TestTable t({2, 2});
    t.state.PrintCellTables = c.before.cellTables;
    t.state.PrintParameters = c.before.parameters;
    t.state.PrintTaus = c.before.taus;
    t.state.UseStartTable = c.before.startTable;
    t.state.PrintMarginals = c.before.marginals;
    // parse() passes a default StatementState without PRE choices, so these two values must come
    // through unchanged.
    t.state.PreferredRowVariable = 2;
    t.state.PreferredColumnVariable = 1;
    parse(t, " A B");
    const Flags after{t.state.PrintCellTables, t.state.PrintParameters, t.state.PrintTaus,
                      t.state.UseStartTable, t.state.PrintMarginals};
    EXPECT_TRUE(after == c.after) << c.before.cellTables << c.before.parameters << c.before.taus
                                  << c.before.startTable << c.before.marginals;
    EXPECT_EQ(t.state.PreferredRowVariable, 2);
    EXPECT_EQ(t.state.PreferredColumnVariable, 1);
  }
  // PRE choices replace the preferred variables.
  TestTable t({2, 2, 2});
  // The choices 3 and 2 are given only to the encoder, so finding them in the state afterwards
  // shows that they travelled through the control vector.
  encodeControlVector(t.state, StatementState{true, true, 3, 2}, frame::StatementLine("MODEL A"));
  EXPECT_TRUE(
      parseModelCard(t.state, (t.state.MaxStorage - t.state.NextFree + 1) / 3, t.context()));
  EXPECT_EQ(t.state.PreferredRowVariable, 3);
  EXPECT_EQ(t.state.PreferredColumnVariable, 2);
}

// A letter's position is its column less 6, less the asterisks before it. In the third line C
// stands in column 78 after two asterisks, which gives position 70, and B comes to 71.
TEST(EncodeControlVector, PositionsBeyondSeventyAreDropped) {
  struct Case {
    std::string line;
    std::int32_t lastWord;
  };
  const Case cases[] = {
      {"MODEL " + std::string(70, ' ') + "C", 0},     // column 77 is position 71
      {"MODEL *" + std::string(69, ' ') + "C", 3},    // one asterisk: position 70
      {"MODEL **" + std::string(69, ' ') + "CB", 3},  // B would be position 71
  };
  for (const Case& c : cases) {
    TestTable t({2, 2, 3});
    encodeControlVector(t.state, StatementState{}, frame::StatementLine(c.line));
    // Word 79 holds position 70, the last one kept. A letter past it must neither land here nor
    // replace the C.
    EXPECT_EQ(t.state.ControlVector[79], c.lastWord) << c.line;
  }
}

}  // namespace
}  // namespace loglinear
