// processDesignCards on hand-built tables: the records written, the
// headers and matrices stored, the end of the design data and the failures.
#include "loglinear/design_cards.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "frame/reading.h"
#include "frame/records.h"
#include "frame/statements.h"
#include "test_table.h"

namespace loglinear {
namespace {

const std::string kRule = " " + std::string(79, '-');

// The cards and rows from memory; a row that cannot be read fails the test.
class MemoryDesignInput final : public DesignInput {
 public:
  // Cards and matrix rows come out of the same list of lines in order, so a test must give as many
  // row lines as the code will read before its next card.
  explicit MemoryDesignInput(std::vector<std::string> lines)
      : source_(std::move(lines)), commands_(source_) {}
  // EXPECT is used because ASSERT needs a function returning void. Running out of lines therefore
  // marks the test as failed, but the call still returns a card and processing goes on.
  frame::StatementLine nextCard() override {
    frame::StatementLine card;
    EXPECT_EQ(commands_.readStatement(card), frame::ReadStatus::Ok) << "no card left";
    return card;
  }
  void readRow(std::span<float> row) override {
    EXPECT_EQ(frame::freeFieldRead(commands_, row), frame::ReadOutcome::Done) << "row not read";
  }
  // Counts the lines taken so far, by cards and rows together. Tests use it to show where reading
  // stopped.
  std::size_t consumed() const { return source_.consumed(); }

 private:
  // Must stay declared before commands_, which is constructed from it and reads through it;
  // members are initialised in declaration order.
  frame::MemorySource source_;
  frame::CommandInput commands_;
};

// A table as TABLE leaves it, the design header at the start-table
// position with every entry 0.
struct DesignRun {
  // The state comes out as after a TABLE statement with no matrix stored yet, so DesignDataEnd is
  // the first word behind the header and the fill below leaves the header alone.
  explicit DesignRun(std::vector<std::int32_t> levels) {
    testing::layOutTable(state, levels);
    // Old words where the matrices go, to show what is and is not overwritten.
    for (std::int32_t i = state.DesignDataEnd; i <= WorkArray::kSize; ++i)
      state.Work.real(i) = 7.0f;
  }

  // Runs one DESIGN statement; returns the records written.
  std::vector<std::string> run(std::vector<std::string> lines) {
    // The input and the records are new for each call, while the state and the error count carry
    // over. A test can thus call run twice to see how a later statement builds on the matrices of
    // an earlier one.
    MemoryDesignInput input(std::move(lines));
    records.records.clear();
    const std::int32_t errorsBefore = report.errorCount;
    succeeded = processDesignCards(state, input, report);
    // The return value must agree with the report: success exactly when this statement added no
    // error, whatever earlier statements on the same DesignRun did.
    EXPECT_EQ(succeeded, report.errorCount == errorsBefore);
    consumed = input.consumed();
    return records.records;
  }

  // The header word of variable v is the position, counted from 1, where its matrix begins in the
  // design data; 0 means default coding. Variables that share a matrix hold the same position.
  std::int32_t header(std::int32_t v) const { return state.designHeader(v); }
  // Design data position p.
  float data(std::int32_t p) const { return state.Work.real(state.designDataStart() + p - 1); }
  // A matrix lies row after row without gaps, levels - 1 rows of levels values. For 4 levels that
  // is 12 words, and the second row starts at p + 4.
  std::vector<float> data(std::int32_t p, std::int32_t count) const {
    std::vector<float> values;
    for (std::int32_t i = 0; i < count; ++i) values.push_back(data(p + i));
    return values;
  }
  std::int32_t dataStart() const { return state.designDataStart(); }

