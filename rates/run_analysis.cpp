/*
 * Carries one analysis from the observed counts to the printed rates. The counts are copied into a
 * working table, optionally replaced there by a fitted model, then adjusted, rescaled, turned into
 * rates and contrasts, and optionally jackknifed. The steps share the tables and group totals in
 * RateState and overwrite them as they go, so their order matters both for the numbers and for the
 * report. A fatal error ends the run before any adjustment or rate is computed.
 */
#include "rates/run_analysis.h"

#include "frame/numeric.h"
#include "rates/adjustment.h"
#include "rates/no_three_factor_fit.h"
#include "rates/rates_contrasts.h"
#include "rates/statements.h"

namespace rates {

namespace {

// The values must follow the order of the layout's fields. Flags are turned into 1 or 0 because
// they are printed in integer fields.
void writeInputSummary(const RateState& s, const frame::CommonSettings& settings,
                       frame::Report& report) {
  static const frame::Layout kSummary{
      "(/' INPUT DATA HAS: '/'     COMPOSITION CATEGORIES............',I3/"
      "'     GROUPS............................',I3/'     LEVELS OF DEPENDENT VARIABLE......',I3//"
      "'  OPTIONS SPECIFIED FOR RUN: (1=YES)'/'     SUPPRESS FREQUENCIES..............',I3/"
      "'     SUPPRESS TAUS AND LAMBDAS.........',I3/'     USE FITS FROM NO 3-FACTOR MODEL...',I3/"
      "'     TOLERANCE LEVEL SPECIFIED.........',F10.7/'     MAX NUMBER OF "
      "ITERATIONS..........',I6/"
      "'     JACKKNIFE CALCULATION OF VARIANCE.',I3/'     NUMBER OF CONTRASTS = "
      "............',I3//)"};
  auto flag = [](bool on) { return static_cast<std::int32_t>(on ? 1 : 0); };
  report.write(kSummary,
               {s.Dims.CompositionCount, s.Dims.RateGroupCount, s.Dims.DependentLevelCount,
                flag(s.Options.SuppressFrequencies), flag(s.Options.SuppressTaus),
                flag(s.Options.UseNoThreeFactorFits), settings.Tolerance32, settings.MaxIterations,
                flag(s.Options.JackknifeVariance), s.ContrastCount});
}

// The working table from the observed one; a cell not above 0 becomes 0.5
// (not under option 3) and draws its notice (not under option 5).
void buildWorkingTable(RateState& s, frame::Report& report) {
  static const frame::Layout kNotice{
      "(/' ZERO FREQUENCY FOR COMP =',I4/20X,' GROUP =',I4/20X,' DEP LEVEL = ',I4)"};
  for (std::int32_t c = 1; c <= s.Dims.CompositionCount; ++c)
    for (std::int32_t g = 1; g <= s.Dims.RateGroupCount; ++g)
      for (std::int32_t d = 1; d <= s.Dims.DependentLevelCount; ++d) {
        float value = s.ObservedTable(c, g, d);
        s.WorkingTable(c, g, d) = value;
        // Negative counts take this path too. Without option 3 both 0 and -2 become 0.5; with it
        // they stay as they are, so that the margin and sign checks before the fit see the real
        // counts. The observed table is not changed, so the next run starts from the same data.
        if (value > 0.0f) continue;
        if (!s.Options.UseNoThreeFactorFits) s.WorkingTable(c, g, d) = 0.5f;
        if (!s.Options.SuppressZeroNotices) report.write(kNotice, {c, g, d});
      }
}

void writeContrastListing(const RateState& s, frame::Report& report) {
  static const frame::Layout kTitle{"(/' GROUP CONTRASTS'//)"};
  static const frame::Layout kHeading{"(1X,'GROUP =           1       2       3       4 ...')"};
  static const frame::Layout kLine{"(/1X,'CONTRAST ',I2,1X,10F8.4)"};
  report.write(kTitle);
  report.write(kHeading);
  report.messageLine({" "});
  for (std::int32_t k = 1; k <= s.ContrastCount; ++k)
    report.write(kLine, {k, s.ContrastCoefficients.row(k, s.Dims.RateGroupCount)});
}

// Runs before any fit, so the totals include each 0.5 put in place of a cell. The sum is rounded
// to 32 bits after every addition, which makes the order of the loops part of the result.
void sumGroupTotals(RateState& s) {
  for (std::int32_t g = 1; g <= s.Dims.RateGroupCount; ++g) {
    frame::RoundedSum<float> total;
    for (std::int32_t c = 1; c <= s.Dims.CompositionCount; ++c)
      for (std::int32_t d = 1; d <= s.Dims.DependentLevelCount; ++d)
        total += s.WorkingTable(c, g, d);
    s.GroupTotals[g] = total.value;
  }
}

// The rate type indexes the heading array directly and so must lie between 0 and 5.
void writeRateTypeHeading(const RateState& s, frame::Report& report) {
  static const frame::Layout kHeadings[] = {
      frame::Layout{"(/' UNADJUSTED OR CRUDE RATES')"},
      frame::Layout{"(/' PARTIAL CG PURGED RATES'/' STANDARD GROUP = ',I4)"},
      frame::Layout{"(/' PARTIAL CG AND CGD PURGED RATES'/' STANDARD GROUP=',I4)"},
      frame::Layout{"(/' MARGINAL CG PURGED RATES'/' STANDARD GROUP = ',I4)"},
      frame::Layout{"(/' DIRECT STANDARDIZATION'/' STANDARD GROUP = ',I4)"},
      frame::Layout{"(/' RATES PURGED OF MARGINAL CG AND 3-FACTOR CGD'/' STANDARD GROUP = ',I4)"},
  };
  report.write(frame::kSeparatorRuleAfterEmpty);
  // The crude rates' heading has no standard group field.
  if (s.RateType == 0) {
    report.write(kHeadings[0]);
  } else {
    report.write(kHeadings[s.RateType], {s.StandardGroup});
  }
  report.write(frame::kSeparatorRuleAfterEmpty);
}

void writeCellFrequencies(const RateState& s, frame::Report& report) {
  static const frame::Layout kTitle{"(//' CELL FREQUENCIES')"};
  static const frame::Layout kGroup{"(//' GROUP =  ',I4/)"};
  static const frame::Layout kLevels{"(1X,'DEPENDENT LEVEL =      1         2         3 ...'/)"};
  static const frame::Layout kRow{"(' COMP LEVEL ',I3,1X,10F10.2)"};
  static const frame::Layout kTotal{"(/' GROUP TOTAL IS = ',F20.2)"};
  report.write(kTitle);
  // The table varies fastest by composition, so the levels of one printed line are not adjacent in
  // memory; they are gathered here to form a contiguous span. The buffer counts from 0, the table
  // from 1.
  std::array<float, kMaxLevels> row{};
  for (std::int32_t g = 1; g <= s.Dims.RateGroupCount; ++g) {
    report.write(kGroup, {g});
    report.write(kLevels);
    for (std::int32_t c = 1; c <= s.Dims.CompositionCount; ++c) {
      for (std::int32_t d = 1; d <= s.Dims.DependentLevelCount; ++d)
        row[d - 1] = s.AdjustedTable(c, g, d);
      report.write(kRow, {c, std::span<const float>(row.data(), s.Dims.DependentLevelCount)});
    }
    report.write(kTotal, {s.GroupTotals[g]});
  }
}

}  // namespace

frame::Flow runRateAnalysis(RateState& s, AnalysisWork& work, frame::Frame& frame) {
  frame::Report& report = frame.report();
  frame::CommonSettings& settings = frame.settings();
  // A standard group beyond the groups of a later TABLE.
  if (s.StandardGroup > s.Dims.RateGroupCount) {
    writeInvalidStandardGroupWarning(report);
    // The reset stays in the module state, so later runs also have no standard group until one is
    // set again.
    s.StandardGroup = 0;
  }
  // Done before the summary, which therefore shows the 100. The settings are held by reference, so
  // the default also remains in the frame after this run.
  if (s.Options.UseNoThreeFactorFits && settings.MaxIterations < 1) settings.MaxIterations = 100;

  writeInputSummary(s, settings, report);
  buildWorkingTable(s, report);
  if (s.ContrastCount != 0) writeContrastListing(s, report);
  sumGroupTotals(s);
  writeRateTypeHeading(s, report);

  if (s.Options.UseNoThreeFactorFits) {
    // A negative cell keeps the margins positive but makes the fit diverge.
    if (hasNegativeCell(s.WorkingTable, s.Dims)) {
      // Tested apart from the margins because cells of -1 and 5 still sum to 4, which the margin
      // test would accept.
      return frame.fatal(
          {{"  NEGATIVE COUNTS IN TABLE: RATES CANNOT BE COMPUTED FROM NO 3-FACTOR FITS."}});
    }
    if (hasZeroMargin(s.WorkingTable, work.fit, s.Dims, s.RateType)) {
      return frame.fatal(
          {{"  ZERO MARGIN IN TABLE: RATES CANNOT BE COMPUTED FROM NO 3-FACTOR FITS."}});
    }
    // Discards the fit of an earlier run, which would otherwise be the starting point of this one.
    s.FittedTable.fill(1.0f);
    // The fit replaces the working table, so the adjustment below reads the same table with or
    // without option 3.
    fitNoThreeFactorModel(s.WorkingTable, s.FittedTable, work.fit, s.Dims, settings.Tolerance32,
                          settings.MaxIterations, report);
  }
  adjustTable(s.WorkingTable, s.AdjustedTable, s.LogTable, work.adjustment, s.Dims, s.RateType,
              s.StandardGroup, s.Options.SuppressTaus, report);
  rescaleGroupTotals(s.AdjustedTable, s.GroupTotals, s.Dims);
  if (!s.Options.SuppressFrequencies) writeCellFrequencies(s, report);

  // Must follow the frequency listing: this call replaces the group totals by sums of the rescaled
  // table, and the listing prints the totals as they stand before that.
  computeRatesAndContrasts(s.AdjustedTable, {s.Rates, s.LogRates, s.Contrasts, s.LogContrasts},
                           s.ContrastCoefficients, s.GroupTotals, s.Dims, s.ContrastCount);
  writeRateSection(s.Rates, s.LogRates, s.Dims, report);
  if (s.ContrastCount != 0) {
    writeContrastSection(s.Contrasts, s.LogContrasts, s.Dims, s.ContrastCount, report);
  }
  // Comes last, when the state passed on already holds this run's rates and contrasts.
  if (s.Options.JackknifeVariance) {
    computeJackknifeDeviations(s, work, settings.Tolerance32, settings.MaxIterations, report);
  }
  return frame::Flow::Continue;
}

}  // namespace rates
