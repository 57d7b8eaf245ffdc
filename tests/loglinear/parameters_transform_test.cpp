/*
 * Checks the transform that turns fitted cell values into log-linear effects and variances, along
 * with helpers that walk subsets of variables and place them in a model. tableOf packs level
 * counts and contrast matrices into a shape and coding, the transform writes its results into a
 * ParameterWork built with three floats per cell, and the tests read them back by position from 1.
 * Those results are held to an independent sum over the cells, to exact bits and to three-decimal
 * figures. The transform may also change the coding headers, so what the expected values rest on
 * is read after the call.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "loglinear/margin_matrix.h"
#include "loglinear/parameters.h"
#include "loglinear/parameters_subsets.h"

namespace loglinear {
namespace {

// A contrast matrix for one variable, numbered from 1. Row 1 is not stored because slot 1 is the
// plain average over the levels, so a variable of L levels brings L - 1 rows of L weights.
struct Matrix {
  std::int32_t variable = 0;
  std::vector<std::vector<float>> rows;  // contrast rows 2 .. L
};

// Keeps the design values next to the shape and coding that are passed to the transform, so that
// closedForm can read the same weights.
struct Table {
  TableShape shape;
  DesignCoding coding;
  std::vector<float> designData;
};

// Builds the table with variables numbered from 1 while the level list counts from 0. Matrices are
// laid end to end in the order given, row after row.
Table tableOf(const std::vector<std::int32_t>& levels, const std::vector<Matrix>& matrices) {
  Table t;
  t.shape.variableCount = static_cast<std::int32_t>(levels.size());
  t.shape.cellCount = 1;
  for (std::size_t v = 0; v < levels.size(); ++v) {
    t.shape.levels[v + 1] = levels[v];
    t.shape.cellCount *= levels[v];
  }
  for (const Matrix& m : matrices) {
    // The header is the 1-based position of the matrix's first value, which leaves 0 free to mean
    // default coding. With levels 3, 2, 3 and matrices on variables 1 and 3, the first takes 2 * 3
    // = 6 values, so the headers become 1, 0 and 7.
    t.coding.header[m.variable] = static_cast<std::int32_t>(t.designData.size()) + 1;
    for (const auto& row : m.rows) t.designData.insert(t.designData.end(), row.begin(), row.end());
  }
  t.designData.push_back(0.0f);  // the data is never empty
  t.coding.data = t.designData;
  return t;
}

// The closed form: the element of the transformed table at 0-based slots
// `slot` is the product-weighted sum over every cell of ln f, its variance
// the sum of the squared product weights times 1/f.  Default coding weighs
// level i in slot s >= 2 by (i == s - 1) - 1/L, slot 1 by 1/L; a contrast
// matrix by its row s.
struct ClosedForm {
  double effect = 0.0;
  double variance = 0.0;
};

// Works in double precision and straight from the definition, sharing no intermediate sums with
// the transform under test. The headers come in separately so that the caller can pass those left
// after the transform, when a matrix may have been dropped in favour of default coding.
ClosedForm closedForm(const Table& t, const std::vector<std::int32_t>& slot,
                      const std::vector<float>& fitted, const std::vector<std::int32_t>& headers) {
  ClosedForm out;
  const std::int32_t nv = t.shape.variableCount;
  for (std::int32_t c = 0; c < t.shape.cellCount; ++c) {
    double w = 1.0;
    // Cells are numbered with the first variable running fastest, so repeated remainder and
    // division peel off the levels in variable order. In a 3x2 table, cell 4 gives level 1 of the
    // first variable and level 1 of the second, both from 0.
    std::int32_t rest = c;
    for (std::int32_t v = 1; v <= nv; ++v) {
      const std::int32_t l = t.shape.levels[v];
      const std::int32_t level = rest % l;  // from 0
      rest /= l;
      const std::int32_t s = slot[v - 1] + 1;
      if (s == 1) {
        w *= 1.0 / l;
      } else if (headers[v] == 0) {
        // With three levels, slot 2 weighs the levels 2/3, -1/3, -1/3 and slot 3 weighs them -1/3,
        // 2/3, -1/3. The last level gets no slot of its own, since its effect is minus the sum of
        // the others.
        w *= (level == s - 2 ? 1.0 : 0.0) - 1.0 / l;
      } else {
        // The header loses 1 because it counts from 1, and the slot loses 2 because the first
        // stored row belongs to slot 2. Header 7, three levels, slot 3 and level 1 give index 6 +
        // 3 + 1 = 10.
        w *= t.designData[headers[v] - 1 + (s - 2) * l + level];
      }
    }
    out.effect += w * std::log(static_cast<double>(fitted[c]));
    out.variance += w * w / fitted[c];
  }
  return out;
}

// Fitted values are listed with the first variable running fastest. The expected headers show
// which matrices survive: those on variables of one or two levels are replaced by default coding
// and their header falls to 0.
struct TransformCase {
  std::string name;
  std::vector<std::int32_t> levels;
  std::vector<float> fitted;
  std::vector<Matrix> matrices;
  std::vector<std::int32_t> headersAfter;  // by variable, from 1
};

TEST(TransformFittedValues, EveryElementMatchesTheClosedForm) {
  const TransformCase cases[] = {
      {"one variable", {4}, {12, 7, 20, 9}, {}, {0}},
      {"2x2 of the examples", {2, 2}, {10, 20, 30, 40}, {}, {0, 0}},
      {"3x2 of the examples", {3, 2}, {10, 20, 40, 20, 20, 10}, {}, {0, 0}},
      {"odd variable count",
       {3, 3, 2},
       {5, 9, 3, 4, 8, 12, 7, 2, 6, 11, 3, 5, 9, 4, 2, 8, 10, 6},
       {},
       {0, 0, 0}},
      {"contrast matrix, even variable count",
       {4, 3},
       {30, 26, 16, 12, 8, 23, 15, 11, 29, 29, 14, 4},
       {{1, {{1, -1, 0, 0}, {0.5f, 0.5f, -1, 0}, {1, 1, 1, -3}}}},
       {1, 0}},
      {"contrast matrices on two variables",
       {3, 2, 3},
       {4, 6, 9, 3, 5, 8, 7, 2, 6, 9, 4, 3, 5, 7, 8, 2, 6, 4},
       {{1, {{1, 0, -1}, {0.5f, -1, 0.5f}}}, {3, {{0.2f, 0.3f, -0.5f}, {1, -2, 1}}}},
       {1, 0, 7}},
      {"two-level variable given a matrix is default-coded",
       {2, 3},
       {4, 6, 9, 3, 5, 8},
       {{1, {{3, -1}}}},
       {0, 0}},
      {"one-level variable given a matrix is default-coded",
       {3, 1, 2},
       {4, 6, 9, 3, 5, 8},
       {{2, {}}},
       {0, 0, 0}},
  };
  for (const TransformCase& c : cases) {
    SCOPED_TRACE(c.name);
    Table t = tableOf(c.levels, c.matrices);
    const std::int32_t n = t.shape.cellCount;
    // The filler makes an element that the transform never wrote stand out, as -99 can be neither
    // a variance nor a plausible effect here.
    std::vector<float> words(static_cast<std::size_t>(3 * n), -99.0f);
    ParameterWork work(words, n);
    ASSERT_TRUE(transformFittedValues(c.fitted, t.shape, t.coding, work));
    // Copied only after the transform, so the closed form uses the coding that was really applied.
    // Index 0 is unused padding.
    std::vector<std::int32_t> headers(c.levels.size() + 1, 0);
    for (std::size_t v = 1; v <= c.levels.size(); ++v) {
      EXPECT_EQ(t.coding.header[v], c.headersAfter[v - 1]) << "variable " << v;
      headers[v] = t.coding.header[v];
    }
    for (std::int32_t p = 1; p <= n; ++p) {
      std::vector<std::int32_t> slot;
      // A position is split into slots just as a cell number is split into levels. In a 3x2 table
      // position 5 leaves 4, giving slots 1 and 1 from 0: the interaction of the first effect of
      // each variable.
      std::int32_t rest = p - 1;
      for (std::int32_t l : c.levels) {
        slot.push_back(rest % l);
        rest /= l;
      }
      const ClosedForm expected = closedForm(t, slot, c.fitted, headers);
      // The added 1 keeps an absolute allowance for effects close to 0, where a purely relative
      // bound would fail on ordinary float rounding.
      EXPECT_NEAR(work.effect(p), expected.effect, 2e-6 * (1 + std::fabs(expected.effect)))
          << "position " << p;
      EXPECT_NEAR(work.variance(p), expected.variance, 2e-6 * expected.variance + 1e-12)
          << "position " << p;
    }
  }
}

// Every effect and variance to the bit: each stored value rounded to a
// 32-bit real from the extended-precision expression, the average a sum rounded
// after every addition, g formed from the weight of the effects pass.  Expected bits
// from the exact emulation in tools/parameters_transform_bits.py.
TEST(TransformFittedValues, RoundsWhereTheTransformStores) {
  struct Case {
    std::string name;
    std::vector<std::int32_t> levels;
    std::vector<float> fitted;
    std::vector<Matrix> matrices;
    std::vector<float> effects;
    std::vector<float> variances;
  };
  const Case cases[] = {
      {"default coding, three variables",
       {3, 2, 3},
       {10.3f, 20.7f, 4.9f, 31.1f, 8.25f, 15.5f, 7.7f, 12.1f, 9.3f, 22.9f, 5.05f, 18.4f, 6.6f,
        14.2f, 27.3f, 3.35f, 11.9f, 16.1f},
       {},
       {0x1.38bc9cp+1f, -0x1.a87adep-4f, -0x1.79f1b4p-5f, -0x1.83e484p-5f, -0x1.a4c918p-3f,
        0x1.80c678p-2f, 0x1.8c1cp-4f, 0x1.cb1b5p-2f, 0x1.38b77ap-4f, -0x1.674dap-3f, -0x1.fd0bfp-4f,
        0x1.3a5ccp-2f, -0x1.3d0e8p-5f, 0x1.241ad8p-2f, -0x1.355ef6p-2f, -0x1.a362bep-4f,
        -0x1.849f88p-3f, 0x1.afe788p-3f},
       {0x1.7d9e18p-8f, 0x1.a336f8p-7f, 0x1.7642fap-7f, 0x1.7d9e18p-8f, 0x1.a336f8p-7f,
        0x1.7642fap-7f, 0x1.6af344p-7f, 0x1.627f58p-6f, 0x1.5e5a44p-6f, 0x1.6af344p-7f,
        0x1.627f58p-6f, 0x1.5e5a44p-6f, 0x1.79bb32p-7f, 0x1.7e0c3cp-6f, 0x1.985356p-6f,
        0x1.79bb32p-7f, 0x1.7e0c3cp-6f, 0x1.985356p-6f}},
      {"contrast matrix on a four-level variable",
       {4, 3},
       {30.2f, 26.7f, 16.1f, 12.9f, 8.3f, 23.4f, 15.6f, 11.1f, 29.8f, 28.2f, 14.7f, 4.45f},
       {{1, {{1.0f, -1.0f, 0.0f, 0.0f}, {0.5f, 0.5f, -1.0f, 0.0f}, {0.3f, 0.7f, 1.1f, -2.1f}}}},
       {0x1.63e85cp+1f, -0x1.24e75p-2f, 0x1.82fa86p-2f, 0x1.aa3828p+0f, 0x1.d018ap-3f,
        0x1.a309cp-2f, 0x1.842594p-3f, -0x1.50454p-1f, -0x1.65d72p-3f, -0x1.8039e8p-1f,
        -0x1.f675d6p-2f, -0x1.b62028p-1f},
       {0x1.94c33ap-8f, 0x1.139db2p-5f, 0x1.eb69fcp-6f, 0x1.cfeba6p-3f, 0x1.59e032p-7f,
        0x1.d44ebep-5f, 0x1.cf7c8cp-5f, 0x1.7d954p-2f, 0x1.a310f6p-7f, 0x1.68a75p-4f,
        0x1.0a1614p-4f, 0x1.94e522p-2f}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Table t = tableOf(c.levels, c.matrices);
    const std::int32_t n = t.shape.cellCount;
    std::vector<float> words(static_cast<std::size_t>(3 * n));
    ParameterWork work(words, n);
    ASSERT_TRUE(transformFittedValues(c.fitted, t.shape, t.coding, work));
    for (std::int32_t p = 1; p <= n; ++p) {
      // Exact equality is intended: a tolerance would hide a rounding step that was moved, dropped
      // or done in another precision.
      EXPECT_EQ(work.effect(p), c.effects[static_cast<std::size_t>(p - 1)]) << "position " << p;
      EXPECT_EQ(work.variance(p), c.variances[static_cast<std::size_t>(p - 1)]) << "position " << p;
    }
  }
}

// For the 2x2 table, position 2 is (ln 10 - ln 20 + ln 30 - ln 40) / 4 = -0.245. Its variance is
// (1/10 + 1/20 + 1/30 + 1/40) / 16 = 0.01302, whose root is 0.114.
TEST(TransformFittedValues, IssueExamplesToThePrintedDigit) {
  struct Case {
    std::vector<std::int32_t> levels;
    std::vector<float> fitted;
    std::int32_t position;
    double effect;
    double standardError;
  };
  const Case cases[] = {
      {{2, 2}, {10, 20, 30, 40}, 1, 3.097, 0.0},     // grand mean
      {{2, 2}, {10, 20, 30, 40}, 2, -0.245, 0.114},  // A
      {{2, 2}, {10, 20, 30, 40}, 3, -0.448, 0.114},  // B
      {{2, 2}, {10, 20, 30, 40}, 4, -0.101, 0.114},  // AB
      {{3, 2}, {10, 20, 40, 20, 20, 10}, 1, 2.880, 0.0},
      {{3, 2}, {10, 20, 40, 20, 20, 10}, 2, -0.231, 0.151},  // A level 1
      {{3, 2}, {10, 20, 40, 20, 20, 10}, 3, 0.116, 0.137},   // A level 2
      {{3, 2}, {10, 20, 40, 20, 20, 10}, 4, 0.116, 0.102},   // B
      {{3, 2}, {10, 20, 40, 20, 20, 10}, 5, -0.462, 0.151},  // AB level 1
  };
  for (const Case& c : cases) {
    Table t = tableOf(c.levels, {});
    std::vector<float> words(static_cast<std::size_t>(3 * t.shape.cellCount));
    ParameterWork work(words, t.shape.cellCount);
    ASSERT_TRUE(transformFittedValues(c.fitted, t.shape, t.coding, work));
    EXPECT_NEAR(work.effect(c.position), c.effect, 0.0005) << "position " << c.position;
    // A standard error of 0 in the table marks the grand mean, for which only the effect is
    // compared.
    if (c.standardError > 0) {
      EXPECT_NEAR(std::sqrt(work.variance(c.position)), c.standardError, 0.0005);
    }
  }
}

TEST(TransformFittedValues, AZeroFittedValueStopsBeforeTheCodingIsTouched) {
  Table t = tableOf({2, 3}, {{1, {{3, -1}}}});
  std::vector<float> words(18);
  ParameterWork work(words, 6);
  EXPECT_FALSE(
      transformFittedValues(std::vector<float>{4, 6, 9, 0, 5, 8}, t.shape, t.coding, work));
  // A completed transform would have set this header to 0, because the variable has two levels.
  // Finding it still at 1 shows that the failure came before any change to the coding.
  EXPECT_EQ(t.coding.header[1], 1);
}

// In these cases a variable counts when its number of levels is not two or when it has a matrix,
// and two such variables give five columns. Levels 1, 2, 4 therefore give 5, while a lone
// four-level variable gives 3.
TEST(ParameterColumnCount, FiveWhenTwoVariablesCanFormATable) {
  struct Case {
    std::vector<std::int32_t> levels;
    std::vector<Matrix> matrices;
    std::int32_t columns;
  };
  const Case cases[] = {
      {{2, 2, 2}, {}, 3},
      {{3, 2, 2}, {}, 3},
      {{3, 2, 3}, {}, 5},
      {{1, 2, 4}, {}, 5},
      {{2, 2}, {{1, {{1, -1}}}}, 3},
      {{2, 2}, {{1, {{1, -1}}}, {2, {{1, -1}}}}, 5},
      {{4}, {}, 3},
  };
  for (const Case& c : cases) {
    const Table t = tableOf(c.levels, c.matrices);
    EXPECT_EQ(parameterColumnCount(t.shape, t.coding), c.columns);
  }
}

TEST(EffectSubset, VisitsSubsetsOfOneSizeInLexicographicOrder) {
  const auto visit = [](std::int32_t size, const SubsetCandidates& candidates) {
    std::string visited;
    EffectSubset subset;
    // A size larger than the number of candidates has no first subset, which yields the empty
    // string. Otherwise the first subset is already in place, so it must be visited before
    // advancing.
    if (!EffectSubset::first(size, candidates, subset)) return visited;
    do {
      for (std::int32_t v : subset.list()) visited += static_cast<char>('A' + v - 1);
      visited += ' ';
    } while (subset.advance(candidates));
    return visited;
  };
  EXPECT_EQ(visit(2, SubsetCandidates::all(4)), "AB AC AD BC BD CD ");
  EXPECT_EQ(visit(3, SubsetCandidates::all(3)), "ABC ");
  EXPECT_EQ(visit(4, SubsetCandidates::all(3)), "");

  // Levels 3 1 2 1 4: the one-level variables B and D are no candidates.
  TableShape shape;
  shape.variableCount = 5;
  const std::int32_t levels[] = {3, 1, 2, 1, 4};
  for (std::int32_t v = 1; v <= 5; ++v) shape.levels[v] = levels[v - 1];
  const SubsetCandidates several = SubsetCandidates::withSeveralLevels(shape);
  EXPECT_EQ(visit(1, several), "A C E ");
  EXPECT_EQ(visit(2, several), "AC AE CE ");
  EXPECT_EQ(visit(3, several), "ACE ");
  EXPECT_EQ(visit(4, several), "");
}

// The variables must all occur in one and the same fitted margin. A and D each occur in some
// margin, yet AD is rejected because no single margin holds both.
TEST(LiesInModel, AFittedMarginMustHoldEverySubsetVariable) {
  WorkArray work;
  // Margins AC and BCD of four variables, then a redundant margin AB that
  // is not fitted.
  const std::vector<std::vector<std::int32_t>> columns = {{1, 3, 0, 0}, {2, 3, 4, 0}, {1, 2, 0, 0}};
  MarginMatrix matrix(work, 100, 4);
  for (std::size_t j = 0; j < columns.size(); ++j) {
    for (std::size_t r = 0; r < 4; ++r) {
      // Rows and columns of the matrix count from 1, one column per margin, and zeros fill the
      // rows below a margin's last variable.
      matrix.set(static_cast<std::int32_t>(r + 1), static_cast<std::int32_t>(j + 1), columns[j][r]);
    }
  }
  struct Case {
    std::vector<std::int32_t> variables;
    bool inModel;
  };
  const Case cases[] = {
      {{1}, true},     {{4}, true},        {{1, 3}, true},
      {{3, 4}, true},  {{2, 3, 4}, true},  {{1, 2}, false},
      {{1, 4}, false}, {{1, 3, 4}, false}, {{1, 2, 3, 4}, false},
  };
  for (const Case& c : cases) {
    EffectSubset subset;
    subset.size = static_cast<std::int32_t>(c.variables.size());
    for (std::size_t i = 0; i < c.variables.size(); ++i) subset.variables[i] = c.variables[i];
    // The count of 2 limits the search to the first two columns. That is why AB is expected to be
    // outside the model although the third column lists it.
    EXPECT_EQ(liesInModel(subset, matrix, 2), c.inModel) << c.variables.size();
  }
}

}  // namespace
}  // namespace loglinear