  LogLinearState state;
  frame::MemoryRecords records;
  // Must follow records, which it writes to, for the same reason of initialisation order.
  frame::Report report{records};
  std::size_t consumed = 0;
  bool succeeded = false;
};

// These four records come before anything a card writes, so in the tests below records[4] is the
// first record of the first card's output.
std::vector<std::string> opening() {
  return {"", kRule, "", " PROCESSING OF INPUT DESIGN MATRICES"};
}
std::vector<std::string> closing() {
  return {"", " END OF DESIGN INPUT PROCESSING", "", kRule, ""};
}
// The full output of a rejected card. The closing records do not follow it, since the statement is
// abandoned.
std::vector<std::string> invalid() {
  return {" ++ERROR", " DESIGN INPUT INCORRECTLY.", "", " ++ERROR"};
}

std::vector<std::string> join(std::initializer_list<std::vector<std::string>> parts) {
  std::vector<std::string> all;
  for (const auto& part : parts) all.insert(all.end(), part.begin(), part.end());
  return all;
}

// A failed ASSERT leaves this helper, not the test that called it; it keeps the loop from indexing
// past the shorter vector. The tolerance is for values such as 1/6 that a float cannot hold
// exactly.
void expectValues(const std::vector<float>& got, const std::vector<float>& want) {
  ASSERT_EQ(got.size(), want.size());
  for (std::size_t i = 0; i < got.size(); ++i) EXPECT_NEAR(got[i], want[i], 1e-6) << "value " << i;
}

// In "SET    T A" the S stands in column 1 and the T in column 8. D, E and a blank column 1 decide
// alone; S, P and N also need a known letter in column 8. A card without a kind is not an error
// here: processDesignCards takes it as a continuation.
TEST(DesignCards, KindSelectedByColumnsOneAndEight) {
  struct Case {
    std::string card;
    std::optional<DesignCardKind> kind;
  };
  const Case cases[] = {
      {"", DesignCardKind::EndOfDesign},
      {"       T A", DesignCardKind::EndOfDesign},  // blank column 1
      {"END", DesignCardKind::EndOfDesign},
      {"SET    T A", DesignCardKind::UserTMatrix},
      {"SET    X A", DesignCardKind::UserXMatrix},
      {"SAME   M AB", DesignCardKind::SameMatrix},
      {"S        A", std::nullopt},  // S with a blank column 8
      {"DEFAULT  A", DesignCardKind::ReturnToDefault},
      {"D      Q A", DesignCardKind::ReturnToDefault},
      {"POLY   O A", DesignCardKind::OrthogonalPolynomialsFirstHighest},
      {"POLY   I A", DesignCardKind::OrthogonalPolynomialsFirstLowest},
      {"P      X A", std::nullopt},
      {"NORMED O A", DesignCardKind::NormedOrthogonalPolynomialsFirstHighest},
      {"NORMED I A", DesignCardKind::NormedOrthogonalPolynomialsFirstLowest},
      {"N      T A", std::nullopt},
      {"s      t A", std::nullopt},  // letters are compared in upper case only
      {"X      T A", std::nullopt},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(selectedKind(frame::StatementLine(c.card)), c.kind) << "'" << c.card << "'";
  }
}

// The header starts at twice the cell count plus the variable count plus 1, here 2 x 24 + 3 + 1 =
// 52, and has a word per variable. With no matrix stored the data end is the first word after it,
// 55.
TEST(DesignCards, EmptyStatementSetsNextFreeToTheDataEnd) {
  DesignRun run({2, 3, 4});
  EXPECT_EQ(run.run({""}), join({opening(), closing()}));
  EXPECT_EQ(run.state.DesignDataEnd, 52 + 3);
  EXPECT_EQ(run.state.NextFree, 55);
  EXPECT_EQ(run.state.ControlVector[0], 50);
  EXPECT_EQ(run.report.errorCount, 0);
}

// One set of three rows serves both letters: the matrix is stored once, both headers point to it
// and the data grows by 12 words, not 24. DesignDataEnd is one past the last word used, hence
// StorageUsed is one less.
TEST(DesignCards, TMatrixSharedByTwoFourLevelVariables) {
  DesignRun run({4, 4});
  const auto records = run.run({"SET    T AB", "1 -1 0 0", "1 1 -2 0", "1 1 1 -3", "E"});
  EXPECT_EQ(records,
            join({opening(),
                  {"", " INPUT T MATRIX", "      1.00000    -1.00000      .00000      .00000",
                   "      1.00000     1.00000    -2.00000      .00000",
                   "      1.00000     1.00000     1.00000    -3.00000"},
                  closing()}));
  EXPECT_EQ(run.header(1), 1);
  EXPECT_EQ(run.header(2), 1);
  expectValues(run.data(1, 12), {1, -1, 0, 0, 1, 1, -2, 0, 1, 1, 1, -3});
  EXPECT_EQ(run.state.DesignDataEnd, run.dataStart() + 12);
  EXPECT_EQ(run.state.NextFree, run.state.DesignDataEnd);
  EXPECT_EQ(run.state.StorageUsed, run.state.DesignDataEnd - 1);
}

// A record holds six values, so a row of eight goes on in a second record and the next row starts
// a new one. The 7 rows give 14 records, after a blank one and the title, and 7 x 8 = 56 words.
TEST(DesignCards, RowsOfEightLevelsTakeTwoRecordsEach) {
  DesignRun run({8});
  std::vector<std::string> lines{"SET    T A"};
  for (int r = 0; r < 7; ++r) lines.push_back("1 2 3 4 5 6 7 8");
  lines.push_back("");
  const auto records = run.run(lines);
  ASSERT_EQ(records.size(), opening().size() + 2 + 14 + closing().size());
  EXPECT_EQ(records[6],
            "      1.00000     2.00000     3.00000     4.00000     5.00000     6.00000");
  EXPECT_EQ(records[7], "      7.00000     8.00000");
  EXPECT_EQ(run.state.DesignDataEnd, run.dataStart() + 56);
}

// Each X row is divided by its own sum of squares. For 1 0 -1 the sum is 2, giving .5 0 -.5; for 1
// -2 1 it is 6, giving 1/6 -2/6 1/6. The result is what ends up stored, not the X row.
TEST(DesignCards, XMatrixConvertedRowByRow) {
  DesignRun run({3});
  const auto records = run.run({"SET    X A", "1 0 -1", "1 -2 1", ""});
  EXPECT_EQ(records, join({opening(),
                           {"", " INPUT X MATRIX", "      1.00000      .00000    -1.00000",
                            "      1.00000    -2.00000     1.00000", "", " RESULTING T MATRIX",
                            "       .50000      .00000     -.50000",
                            "       .16667     -.33333      .16667"},
                           closing()}));
  expectValues(run.data(1, 6), {0.5f, 0.0f, -0.5f, 1 / 6.0f, -2 / 6.0f, 1 / 6.0f});
}

TEST(DesignCards, RowsReadFreeFieldOverLinesAndTheRestOfALineSkipped) {
  DesignRun run({3});
  // The first row runs over two lines; the extra value after the second
  // row's three is skipped with the rest of its line.
  run.run({"SET    T A", "1", "0 -1", "2 -1 -1 99", ""});
  expectValues(run.data(1, 6), {1, 0, -1, 2, -1, -1});
  // One card, two lines for the first row, one for the second and the blank end card. Had the 99
  // been kept for later, it would have been met where the end card is expected.
  EXPECT_EQ(run.consumed, 5u);
}

// A two-level variable has a single row, and that row has to be read although it is dropped.
// Otherwise "1 -1" would be taken as the next card, and everything after it would be out of step.
TEST(DesignCards, TwoLevelVariableIgnoredWithItsRowRead) {
  DesignRun run({2, 3});
  const auto records = run.run({"SET    T A", "1 -1", "SET    T B", "1 0 -1", "1 -2 1", ""});
  EXPECT_EQ(records, join({opening(),
                           {"", " REQUEST IGNORED FOR TWO LEVEL VARIABLES", "", " INPUT T MATRIX",
                            "      1.00000      .00000    -1.00000",
                            "      1.00000    -2.00000     1.00000"},
                           closing()}));
  EXPECT_EQ(run.header(1), 0);
  EXPECT_EQ(run.header(2), 1);  // the dropped row's place is taken again
  expectValues(run.data(1, 6), {1, 0, -1, 1, -2, 1});
}

// A row of zeros has a sum of squares of 0 and is an error when converted, as the invalid input
// cases show. Here it passes because the request is dropped before any conversion.
TEST(DesignCards, TwoLevelXCardReadsItsRowAndConvertsNothing) {
  DesignRun run({2});
  const auto records = run.run({"SET    X A", "0 0", ""});
  EXPECT_EQ(records,
            join({opening(), {"", " REQUEST IGNORED FOR TWO LEVEL VARIABLES"}, closing()}));
  EXPECT_EQ(run.header(1), 0);
  EXPECT_EQ(run.state.DesignDataEnd, run.dataStart());
}

// The error block comes straight after the opening records, without even the title or the good
// first row of an X matrix, so nothing is written until the whole matrix is accepted. Several
// cases have no end card: asking for another card after the error would fail the test. In single
// precision 1E-30 squared becomes 0 and 3E19 squared, 9E38, is beyond the largest value, so
// neither row has a usable sum of squares.
TEST(DesignCards, InvalidInputEndsTheStatementAtOnce) {
  struct Case {
    const char* what;
    std::vector<std::string> lines;
  };
  // Levels A 3, B 4, C 3; a two-variable table would have no D.
  const Case cases[] = {
      {"unequal levels on a T card", {"SET    T AB", "1 0 -1"}},
      {"unequal levels on an X card", {"SET    X CB", "1 0 -1"}},
      {"no letters on a request", {"SET    T 123"}},
      {"no letters on a default card", {"D"}},
      {"a letter beyond the variables", {"SET    T AD", "1 0 -1"}},
      {"a letter beyond the variables on a D card", {"D       D"}},
      {"a letter beyond the variables on a P card", {"POLY   O Z"}},
      {"same matrix with one variable", {"SAME   M A"}},
      {"same matrix with unequal levels", {"SAME   M AB"}},
      {"an X row of zeros", {"SET    X A", "1 0 -1", "0 0 0", ""}},
      {"an X row whose squares underflow", {"SET    X A", "1E-30 0 0", "1 -2 1", ""}},
      {"an X row whose squares overflow", {"SET    X A", "1 0 -1", "3E19 3E19 0", ""}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    DesignRun run({3, 4, 3});
    // Taken before the statement, because a failing statement must leave NextFree where it was;
    // the empty statement shows that a normal end sets it to the data end.
    const std::int32_t nextFree = run.state.NextFree;
    EXPECT_EQ(run.run(c.lines), join({opening(), invalid()}));
    EXPECT_EQ(run.report.errorCount, 1);
    EXPECT_EQ(run.header(1), 0);
    EXPECT_EQ(run.header(2), 0);
    EXPECT_EQ(run.header(3), 0);
    EXPECT_EQ(run.state.NextFree, nextFree);
  }
}

TEST(DesignCards, AtMostSeventyOneLettersAreTaken) {
  DesignRun run({3});
  // Columns 9 to 80 all hold A: 72 letters, of which 71 are listed.
  const auto records = run.run({"DEFAULT " + std::string(72, 'A'), ""});
  // The six records are a blank one, the title and four of letters. The 71 letters, 20 to a
  // record, split into 20, 20, 20 and 11, and 11 letters of three columns make the 33 characters
  // checked last.
  ASSERT_EQ(records.size(), opening().size() + 6 + closing().size());
  std::string twenty;
  for (int i = 0; i < 20; ++i) twenty += "  A";
  EXPECT_EQ(records[6], twenty);
  EXPECT_EQ(records[9], twenty.substr(0, 33));
}

// The kind before is remembered from card to card, so the S card reads two rows for B just as the
// T card did for A. A's matrix has 2 x 3 = 6 words, which puts B's at 7.
TEST(DesignCards, ContinuationOfTheKindBefore) {
  DesignRun run({3, 3});
  // A card selecting no kind after a T card is another T card.
  run.run({"SET    T A", "1 0 -1", "1 -2 1", "S        B", "2 0 -2", "1 1 -2", ""});
  EXPECT_EQ(run.header(1), 1);
  EXPECT_EQ(run.header(2), 7);
  expectValues(run.data(7, 6), {2, 0, -2, 1, 1, -2});
  // As the first card of a statement it ends the statement.
  DesignRun first({3});
  EXPECT_EQ(first.run({"S        A"}), join({opening(), closing()}));
  EXPECT_EQ(first.header(1), 0);
}

// A new matrix goes after the last one that a header still points to. Once A and B are both back
// on default coding nothing is in use, so C starts at 1 over their old words and the data end
// comes from C's 12 words alone.
TEST(DesignCards, ReturnToDefaultAndTheNextMatrixTakesItsPlace) {
  DesignRun run({3, 3, 4});
  run.run({"SET    T A", "1 0 -1", "1 -2 1", "SET    T B", "1 1 -2", "1 -1 0", ""});
  ASSERT_EQ(run.header(2), 7);
  const auto records =
      run.run({"DEFAULT  BA", "SET    T C", "1 -1 0 0", "1 1 -2 0", "1 1 1 -3", ""});
  EXPECT_EQ(records, join({opening(),
                           {"", " VARIABLES RETURNED TO DEFAULT", "  B  A", "", " INPUT T MATRIX",
                            "      1.00000    -1.00000      .00000      .00000",
                            "      1.00000     1.00000    -2.00000      .00000",
                            "      1.00000     1.00000     1.00000    -3.00000"},
                           closing()}));
  EXPECT_EQ(run.header(1), 0);
  EXPECT_EQ(run.header(2), 0);
  EXPECT_EQ(run.header(3), 1);
  EXPECT_EQ(run.state.DesignDataEnd, run.dataStart() + 12);
}

// The headers left by the first statement are what tells the second one that positions 1 to 6 are
// taken.
TEST(DesignCards, SecondStatementContinuesAfterTheLastMatrix) {
  DesignRun run({3, 3});
  run.run({"SET    T A", "1 0 -1", "1 -2 1", ""});
  run.run({"SET    T B", "2 0 -2", "1 1 -2", ""});
  EXPECT_EQ(run.header(1), 1);
  EXPECT_EQ(run.header(2), 7);
  expectValues(run.data(1, 12), {1, 0, -1, 1, -2, 1, 2, 0, -2, 1, 1, -2});
  EXPECT_EQ(run.state.NextFree, run.dataStart() + 12);
}

TEST(DesignCards, ShortRowLeavesZerosNotOldWords) {
  DesignRun run({4});
  run.run({"SET    T A", "1 -1 /", "1 1 -2 0", "1,,1", ""});
  expectValues(run.data(1, 12), {1, -1, 0, 0, 1, 1, -2, 0, 1, 0, 0, 0});
}

// The first letter names the source and the others receive a copy of its header word. No matrix is
// copied, so after three such cards the data still ends behind the single 2 x 3 matrix. D is
// written twice because a card with one variable is rejected.
TEST(DesignCards, SameMatrixSharesTheFirstVariablesHeader) {
  DesignRun run({3, 3, 3, 4});
  run.run({"SET    T A", "1 0 -1", "1 -2 1", ""});
  const auto records = run.run({"SAME   M ABC", ""});
  EXPECT_EQ(records,
            join({opening(), {"", " VARIABLES GIVEN SAME MATRIX AS VAR  A", "  B  C"}, closing()}));
  EXPECT_EQ(run.header(2), 1);
  EXPECT_EQ(run.header(3), 1);
  // A variable on default coding passes it on as well.
  run.run({"SAME   M DD", ""});
  EXPECT_EQ(run.header(4), 0);
  run.run({"SAME   M CA", ""});
  EXPECT_EQ(run.header(1), 1);
  EXPECT_EQ(run.state.DesignDataEnd, run.dataStart() + 6);
}

// With one level there are 1 - 1 = 0 rows, so the SET card must read none; taking a line for it
// would swallow the POLY card. On that card A, B and C have different level counts and form three
// groups, with A's showing a title but no values.
TEST(DesignCards, OneLevelVariableGetsAnEmptyMatrixThatHoldsNoPlace) {
  DesignRun run({1, 3, 4});
  const auto records = run.run({"SET    X A", "POLY   O ABC", ""});
  EXPECT_EQ(std::vector<std::string>(records.begin() + 4, records.begin() + 10),
            (std::vector<std::string>{"", " RESULTING T MATRIX", "",
                                      " ORTHOGONAL POLYNOMIALS GENERATED FOR VAR A", "",
                                      " RESULTING T MATRIX"}));
  // A's empty matrix at 1; B's matrix from 1, C's after it, not on top of it.
  EXPECT_EQ(run.header(1), 1);
  EXPECT_EQ(run.header(2), 1);
  EXPECT_EQ(run.header(3), 7);
  expectValues(run.data(1, 6), {0.5f, 0.0f, -0.5f, 1 / 6.0f, -2 / 6.0f, 1 / 6.0f});
  expectValues(run.data(7, 4), {0.15f, 0.05f, -0.05f, -0.15f});
  EXPECT_EQ(run.state.DesignDataEnd, run.dataStart() + 18);
}

// The plain coefficients are converted like an X matrix, by the sums of squares 2 and 6. The
// normed ones are divided by the square roots of these, so 1/sqrt(2) = .70711 and 2/sqrt(6) =
// .81650. Their sums of squares are 1 and no second matrix is written.
TEST(DesignCards, PolynomialsForThreeLevels) {
  DesignRun run({3});
  const auto records = run.run({"POLY   O A", ""});
  EXPECT_EQ(records,
            join({opening(),
                  {"", " ORTHOGONAL POLYNOMIALS GENERATED FOR VAR A",
                   "      1.00000      .00000    -1.00000", "      1.00000    -2.00000     1.00000",
                   "", " RESULTING T MATRIX", "       .50000      .00000     -.50000",
                   "       .16667     -.33333      .16667"},
                  closing()}));
  DesignRun normed({3});
  EXPECT_EQ(
      normed.run({"NORMED O A", ""}),
      join({opening(),
            {"", " NORMED ORTHOGONAL POLONOMIALS GENERATED FOR VAR A",
             "       .70711      .00000     -.70711", "       .40825     -.81650      .40825"},
            closing()}));
}

// Variables with equal level counts form a group and share one generated matrix. The second title
// reads D B, not B D, which agrees with members being swapped forward in the list: A B C D E
// becomes A C B D E for C, then A C E D B for E.
TEST(DesignCards, PolynomialGroupsInTheOrderOfTheirFirstMember) {
  DesignRun run({3, 4, 3, 4, 3});
  const auto records = run.run({"POLY   I ABCDE", ""});
  std::vector<std::string> titles;
  for (const std::string& r : records) {
    if (r.find("GENERATED") != std::string::npos) titles.push_back(r);
  }
  EXPECT_EQ(titles, (std::vector<std::string>{" ORTHOGONAL POLYNOMIALS GENERATED FOR VAR A C E",
                                              " ORTHOGONAL POLYNOMIALS GENERATED FOR VAR D B"}));
  EXPECT_EQ(run.header(1), 1);
  EXPECT_EQ(run.header(3), 1);
  EXPECT_EQ(run.header(5), 1);
  EXPECT_EQ(run.header(4), 7);
  EXPECT_EQ(run.header(2), 7);
  // First level lowest: (-3, -1, 1, 3) / 20.
  expectValues(run.data(7, 4), {-0.15f, -0.05f, 0.05f, 0.15f});
  EXPECT_EQ(run.state.ControlVector[0], 50);
}

// The title record has room for five letters, or four after the longer normed title; the rest
// follow in a record of their own, three columns a letter. A list that exactly fills the title
// record still starts the next one, which stays empty, whereas a shorter list does not.
TEST(DesignCards, PolynomialTitleLetterRecords) {
  struct Case {
    const char* card;
    std::vector<std::string> title;
  };
  // Seven three-level variables.
  const Case cases[] = {
      {"POLY   O ABCDEFG", {"", " ORTHOGONAL POLYNOMIALS GENERATED FOR VAR A B C D E", "  F  G"}},
      {"POLY   O ABCDE", {"", " ORTHOGONAL POLYNOMIALS GENERATED FOR VAR A B C D E", ""}},
      {"NORMED O ABCD", {"", " NORMED ORTHOGONAL POLONOMIALS GENERATED FOR VAR A B C D", ""}},
      {"NORMED O ABCDEF",
       {"", " NORMED ORTHOGONAL POLONOMIALS GENERATED FOR VAR A B C D", "  E  F"}},
  };
  for (const Case& c : cases) {
    DesignRun run({3, 3, 3, 3, 3, 3, 3});
    const auto records = run.run({c.card, ""});
    EXPECT_EQ(std::vector<std::string>(records.begin() + 4, records.begin() + 4 + c.title.size()),
              c.title)
        << c.card;
  }
}

// The card asks for plain polynomials, but with 11 levels the normed title and values are
// expected. The 10 rows take two records apiece, 20 in all, after the blank one and the title.
TEST(DesignCards, PolynomialsBeyondTenLevelsAreNormed) {
  DesignRun run({11});
  const auto records = run.run({"POLY   I A", ""});
  EXPECT_EQ(records[5], " NORMED ORTHOGONAL POLONOMIALS GENERATED FOR VAR A");
  // The linear row (-5, ..., 5) / sqrt(110), each of 11 values in two records.
  EXPECT_NEAR(run.data(1), -5 / std::sqrt(110.0), 1e-6);
  EXPECT_NEAR(run.data(11), 5 / std::sqrt(110.0), 1e-6);
  EXPECT_EQ(records.size(), opening().size() + 2 + 20 + closing().size());
}

// A and B make one group, so a single message covers both. No rows follow a polynomial card, so
// nothing has to be read past, and C's matrix is generated as if it stood alone.
TEST(DesignCards, TwoLevelPolynomialGroupsAreIgnored) {
  DesignRun run({2, 2, 3});
  const auto records = run.run({"POLY   O ABC", ""});
  EXPECT_EQ(records[5], " REQUEST IGNORED FOR TWO LEVEL VARIABLES");
  EXPECT_EQ(records[7], " ORTHOGONAL POLYNOMIALS GENERATED FOR VAR C");
  EXPECT_EQ(run.header(1), 0);
  EXPECT_EQ(run.header(2), 0);
  EXPECT_EQ(run.header(3), 1);
}

TEST(DesignCards, StorageFailureStoresNothing) {
  // TABLE 40 40: the header at 3203, the data from 3205; a matrix of 40
  // levels has 1560 words, so one at position h ends at h + 4763.
  DesignRun run({40, 40});
  const auto records = run.run({"NORMED O A", "NORMED O B", "D       A", "NORMED O A", "NORMED O B",
                                "NORMED O A", "NORMED O B", ""});
  // A at 1, B at 1561, A again at 3121, B at 4681 (ends at 9444); A at 6241
  // would end at 11004.
  EXPECT_EQ(run.report.errorCount, 1);
  // The refused request leaves A on its previous matrix. The 1560 words freed at position 1 by the
  // D card were not used again because B's matrix lay behind them, which is how the data grew to
  // this point.
  EXPECT_EQ(run.header(1), 3121);
  EXPECT_EQ(run.header(2), 4681);
  const std::vector<std::string> tail(records.end() - 5, records.end());
  EXPECT_EQ(tail, (std::vector<std::string>{
                      " ++ERROR", "   OUT OF STORAGE SPACE.",
                      "   AT LEAST       11004 SPACE REQUIRED TO ESTIMATE PROBLEM.",
                      "   MAXIMUM STORAGE SPACE ALLOWED IS       10000 .", " ++ERROR"}));
  EXPECT_EQ(run.consumed, 6u);  // the card after the failing one is not read
  // The 7.0 from the constructor is still there, so the space is checked before a word of the new
  // matrix is written.
  EXPECT_EQ(run.data(6241), 7.0f);
}

TEST(DesignCards, MatrixEndingOnTheLastElementFits) {
  struct Case {
    std::vector<std::int32_t> levels;
    std::int32_t storageUsed;  // the high-water mark after the statement
    bool fits;
  };
  // A matrix of 12 levels (132 words) at position 1 ends at element
  // DesignHeaderStart + V + 131: with TABLE 12 411 (N 4932) that is
  // 9867 + 2 + 131 = 10000; a third, one-level variable moves it to 10002.
  const Case cases[] = {
      {{12, 411}, 10000, true},
      {{12, 411, 1}, 10002, false},
  };
  std::vector<std::string> lines{"SET    T A"};
  // A matrix of 12 levels needs 11 rows of 12 values, the 132 words counted above.
  for (int r = 0; r < 11; ++r) lines.push_back("1 -1 0 0 0 0 0 0 0 0 0 0");
  lines.push_back("");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.levels.size());
    DesignRun run(c.levels);
    run.run(lines);
    EXPECT_EQ(run.report.errorCount, c.fits ? 0 : 1);
    // The mark also rises for a request that is refused: it shows the 10002 words asked for,
    // although no matrix was stored.
    EXPECT_EQ(run.state.StorageUsed, c.storageUsed);
    EXPECT_EQ(run.header(1), c.fits ? 1 : 0);
    if (c.fits) {
      // After an exact fit NextFree lies one past the array, so it must not be used as an index
      // without a check.
      EXPECT_EQ(run.state.NextFree, WorkArray::kSize + 1);
    }
  }
}

}  // namespace
}  // namespace loglinear
