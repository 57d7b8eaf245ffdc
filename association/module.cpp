/*
 * Turns the program's statements into the AssociationState that an analysis runs on, and refuses
 * those that come too early or hold impossible values. The dimensions from TABLE must be known
 * before DATA or WEIGHTS can be read, the margin weights need DATA, and RESTRICT needs a model
 * with at least one dimension. RESTRICT also decides how many values the margin-weight statements
 * take from the input, so it must come before them to count there. EXECUTE checks the settings in
 * combination and passes the state to runAssociationAnalysis.
 */
#include "association/module.h"

#include <algorithm>
#include <span>
#include <vector>

#include "frame/data_values.h"

namespace association {

void AssociationModule::resetOptions() { state_.AssociationOptions.fill(0); }

// A digit outside 1 to 9 is ignored without a message. An option that is set stays set until
// resetOptions clears them all.
void AssociationModule::setOption(int digit) {
  if (digit >= 1 && digit <= 9) state_.AssociationOptions[digit] = 1;
}

frame::Flow AssociationModule::table(const frame::StatementLine& line, frame::Frame& frame) {
  const std::vector<std::int32_t> numbers = frame::scanBlankDelimitedTokens(line, 6);
  TableDims& d = state_.Dims;
  state_.TableSeen = true;
  std::int32_t* counts[] = {&d.RowCount, &d.ColumnCount, &d.GroupCount};
  // The numbers are taken as rows, columns and groups in that order. A short list leaves the
  // remaining counts as they were, and numbers after the third are ignored.
  for (std::size_t n = 0; n < numbers.size() && n < 3; ++n) *counts[n] = numbers[n];
  // These counts bound the loops over arrays of fixed size, so a larger value would index past
  // their ends.
  if (d.RowCount > kMaxRows || d.ColumnCount > kMaxColumns || d.GroupCount > kMaxGroups) {
    return frame.fatal({"  MAXIMUM NUMBER OF ROWS OR COLUMNS CANNOT EXCEED 20.",
                        "  MAXIMUM NUMBER OF LAYERS OR GROUPS CANNOT EXCEED 10."});
  }
  // Zero is accepted here; loops over a zero count simply do not run.
  if (d.RowCount < 0 || d.ColumnCount < 0 || d.GroupCount < 0) {
    return frame.fatal({"  NUMBER OF ROWS, COLUMNS OR GROUPS CANNOT BE NEGATIVE."});
  }
  return frame::Flow::Continue;
}

bool AssociationModule::readTable(Array3<kMaxRows, kMaxColumns, kMaxGroups>& table,
                                  const frame::StatementLine& line, int firstNameColumn,
                                  bool usesFormat, frame::Frame& frame) {
  const TableDims& d = state_.Dims;
  // Hands out references to the cells in input order, so the reader needs no knowledge of the
  // storage order. For 2 rows and 3 columns the second value goes to (1, 2, 1) and the fourth to
  // (2, 1, 1).
  auto readOrder = [&](auto visit) {
    for (int k = 1; k <= d.GroupCount; ++k) {
      for (int i = 1; i <= d.RowCount; ++i) {
        for (int j = 1; j <= d.ColumnCount; ++j) visit(table(i, j, k));
      }
    }
  };
  return frame::readDataValuesInOrder(frame, line, firstNameColumn, readOrder_, readOrder,
                                      usesFormat);
}

frame::Flow AssociationModule::data(const frame::StatementLine& line, frame::Frame& frame) {
  if (!state_.TableSeen) {
    return frame.fatal({"  DATA STATEMENT ENCOUNTERED BEFORE TABLE STATEMENT."});
  }
  state_.DataSeen = true;
  // 5 is the first column after the word DATA, as 8 is after WEIGHTS. A failed read closes the
  // run.
  if (!readTable(state_.ObservedCounts, line, 5, true, frame)) return frame::Flow::Close;
  return frame::Flow::Continue;
}

frame::Flow AssociationModule::weights(const frame::StatementLine& line, frame::Frame& frame) {
  if (!state_.TableSeen) {
    return frame.fatal({"  WEIGHTS SPECIFIED BEFORE TABLE DIMENSIONS."});
  }
  if (!readTable(state_.CellWeights, line, 8, false, frame)) return frame::Flow::Close;
  return frame::Flow::Continue;
}

void AssociationModule::readMarginWeights(int n,
                                          std::array<std::int32_t, kMaxGroups + 1>& unitWeightFlags,
                                          bool scoresRestricted,
                                          Array3<kMaxRows, kMaxGroups>& weights,
                                          frame::Frame& frame) {
  const int groups = state_.Dims.GroupCount;
  if (scoresRestricted) {
    // With restricted scores the flag of group 1 speaks for every group; the other flags are not
    // looked at.
    if (unitWeightFlags[1] == 1) {
      for (int k = 1; k <= groups; ++k) {
        for (int i = 1; i <= n; ++i) weights(i, k) = 1.0;
      }
      return;
    }
    // The span covers n values next to each other in memory, which relies on the first index of
    // the table varying fastest.
    frame::readFollowOnValues(frame, std::span<double>(&weights(1, 1), n));
    // Restricted scores are shared between groups, so the values read for group 1 are copied to
    // the others to scale them all alike.
    for (int k = 2; k <= groups; ++k) {
      for (int i = 1; i <= n; ++i) weights(i, k) = weights(i, 1);
    }
    return;
  }
  for (int k = 1; k <= groups; ++k) {
    // Only groups without the flag take values from the input: flags 1, 0, 1 mean that one set of
    // n values follows, for group 2.
    if (unitWeightFlags[k] == 1) {
      for (int i = 1; i <= n; ++i) weights(i, k) = 1.0;
    } else {
      frame::readFollowOnValues(frame, std::span<double>(&weights(1, k), n));
    }
  }
}

frame::Flow AssociationModule::marginWeights(bool rows, frame::Frame& frame) {
  if (!state_.DataSeen) {
    return frame.fatal({rows ? "  RWTS SPECIFIED BEFORE DATA." : "  CWTS SPECIFIED BEFORE DATA."});
  }
  auto& flags = rows ? state_.RowUnitWeightFlags : state_.ColUnitWeightFlags;
  const bool restricted = rows ? state_.RowScoresRestricted : state_.ColScoresRestricted;
  // The count must match what the input holds, or the weights that follow would be read as flags.
  // Three groups give three flags, or just one when the scores are restricted.
  const int flagCount = restricted ? 1 : state_.Dims.GroupCount;
  frame::readFollowOnValues(frame, std::span<std::int32_t>(&flags[1], flagCount));
  readMarginWeights(rows ? state_.Dims.RowCount : state_.Dims.ColumnCount, flags, restricted,
                    rows ? state_.RowWeights : state_.ColWeights, frame);
  return frame::Flow::Continue;
}

frame::Flow AssociationModule::model(const frame::StatementLine& line, frame::Frame& frame) {
  state_.ModelSeen = true;
  state_.Dims.DimensionCount = frame::readIntegerField(line.columns(6, 80));
  const std::int32_t dimensions = state_.Dims.DimensionCount;
  // 0 is valid and asks for the independence model, which has no scores and no PHI.
  if (dimensions < 0 || dimensions > kMaxDimensions) {
    return frame.fatal(
        {"  AN INVALID MODEL WAS DETECTED.",
         {"  NUMBER OF DIMENSIONS REQUESTED (=", dimensions, ") IS OUT OF VALID RANGE (0-10)."}});
  }
  return frame::Flow::Continue;
}

frame::Flow AssociationModule::restrict(frame::Frame& frame) {
  if (!state_.ModelSeen || state_.Dims.DimensionCount < 1) {
    return frame.fatal(
        {" RESTRICT COMMAND FOUND BEFORE MODEL STATEMENT", " OR INDEPENDENCE MODEL REQUESTED."});
  }
  RestrictionFlags& r = state_.Restrictions;
  state_.RowScoresRestricted = false;
  state_.ColScoresRestricted = false;
  for (int m = 1; m <= state_.Dims.DimensionCount; ++m) {
    std::array<std::int32_t, 3> flags;
    // Each dimension takes its own three flags in the order PHI, MU, NU; 1 0 1 pools PHI and NU
    // over the groups and leaves MU free.
    frame::readFollowOnValuesInOrder(frame, flags, [&](auto visit) {
      visit(r.PHI[m]);
      visit(r.MU[m]);
      visit(r.NU[m]);
    });
    // One restricted dimension is enough, because the margin weights have no dimension index and
    // serve all dimensions of a group together.
    if (r.MU[m] == 1) state_.RowScoresRestricted = true;
    if (r.NU[m] == 1) state_.ColScoresRestricted = true;
  }
  return frame::Flow::Continue;
}

frame::Flow AssociationModule::execute(frame::Frame& frame) {
  if (!state_.ModelSeen) {
    return frame.fatal({"  EXECUTE STATEMENT ENCOUNTERED BEFORE MODEL STATEMENT."});
  }
  const TableDims& d = state_.Dims;
  // A dimension beyond min(rows, columns) - 1 has no singular value to start
  // from and no determined fit.
  const std::int32_t limit = std::min(d.RowCount, d.ColumnCount) - 1;
  // A table of 4 rows and 3 columns allows 2 dimensions. The independence model is exempt, so a
  // table with a single row or column can still be run with it.
  if (d.DimensionCount >= 1 && d.DimensionCount > limit) {
    return frame.fatal({"  AN INVALID MODEL WAS DETECTED.",
                        {"  NUMBER OF DIMENSIONS REQUESTED (=", d.DimensionCount,
                         ") EXCEEDS MIN(ROWS,COLUMNS) - 1."}});
  }
  // The scores are scaled by the square roots of the row and column weights.
  if (d.DimensionCount >= 1) {
    bool positive = true;
    for (int k = 1; k <= d.GroupCount; ++k) {
      // The test is written as "above 0", so a weight that is not a number fails it as well.
      for (int i = 1; i <= d.RowCount; ++i) positive = positive && state_.RowWeights(i, k) > 0.0;
      for (int j = 1; j <= d.ColumnCount; ++j) positive = positive && state_.ColWeights(j, k) > 0.0;
    }
    if (!positive) {
      return frame.fatal({"  ROW AND COLUMN WEIGHTS MUST BE POSITIVE."});
    }
  }
  // The likelihood has no maximum for a negative count; cells of weight 0
  // take no part in the fit and may hold anything.
  for (int k = 1; k <= d.GroupCount; ++k) {
    for (int j = 1; j <= d.ColumnCount; ++j) {
      for (int i = 1; i <= d.RowCount; ++i) {
        if (state_.CellWeights(i, j, k) > 0.0 && state_.ObservedCounts(i, j, k) < 0.0) {
          return frame.fatal({"  NEGATIVE OBSERVED COUNTS ARE NOT ALLOWED."});
        }
      }
    }
  }
  const AnalysisSettings settings{frame.settings().Tolerance64, frame.settings().MaxIterations};
  runAssociationAnalysis(state_, work_, settings, frame.report(), frame.console());
  return frame::Flow::Continue;
}

}  // namespace association
