#include "loglinear/fitting.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "frame/numeric.h"
#include "loglinear/work_space.h"

namespace loglinear {
namespace {

using frame::ext;
using frame::f32;
using frame::RoundedSum;

// The walk of FitOrSumMargin: the margin variables first, then the others,
// each with its stride, level count and current level.
struct MarginWalk {
  std::int32_t marginVariables = 0;  // NM
  std::int32_t variableCount = 0;
  std::array<std::int32_t, kMaxVariables> order{};      // variable at walk position
  std::array<std::int32_t, kMaxVariables + 1> stride{};  // CellStride by variable
  std::array<std::int32_t, kMaxVariables + 1> levelIndex{};

  MarginWalk(const TableShape& shape, const MarginVariables& margin) {
    variableCount = shape.variableCount;
    marginVariables = margin.count;
    std::int32_t product = 1;
    for (std::int32_t v = 1; v <= variableCount; ++v) {
      stride[v] = product;
      product *= shape.levels[v];
    }
    std::array<bool, kMaxVariables + 1> inMargin{};
    for (std::int32_t k = 0; k < marginVariables; ++k) {
      order[k] = margin.rows[k];
      inMargin[margin.rows[k]] = true;
    }
    std::int32_t next = marginVariables;
    for (std::int32_t v = 1; v <= variableCount; ++v) {
      if (!inMargin[v]) order[next++] = v;
    }
  }

  // Raises the level of walk position `from` with carry up to `to` - 1,
  // moving the 0-based cell index along; false when the carry passes `to` - 1.
  bool step(std::int32_t from, std::int32_t to, std::int32_t& cell,
            const TableShape& shape) {
    for (std::int32_t k = from; k < to; ++k) {
      std::int32_t v = order[k];
      cell += stride[v];
      if (++levelIndex[v] < shape.levels[v]) return true;
      cell -= stride[v] * shape.levels[v];
      levelIndex[v] = 0;
    }
    return false;
  }
};

// Visits the cells of the margin cell whose first cell is `base` (0-based).
template <class Visit>
void walkMarginCell(MarginWalk& walk, const TableShape& shape, std::int32_t base, Visit visit) {
  std::int32_t cell = base;
  do {
    visit(cell);
  } while (walk.step(walk.marginVariables, walk.variableCount, cell, shape));
}

}  // namespace

void fitOrSumMargin(const TableShape& shape, std::span<const float> observed,
                    std::span<float> fittedOrOut, const MarginVariables& margin, PassMode mode,
                    float& maximumDeviation) {
  MarginWalk walk(shape, margin);
  std::int32_t base = 0;
  std::size_t out = 0;
  do {
    RoundedSum<float> observedSum;
    RoundedSum<float> fittedSum;
    if (mode == PassMode::Sum) {
      walkMarginCell(walk, shape, base, [&](std::int32_t cell) { observedSum += observed[cell]; });
      fittedOrOut[out++] = observedSum.value;
      continue;
    }
    walkMarginCell(walk, shape, base, [&](std::int32_t cell) {
      if (fittedOrOut[cell] > 0.0f) observedSum += observed[cell];
      fittedSum += fittedOrOut[cell];
    });
    if (fittedSum.value == 0.0f) continue;
    float deviation = f32(std::fabs(ext(observedSum.value) - fittedSum.value));
    if (deviation > maximumDeviation) maximumDeviation = deviation;
    float ratio = f32(ext(observedSum.value) / fittedSum.value);
    walkMarginCell(walk, shape, base,
                   [&](std::int32_t cell) { fittedOrOut[cell] = f32(ext(ratio) * fittedOrOut[cell]); });
  } while (walk.step(0, walk.marginVariables, base, shape));
}

void fitLogLinearModel(LogLinearState& state, frame::Report& report, const MarginMatrix& matrix,
                       std::int32_t maxIterations, float tolerance) {
  const std::int32_t v = state.VariableCount;
  const std::int32_t n = state.CellCount;
  const std::int32_t noted = state.NextFree;
  // LevelIndex and CellStride: reserved for the storage figure; a shortage
  // stands in the report and the fit goes on (the equal cell probability
  // model, the only one that can meet it, never walks a margin).
  reserveWorkSpace(state, report, 2, 2 * v);

  const TableShape shape = TableShape::of(state);
  std::span<const float> observed = std::as_const(state.work).reals(v + 1, n);
  std::span<float> fitted = state.work.reals(v + n + 1, n);
  if (state.UseStartTable) {
    std::span<const float> start = std::as_const(state.work).reals(v + 2 * n + 1, n);
    std::copy(start.begin(), start.end(), fitted.begin());
  } else {
    std::fill(fitted.begin(), fitted.end(), 1.0f);
  }

  RoundedSum<float> observedTotal;
  RoundedSum<float> fittedTotal;
  for (std::int32_t i = 0; i < n; ++i) {
    if (fitted[i] == 0.0f) continue;
    observedTotal += observed[i];
    fittedTotal += fitted[i];
  }
  // The MODEL run refuses start values that are all 0, so the fitted total
  // is positive here.
  if (fittedTotal.value != 0.0f) {
    float scale = f32(ext(observedTotal.value) / fittedTotal.value);
    for (float& f : fitted) f = f32(ext(f) * scale);
  }

  state.MaximumDeviation = 0.0f;
  state.NotConverged = false;
  if (state.EqualProbabilityModel) {
    state.FinalIteration = 0;
  } else {
    bool converged = false;
    for (std::int32_t cycle = 1; cycle <= maxIterations && !converged; ++cycle) {
      state.MaximumDeviation = 0.0f;
      for (std::int32_t j = 1; j <= state.FittedMarginCount; ++j) {
        fitOrSumMargin(shape, observed, fitted, matrix.column(j), PassMode::Fit,
                       state.MaximumDeviation);
      }
      if (state.MaximumDeviation <= tolerance) {
        state.FinalIteration = cycle;
        converged = true;
      }
    }
    if (!converged) {
      state.NotConverged = true;
      state.FinalIteration = maxIterations;
    }
  }

  RoundedSum<float> pearson;
  RoundedSum<float> likelihoodRatio;
  for (std::int32_t i = 0; i < n; ++i) {
    const float f = fitted[i];
    const float o = observed[i];
    if (f == 0.0f) continue;
    ext difference = ext(o) - f;
    pearson += difference * difference / f;
    // 2 (o ln(o/f) - o + f): the -o + f terms add up to 0 over a fit whose
    // total is the observed total, but they cancel the bias that the 32-bit
    // fitted total would leave in 2 o ln(o/f).  Every term is at least 0.
    ext term = ext(f) - o;
    if (o != 0.0f) term += ext(o) * frame::checkedLog(ext(o) / f);
    likelihoodRatio += ext(2.0f) * term;
  }
  state.PearsonChiSquare = pearson.value;
  state.LikelihoodRatioChiSquare = likelihoodRatio.value;
  state.NextFree = noted;
}

}  // namespace loglinear
