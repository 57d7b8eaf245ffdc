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

// The walk of fitOrSumMargin over a set of variables as nested runs of
// cells: each dimension a stride and a level count, the first fastest.  A
// variable of one level does not move the walk, and a variable whose cells
// follow on from those of the dimension before it widens that dimension (the
// cells come in the same order), so the common walks are long runs.
struct Runs {
  std::int32_t count = 0;
  std::array<std::int32_t, kMaxVariables> stride{};
  std::array<std::int32_t, kMaxVariables> levels{};

  void add(std::int32_t variableStride, std::int32_t variableLevels) {
    if (variableLevels == 1) return;
    if (count > 0 && variableStride == stride[count - 1] * levels[count - 1]) {
      levels[count - 1] *= variableLevels;
      return;
    }
    stride[count] = variableStride;
    levels[count] = variableLevels;
    ++count;
  }

  // Calls run(first, stride, length) for each run of the walk from `base`
  // (0-based), in walk order.
  template <class Run>
  void forEach(std::int32_t base, Run run) const {
    if (count == 0) {
      run(base, 1, 1);
      return;
    }
    if (count == 1) {
      run(base, stride[0], levels[0]);
      return;
    }
    std::array<std::int32_t, kMaxVariables> level{};
    std::int32_t outer = base;
    for (;;) {
      for (std::int32_t j = 0, first = outer; j < levels[1]; ++j, first += stride[1]) {
        run(first, stride[0], levels[0]);
      }
      std::int32_t k = 2;
      for (; k < count; ++k) {
        outer += stride[k];
        if (++level[k] < levels[k]) break;
        outer -= stride[k] * levels[k];
        level[k] = 0;
      }
      if (k >= count) return;
    }
  }
};

// The walks of one margin: over its MarginCells (each one combination of
// levels of the margin variables, the first fastest) and over the cells of
// one MarginCell (the levels of the other variables).
struct MarginWalk {
  Runs marginCells;
  Runs cells;

  MarginWalk(const TableShape& shape, const MarginVariables& margin) {
    std::array<std::int32_t, kMaxVariables + 1> stride{};
    std::int32_t product = 1;
    for (std::int32_t v = 1; v <= shape.variableCount; ++v) {
      stride[v] = product;
      product *= shape.levels[v];
    }
    std::array<bool, kMaxVariables + 1> inMargin{};
    for (std::int32_t k = 0; k < margin.count; ++k) {
      const std::int32_t v = margin.rows[k];
      inMargin[v] = true;
      marginCells.add(stride[v], shape.levels[v]);
    }
    for (std::int32_t v = 1; v <= shape.variableCount; ++v) {
      if (!inMargin[v]) cells.add(stride[v], shape.levels[v]);
    }
  }

  // Calls visit(base) for the first cell of each MarginCell, in order.
  template <class Visit>
  void forEachMarginCell(Visit visit) const {
    marginCells.forEach(0, [&](std::int32_t first, std::int32_t stride, std::int32_t length) {
      for (std::int32_t i = 0, base = first; i < length; ++i, base += stride) visit(base);
    });
  }
};

