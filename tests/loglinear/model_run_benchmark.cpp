// Timings of the MODEL run on the largest tables the work array holds:
// 10 x 10 x 7 x 7 (4900 cells) with all two-way margins, and twelve
// two-level variables (4096 cells) with all 66 two-way margins; the fit
// alone (its cycles and chi-squares), and the whole run with and without the
// cell tables.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "allocation_counter.h"
#include "frame/records.h"
#include "loglinear/fitting.h"
#include "loglinear/margin_matrix.h"
#include "loglinear/model_run.h"
#include "loglinear/module.h"
#include "test_table.h"

// Every allocation of the process is counted (allocation_counter), so that a
// run can show that fitting and writing allocate nothing per cell or per
// record (the few of a run are the in-memory command input of the
// continuation lines).
namespace loglinear {
namespace {

// Takes the report's records and keeps only their count.
class CountingSink final : public frame::RecordSink {
 public:
  void putRecord(std::string_view) override { ++records; }
  long records = 0;
};

struct Problem {
  std::vector<std::int32_t> levels;
  std::string modelLine;
  std::vector<std::string> continuation;  // the margins that pass column 80
};

// Every two-way margin, " AB" after " AC" ..., on as many lines as needed.
Problem allTwoWayMargins(std::vector<std::int32_t> levels) {
  Problem p{std::move(levels), "MODEL", {}};
  const auto v = static_cast<std::int32_t>(p.levels.size());
  std::string* line = &p.modelLine;
  for (std::int32_t a = 0; a < v; ++a) {
    for (std::int32_t b = a + 1; b < v; ++b) {
      if (line->size() + 3 > 80) line = &p.continuation.emplace_back();
      *line += ' ';
      *line += static_cast<char>('A' + a);
      *line += static_cast<char>('A' + b);
    }
  }
  return p;
}

Problem largeFourWay() { return allTwoWayMargins({10, 10, 7, 7}); }
Problem twelveBinary() { return allTwoWayMargins(std::vector<std::int32_t>(12, 2)); }

void fillCounts(LogLinearState& state) {
  const std::span<float> observed = state.observedCellCounts();
  for (std::size_t i = 0; i < observed.size(); ++i) {
    observed[i] = static_cast<float>((i * 7919 + 13) % 9 + 1);
  }
}

void runModelBenchmark(benchmark::State& bench, const Problem& problem, bool cellTables) {
  CountingSink sink;
  frame::Report report(sink);
  frame::CommonSettings settings;
  testing::TestTable table(problem.levels);
  table.state.PrintCellTables = cellTables;
  fillCounts(table.state);
  StatementState statements{true, true, 0, 0};
  static ResidualArray residuals;
  const long allocationsBefore = testing_support::allocationCount();
  for (auto _ : bench) {
    frame::MemorySource source(problem.continuation);
    frame::CommandInput commands(source);
    if (!runModel(table.state, statements, residuals, frame::StatementLine(problem.modelLine),
                  RunContext{report, commands, settings})) {
      bench.SkipWithError("the model run failed");
    }
  }
  bench.counters["allocations"] = benchmark::Counter(
      static_cast<double>(testing_support::allocationCount() - allocationsBefore),
      benchmark::Counter::kAvgIterations);
  bench.counters["cycles"] = table.state.FinalIteration;
  bench.counters["records"] =
      benchmark::Counter(static_cast<double>(sink.records), benchmark::Counter::kAvgIterations);
}

// The fit alone, or only its cycles: one MODEL run leaves the margin matrix
// in the work array at the first free element; the fit is then run again and
// again on it.
void runFitBenchmark(benchmark::State& bench, const Problem& problem, bool cyclesOnly) {
  CountingSink sink;
  frame::Report report(sink);
  frame::CommonSettings settings;
  testing::TestTable table(problem.levels);
  fillCounts(table.state);
  StatementState statements{true, true, 0, 0};
  static ResidualArray residuals;
  frame::MemorySource source(problem.continuation);
  frame::CommandInput commands(source);
  const std::int32_t first = table.state.NextFree;
  if (!runModel(table.state, statements, residuals, frame::StatementLine(problem.modelLine),
                RunContext{report, commands, settings})) {
    bench.SkipWithError("the model run failed");
    return;
  }
  const MarginMatrix matrix(table.state.Work, first, table.state.VariableCount);
  LogLinearState& state = table.state;
  if (cyclesOnly) {
    // The cycles the fit ran, from the table of ones, without the scaling
    // and the chi-squares.
    const TableShape shape = TableShape::of(state);
    std::span<const float> observed = state.observedCellCounts();
    std::span<float> fitted = state.fittedValues();
    for (auto _ : bench) {
      std::fill(fitted.begin(), fitted.end(), 1.0f);
      float deviation = 0.0f;
      for (std::int32_t cycle = 1; cycle <= state.FinalIteration; ++cycle) {
        for (std::int32_t j = 1; j <= state.FittedMarginCount; ++j) {
          fitOrSumMargin(shape, observed, fitted, matrix.column(j), PassMode::Fit, deviation);
        }
      }
      benchmark::DoNotOptimize(deviation);
    }
  } else {
    for (auto _ : bench) {
      fitLogLinearModel(state, report, matrix, settings.MaxIterations, settings.Tolerance32);
      benchmark::DoNotOptimize(state.LikelihoodRatioChiSquare);
    }
  }
  bench.counters["cycles"] = state.FinalIteration;
}

void benchmarkFourWayFit(benchmark::State& s) { runFitBenchmark(s, largeFourWay(), false); }
void benchmarkFourWayFitCycles(benchmark::State& s) { runFitBenchmark(s, largeFourWay(), true); }
void benchmarkTwelveBinaryFit(benchmark::State& s) { runFitBenchmark(s, twelveBinary(), false); }
void benchmarkTwelveBinaryFitCycles(benchmark::State& s) {
  runFitBenchmark(s, twelveBinary(), true);
}
void benchmarkFourWayWithCellTables(benchmark::State& s) {
  runModelBenchmark(s, largeFourWay(), true);
}
void benchmarkFourWayWithoutCellTables(benchmark::State& s) {
  runModelBenchmark(s, largeFourWay(), false);
}
void benchmarkTwelveBinaryWithCellTables(benchmark::State& s) {
  runModelBenchmark(s, twelveBinary(), true);
}
void benchmarkTwelveBinaryWithoutCellTables(benchmark::State& s) {
  runModelBenchmark(s, twelveBinary(), false);
}

BENCHMARK(benchmarkFourWayFit)->Unit(benchmark::kMillisecond);
BENCHMARK(benchmarkFourWayFitCycles)->Unit(benchmark::kMillisecond);
BENCHMARK(benchmarkTwelveBinaryFit)->Unit(benchmark::kMillisecond);
BENCHMARK(benchmarkTwelveBinaryFitCycles)->Unit(benchmark::kMillisecond);
BENCHMARK(benchmarkFourWayWithCellTables)->Unit(benchmark::kMillisecond);
BENCHMARK(benchmarkFourWayWithoutCellTables)->Unit(benchmark::kMillisecond);
BENCHMARK(benchmarkTwelveBinaryWithCellTables)->Unit(benchmark::kMillisecond);
BENCHMARK(benchmarkTwelveBinaryWithoutCellTables)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace loglinear

BENCHMARK_MAIN();
