/*
 * Turns the statements of a rate analysis into stored settings and starts the run. Each handler
 * reads its line into state_ and answers with a Flow, and refuses unusable input through
 * frame.fatal. The dimensions kept by TABLE decide how many values DATA and CONTRASTS read and
 * which standard groups RATES accepts, so TABLE has to come before them. EXECUTE passes the
 * collected state on to runRateAnalysis once a RATES line has been seen.
 */
#include "rates/statements.h"

#include <algorithm>

#include "frame/data_values.h"
#include "rates/run_analysis.h"

namespace rates {

void writeInvalidStandardGroupWarning(frame::Report& report) {
  report.warningBlock({{"  AN INVALID STANDARD GROUP WAS SELECTED."},
                       {"  PROGRAM WILL ASSUME THAT NO GROUP IS STANDARD."}});
}

RateTokens scanRateTokens(const frame::StatementLine& line) {
  RateTokens tokens;
  if (auto first = frame::nextBlankDelimitedToken(line, 6)) {
    int end = first->endColumn;
    tokens.rateType = first->value;
    // The field is cut at column 80: a token ended by a blank in column 9 gives columns 9 to 16,
    // one ended in column 76 gives 76 to 80.
    tokens.standardGroup = frame::readIntegerField(line.columns(end, std::min(end + 7, 80)));
    tokens.complete = true;
  }
  return tokens;
}

void RateAdjustmentModule::resetOptions() { state_.Options = RateOptions{}; }

// Options are only switched on here and add up over calls; resetOptions clears them. A digit
// outside 1 to 5 changes nothing.
void RateAdjustmentModule::setOption(int digit) {
  RateOptions& o = state_.Options;
  switch (digit) {
    case 1:
      o.SuppressFrequencies = true;
      break;
    case 2:
      o.SuppressTaus = true;
      break;
    case 3:
      o.UseNoThreeFactorFits = true;
      break;
    case 4:
      o.JackknifeVariance = true;
      break;
    case 5:
      o.SuppressZeroNotices = true;
      break;
    default:
      break;
  }
}

frame::Flow RateAdjustmentModule::table(const frame::StatementLine& line, frame::Frame& frame) {
  TableDims dims;
  state_.TableGiven = true;
  // Each token fills the first count still 0; a token of 0 leaves it open.
  std::int32_t* counts[] = {&dims.CompositionCount, &dims.RateGroupCount,
                            &dims.DependentLevelCount};
  // Tokens 12 0 3 2 give 12 compositions, 3 groups and 2 levels. Tokens that come after all three
  // counts are filled are dropped.
  for (std::int32_t value : frame::scanBlankDelimitedTokens(line, 6)) {
    for (std::int32_t* count : counts) {
      if (*count == 0) {
        *count = value;
        break;
      }
    }
  }
  state_.Dims = dims;
  if (dims.DependentLevelCount > kMaxLevels || dims.RateGroupCount > kMaxGroups ||
      dims.CompositionCount > kMaxCompositions) {
    return frame.fatal(
        {{"  MAXIMUM LEVELS OF DEPENDENT VARIABLE OR NUMBER OF GROUPS CANNOT EXCEED 10."},
         {"  MAXIMUM LEVELS OF COMPOSITION VARIABLE CANNOT EXCEED 150."}});
  }
  // Catches counts left at 0 by a short line as well as negative ones, which pass the upper
  // limits.
  if (dims.CompositionCount < 1 || dims.RateGroupCount < 1 || dims.DependentLevelCount < 1) {
    return frame.fatal({{"  EACH OF THE THREE TABLE DIMENSIONS MUST BE AT LEAST 1."}});
  }
  return frame::Flow::Continue;
}

frame::Flow RateAdjustmentModule::data(const frame::StatementLine& line, frame::Frame& frame) {
  if (!state_.TableGiven) {
    return frame.fatal({{"  DATA STATEMENT ENCOUNTERED BEFORE TABLE STATEMENT."}});
  }
  const TableDims& dims = state_.Dims;
  // The values come group by group, a row of levels per composition; the
  // table keeps the composition fastest.  Values not read keep their cells.
  auto readOrder = [&](auto visit) {
    // With 2 groups, 3 compositions and 2 levels, value 2 is level 2 of composition 1 in group 1,
    // and value 7 opens group 2.
    for (std::int32_t g = 1; g <= dims.RateGroupCount; ++g)
      for (std::int32_t c = 1; c <= dims.CompositionCount; ++c)
        for (std::int32_t d = 1; d <= dims.DependentLevelCount; ++d)
          visit(state_.ObservedTable(c, g, d));
  };
  if (!frame::readDataValuesInOrder(frame, line, 5, state_.ReadScratch, readOrder, true)) {
    return frame::Flow::Close;
  }
  return frame::Flow::Continue;
}

frame::Flow RateAdjustmentModule::rates(const frame::StatementLine& line, frame::Frame& frame) {
  state_.RatesGiven = true;
  RateTokens tokens = scanRateTokens(line);
  // Without a complete token the earlier type and group stay, and are checked again below.
  if (tokens.complete) {
    state_.RateType = tokens.rateType;
    state_.StandardGroup = tokens.standardGroup;
  }
  if (state_.RateType < 0 || state_.RateType > 5) {
    return frame.fatal({{"  AN INVALID RATE TYPE WAS SPECIFIED."}});
  }
  // A group of 0 passes without a warning; with 3 groups, a request for 4 becomes 0 and the run
  // goes on.
  if (state_.StandardGroup < 0 || state_.StandardGroup > state_.Dims.RateGroupCount) {
    state_.StandardGroup = 0;
    writeInvalidStandardGroupWarning(frame.report());
  }
  return frame::Flow::Continue;
}

frame::Flow RateAdjustmentModule::contrasts(const frame::StatementLine& line, frame::Frame& frame) {
  state_.ContrastCount = frame::readIntegerField(line.columns(10));
  const std::int32_t count = state_.ContrastCount;
  if (count > kMaxContrasts) {
    return frame.fatal({{"  MAXIMUM NUMBER OF CONTRASTS REQUESTED CANNOT EXCEED 10."}});
  }
  const std::int32_t groups = state_.Dims.RateGroupCount;
  // No coefficients to read: no line is taken.
  if (count <= 0 || groups <= 0) return frame::Flow::Continue;
  frame::readFollowOnValuesInOrder(frame, state_.ReadScratch, [&](auto visit) {
    // All groups of one contrast come before the next: with 3 groups, the fourth value is contrast
    // 2, group 1.
    for (std::int32_t k = 1; k <= count; ++k)
      for (std::int32_t g = 1; g <= groups; ++g) visit(state_.ContrastCoefficients(k, g));
  });
  return frame::Flow::Continue;
}

frame::Flow RateAdjustmentModule::execute(frame::Frame& frame) {
  if (!state_.RatesGiven) {
    return frame.fatal({{"  EXECUTE STATEMENT ENCOUNTERED BEFORE RATES STATEMENT."}});
  }
  return runRateAnalysis(state_, work_, frame);
}

}  // namespace rates