// Fits the MarginCells whose first cells are `bases`, Lanes of them at once.
// Their cells lie at the same offsets from their first cells, so one walk
// serves them all: each MarginCell's sums still add its own cells in walk
// order, and the sums of different MarginCells, which do not wait on each
// other, run side by side.  The cells of different MarginCells are apart, so
// scaling one MarginCell before or after summing another changes nothing,
// and the largest gap does not depend on the order of the gaps.
template <std::int32_t Lanes>
void fitMarginCells(const Runs& cells, const std::int32_t* bases, const float* obs, float* fit,
                    float& maximumDeviation) {
  std::array<float, Lanes> observedSum{};
  std::array<float, Lanes> fittedSum{};
  cells.forEach(0, [&](std::int32_t first, std::int32_t stride, std::int32_t length) {
    for (std::int32_t i = 0, c = first; i < length; ++i, c += stride) {
#pragma GCC unroll 4  // each sum in a register of its own
      for (std::int32_t k = 0; k < Lanes; ++k) {
        const float f = fit[bases[k] + c];
        if (f > 0.0f) observedSum[k] += obs[bases[k] + c];
        fittedSum[k] += f;
      }
    }
  });
  std::array<float, Lanes> ratio{};
  bool everyOneScaled = true;
  for (std::int32_t k = 0; k < Lanes; ++k) {
    if (fittedSum[k] == 0.0f) {
      everyOneScaled = false;
      continue;
    }
    const float deviation = std::fabs(observedSum[k] - fittedSum[k]);
    if (deviation > maximumDeviation) maximumDeviation = deviation;
    ratio[k] = observedSum[k] / fittedSum[k];
  }
  if (everyOneScaled) {
    cells.forEach(0, [&](std::int32_t first, std::int32_t stride, std::int32_t length) {
      for (std::int32_t i = 0, c = first; i < length; ++i, c += stride) {
#pragma GCC unroll 4
        for (std::int32_t k = 0; k < Lanes; ++k) fit[bases[k] + c] = ratio[k] * fit[bases[k] + c];
      }
    });
    return;
  }
  // A MarginCell whose fitted sum is 0 is left as it is.
  for (std::int32_t k = 0; k < Lanes; ++k) {
    if (fittedSum[k] == 0.0f) continue;
    cells.forEach(bases[k], [&](std::int32_t first, std::int32_t stride, std::int32_t length) {
      for (std::int32_t i = 0, c = first; i < length; ++i, c += stride) fit[c] = ratio[k] * fit[c];
    });
  }
}

constexpr std::int32_t kLanes = 4;

}  // namespace

// A sum of two floats, and a product or quotient, rounded once to 32 bits
// is the extended result rounded when stored (the extended significand has
// more than twice the float's bits plus two), so the walk uses plain float
// arithmetic.
void fitOrSumMargin(const TableShape& shape, std::span<const float> observed,
                    std::span<float> fittedOrOut, const MarginVariables& margin, PassMode mode,
                    float& maximumDeviation) {
  const MarginWalk walk(shape, margin);
  const float* const obs = observed.data();
  float* const fit = fittedOrOut.data();
  if (mode == PassMode::Sum) {
    std::size_t out = 0;
    walk.forEachMarginCell([&](std::int32_t base) {
      float sum = 0.0f;
      walk.cells.forEach(base, [&](std::int32_t first, std::int32_t stride, std::int32_t length) {
        for (std::int32_t i = 0, c = first; i < length; ++i, c += stride) sum += obs[c];
      });
      fit[out++] = sum;
    });
    return;
  }
  std::array<std::int32_t, kLanes> bases{};
  std::int32_t waiting = 0;
  walk.forEachMarginCell([&](std::int32_t base) {
    bases[waiting++] = base;
    if (waiting < kLanes) return;
    fitMarginCells<kLanes>(walk.cells, bases.data(), obs, fit, maximumDeviation);
    waiting = 0;
  });
  for (std::int32_t k = 0; k < waiting; ++k) {
    fitMarginCells<1>(walk.cells, &bases[k], obs, fit, maximumDeviation);
  }
}

void fitLogLinearModel(LogLinearState& state, frame::Report& report, const MarginMatrix& matrix,
                       std::int32_t maxIterations, float tolerance) {
  const std::int32_t v = state.VariableCount;
  const std::int32_t n = state.CellCount;
  const std::int32_t noted = state.NextFree;
  // The walk's level counters and strides: reserved for the storage figure
  // only (the walk keeps them in fixed arrays); a shortage
  // stands in the report and the fit goes on (the equal cell probability
  // model, the only one that can meet it, never walks a margin).
  static_cast<void>(reserveWorkSpace(state, report, ReserveMode::More, 2 * v));

  const TableShape shape = TableShape::of(state);
  std::span<const float> observed = state.observedCellCounts();
  std::span<float> fitted = state.fittedValues();
  if (state.UseStartTable) {
    std::span<const float> start = state.startTable();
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
  // The MODEL run refuses start values that are all 0; a total of 0 from
  // values of both signs leaves them as they are.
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
