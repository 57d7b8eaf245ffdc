// Timings of the jackknife on the largest table, 150 x 10 x 10 with every
// cell above 1 (15000 replicates): rate type 5 with the fits of no
// three-factor interaction, and rate types 2 and 5 without them.  The
// analysis of the EXECUTE is made once per run, outside the timing.
#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>
#include <string_view>

#include "frame/messages.h"
#include "rates/adjustment.h"
#include "rates/jackknife.h"
#include "rates/no_three_factor_fit.h"
#include "rates/rates_contrasts.h"
#include "rates/state.h"

namespace {

using namespace rates;

class DiscardRecords final : public frame::RecordSink {
 public:
  void putRecord(std::string_view) override {}
};

constexpr float kTolerance = 0.001f;
constexpr std::int32_t kMaxIterations = 1000;

// Counts of 20 to about 90 with composition-group association and a
// three-factor term.
float count(int c, int g, int d) {
  const double term =
      0.6 * std::cos(0.3 * c) * std::sin(0.7 * g + 0.4 * d) + 0.2 * std::sin(c * g * d);
  return static_cast<float>(std::round(20 + 30 * std::exp(term) + (c * 7 + g * 3 + d) % 11));
}

// The state as the EXECUTE leaves it before the jackknife.
void analyse(RateState& s, AnalysisWork& work, std::int32_t rateType, bool fits,
             frame::Report& report) {
  s.Dims = {kMaxCompositions, kMaxGroups, kMaxLevels};
  s.RateType = rateType;
  s.StandardGroup = 0;
  s.ContrastCount = 0;
  s.Options = {};
  s.Options.UseNoThreeFactorFits = fits;
  s.Options.JackknifeVariance = true;
  for (int c = 1; c <= kMaxCompositions; ++c)
    for (int g = 1; g <= kMaxGroups; ++g)
      for (int d = 1; d <= kMaxLevels; ++d)
        s.WorkingTable(c, g, d) = s.ObservedTable(c, g, d) = count(c, g, d);
  for (int g = 1; g <= kMaxGroups; ++g) {
    float total = 0;
    for (int c = 1; c <= kMaxCompositions; ++c)
      for (int d = 1; d <= kMaxLevels; ++d) total += s.WorkingTable(c, g, d);
    s.GroupTotals[g] = total;
  }
  if (fits) {
    s.FittedTable.fill(1.0f);
    fitNoThreeFactorModel(s.WorkingTable, s.FittedTable, work.fit, s.Dims, kTolerance,
                          kMaxIterations, report);
  }
  adjustTable(s.WorkingTable, s.AdjustedTable, s.LogTable, work.adjustment, s.Dims, s.RateType, 0,
              true, report);
  rescaleGroupTotals(s.AdjustedTable, s.GroupTotals, s.Dims);
  computeRatesAndContrasts(s.AdjustedTable, {s.Rates, s.LogRates, s.Contrasts, s.LogContrasts},
                           s.ContrastCoefficients, s.GroupTotals, s.Dims, s.ContrastCount);
}

// Arguments: the rate type and 1 for the fits of option 3.
void benchmarkJackknife(benchmark::State& bench) {
  const auto rateType = static_cast<std::int32_t>(bench.range(0));
  const bool fits = bench.range(1) != 0;
  auto state = std::make_unique<RateState>();
  auto work = std::make_unique<AnalysisWork>();
  DiscardRecords sink;
  frame::Report report(sink);
  for (auto _ : bench) {
    bench.PauseTiming();
    analyse(*state, *work, rateType, fits, report);
    bench.ResumeTiming();
    computeJackknifeDeviations(*state, *work, kTolerance, kMaxIterations, report);
    benchmark::DoNotOptimize(work->jackknife.rateSquareSum(1, 1));
  }
}
BENCHMARK(benchmarkJackknife)
    ->Args({5, 1})
    ->Args({2, 0})
    ->Args({5, 0})
    ->Unit(benchmark::kSecond)
    ->Iterations(1);

}  // namespace

BENCHMARK_MAIN();
