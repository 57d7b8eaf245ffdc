// Timings of the whole EXECUTE (starting values, cycles, report) and of one
// fitting cycle, on 10 groups of 20 by 20 with 1, 2 and 5 dimensions.  The
// tolerance -1 never converges, so a fixed number of cycles runs.
#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>
#include <string_view>

#include "association/analysis.h"
#include "association/fitting.h"
#include "association/starting_values.h"

namespace {

using namespace association;

constexpr std::int32_t kCycles = 20;

// Takes the report's records and drops them, so the timing includes producing the report but no
// output to a device.
class DiscardRecords final : public frame::RecordSink {
 public:
  void putRecord(std::string_view) override {}
};

std::unique_ptr<AssociationState> fullTable(int dimensions) {
  auto s = std::make_unique<AssociationState>();
  s->Dims = {kMaxRows, kMaxColumns, kMaxGroups, dimensions};
  for (int k = 1; k <= kMaxGroups; ++k) {
    for (int i = 1; i <= kMaxRows; ++i) {
      for (int j = 1; j <= kMaxColumns; ++j) {
        const double association = std::cos(0.3 * i) * std::sin(0.2 * j + 0.1 * k);
        // The exponent lies between -1 and 1 and the remainder between 0 and 10, so the counts are
        // whole numbers from 15 to 119, with none empty.
        s->ObservedCounts(i, j, k) =
            std::round(40.0 * std::exp(association) + (i * 7 + j * 3 + k) % 11);
      }
    }
  }
  s->AssociationOptions[1] = 1;  // no trace
  return s;
}

void benchmarkExecute(benchmark::State& bench) {
  auto state = fullTable(static_cast<int>(bench.range(0)));
  auto work = std::make_unique<AnalysisWork>();
  DiscardRecords sink;
  frame::Report report(sink);
  const AnalysisSettings settings{-1.0, kCycles};
  for (auto _ : bench) {
    runAssociationAnalysis(*state, *work, settings, report, sink);
    benchmark::DoNotOptimize(state->PearsonByGroup(kMaxGroups + 1));
  }
  // The inverted rate is elapsed time divided by iterations times kCycles: 40 ms for one EXECUTE
  // shows as 2 ms per cycle. The share of starting values and report is included.
  bench.counters["time_per_cycle"] = benchmark::Counter(
      static_cast<double>(kCycles),
      benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
BENCHMARK(benchmarkExecute)->Arg(1)->Arg(2)->Arg(5)->Unit(benchmark::kMillisecond);

void benchmarkFittingCycle(benchmark::State& bench) {
  auto state = fullTable(static_cast<int>(bench.range(0)));
  auto start = std::make_unique<StartingWork>();
  auto work = std::make_unique<FittingWork>();
  computeStartingValues(*state, *start);
  const FitControl control{-1.0, true, true};
  // Cycle 1 runs before the timed loop, so only calls numbered 2 are measured. They go on from the
  // state the previous call left, not from fresh starting values.
  runFittingCycle(1, *state, *work, control);
  for (auto _ : bench) {
    runFittingCycle(2, *state, *work, control);
    benchmark::DoNotOptimize(state->MaxDif);
  }
}
// The argument reaches fullTable through range(0) as the number of dimensions.
BENCHMARK(benchmarkFittingCycle)->Arg(1)->Arg(2)->Arg(5)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
