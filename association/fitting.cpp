/*
 * Fits the association model by cycles of Newton steps, each moving one parameter by its gradient
 * divided by the matching expected information. runFittingCycle fixes the order: row effects,
 * column effects and then, with at least one dimension, MU, NU, their centering and scaling, and
 * PHI. Every update first recomputes stepFitted from the current state, so it sees what the update
 * before it changed. The cycle ends with fresh state.FittedCounts, which testConvergence compares
 * with PreviousFitted. A fitted count without a finite value ends the cycle at once as NotFinite.
 * fittedTotalsDiffer judges the margins of that same fitted table.
 */
#include "association/fitting.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "association/scores.h"
#include "frame/numeric.h"

namespace association {
namespace {

using frame::ext;
using frame::f64;
using frame::Saturation;

// A cell whose weight is not above zero is skipped by the margins and the Newton sums alike, so
// the observed value stored there cannot move a parameter.
bool takesPart(const AssociationState& state, int i, int j, int k) {
  return state.CellWeights(i, j, k) > 0.0;
}

constexpr double kLargest = std::numeric_limits<double>::max();

// value + num / den; a step with nothing to divide by, a sum beyond the
// range of a 64-bit real, or a step that would leave that range leaves the
// parameter as it is.
double newtonStep(double value, ext num, double den) {
  // The denominator is 0 for a row whose expected total is 0, or for a score whose PHI is 0 in the
  // groups summed. Keeping the old value avoids a division by zero and lets the cycle go on with
  // the other parameters.
  if (den == 0.0 || !std::isfinite(den) || !std::isfinite(num)) return value;
  const ext stepped = ext(value) + num / den;
  if (std::fabs(stepped) > kLargest) return value;
  return f64(stepped);
}

}  // namespace

bool computeFittedCounts(CountTable& fitted, const AssociationState& state) {
  const TableDims& d = state.Dims;
  bool finite = true;
  for (int k = 1; k <= d.GroupCount; ++k) {
    for (int j = 1; j <= d.ColumnCount; ++j) {
      for (int i = 1; i <= d.RowCount; ++i) {
        // A sum beyond the range of a 64-bit real (a diverging fit) is held
        // as an infinity: its exponential overflows or gives 0.
        double s = 0.0;
        for (int m = 1; m <= d.DimensionCount; ++m) {
          frame::addSaturating<Saturation::AboveLargest>(
              s, ext(state.MU(i, m, k)) * state.NU(j, m, k) * state.PHI(m, k));
        }
        // The terms are added before the exponential is taken, so large ones of opposite sign
        // cancel first: 800 and -795 give exp(5), while exp(800) alone is beyond a 64-bit real.
        const ext count = ext(state.CellWeights(i, j, k)) *
                          frame::checkedExp(ext(state.ColTau(j, k)) + state.ConstantTau(k) +
                                            state.RowTau(i, k) + s);
        // The loops go on after an overflow, so the table is always filled for the current
        // dimensions; the return value alone tells the caller to stop.
        if (std::fabs(count) > kLargest) {
          fitted(i, j, k) = std::numeric_limits<double>::infinity();
          finite = false;
        } else {
          fitted(i, j, k) = f64(count);
        }
      }
    }
  }
  return finite;
}

void sumMargins(std::int32_t selector, const CountTable& table, MarginTable& margin,
                const AssociationState& state) {
  const TableDims& d = state.Dims;
  // For a table of 4 rows, 3 columns and 2 groups, selector 1 clears 3 by 2 entries, selector 2
  // clears 4 by 2 and selector 3 clears 4 by 3. Entries outside that block keep the sums of
  // earlier calls and must not be read.
  const int first = selector == kColumnMargins ? d.ColumnCount : d.RowCount;
  const int second =
      selector == kColumnMargins || selector == kRowMargins ? d.GroupCount : d.ColumnCount;
  for (int b = 1; b <= second; ++b) {
    for (int a = 1; a <= first; ++a) margin(a, b) = 0.0;
  }
  for (int k = 1; k <= d.GroupCount; ++k) {
    for (int j = 1; j <= d.ColumnCount; ++j) {
      for (int i = 1; i <= d.RowCount; ++i) {
        if (!takesPart(state, i, j, k)) continue;
        double& target = selector == kColumnMargins ? margin(j, k)
                         : selector == kRowMargins  ? margin(i, k)
                                                    : margin(i, j);
        frame::addSaturating<Saturation::AboveLargest>(target, table(i, j, k));
      }
    }
  }
}

// The selector must be kRowMargins or kColumnMargins, since the loops below read the margins by
// group. ConstantTau is left alone; both effects are judged against the same observed table.
bool updateMainEffects(std::int32_t selector, AssociationState& state, FittingWork& work) {
  if (!computeFittedCounts(work.stepFitted, state)) return false;
  sumMargins(selector, state.ObservedCounts, work.observedMargin, state);
  sumMargins(selector, work.stepFitted, work.expectedMargin, state);
  const bool rows = selector == kRowMargins;
  const int count = rows ? state.Dims.RowCount : state.Dims.ColumnCount;
  for (int k = 1; k <= state.Dims.GroupCount; ++k) {
    for (int a = 1; a <= count; ++a) {
      double& tau = rows ? state.RowTau(a, k) : state.ColTau(a, k);
      const double observed = work.observedMargin(a, k);
      const double expected = work.expectedMargin(a, k);
      if (!std::isfinite(observed) || !std::isfinite(expected)) continue;
      // With an observed total of 12 and an expected one of 10 the effect grows by 2 / 10 = 0.2.
      // The exact correction would be log(1.2), about 0.182, so repeated cycles are needed to
      // settle.
      tau = newtonStep(tau, ext(observed) - expected, expected);
    }
  }
  return true;
}

// The sums read `other`, PHI and the fitted counts formed at the start, never `updated` itself.
// All dimensions and groups therefore step from the same point, whatever the loop order.
bool updateScores(std::int32_t selector, ScoreTable& updated, const ScoreTable& other,
                  const DimensionFlags& flags, AssociationState& state, FittingWork& work) {
  if (!computeFittedCounts(work.stepFitted, state)) return false;
  const TableDims& d = state.Dims;
  const bool rows = selector == kRowMargins;
  const int ownCount = rows ? d.RowCount : d.ColumnCount;
  const int otherCount = rows ? d.ColumnCount : d.RowCount;
  const CountTable& g = work.stepFitted;
  for (int k = 1; k <= d.GroupCount; ++k) {
    for (int m = 1; m <= d.DimensionCount; ++m) {
      // A pooled dimension sums over all groups for each k, so every group gets the same step and
      // scores that start equal across groups stay equal.
      const bool pooled = flags[m] == 1;
      for (int a = 1; a <= ownCount; ++a) {
        double num = 0.0;
        double den = 0.0;
        for (int b = 1; b <= otherCount; ++b) {
          const int i = rows ? a : b;
          const int j = rows ? b : a;
          const int firstGroup = pooled ? 1 : k;
          const int lastGroup = pooled ? d.GroupCount : k;
          // Each group's terms count when the cell takes part in that group.
          for (int h = firstGroup; h <= lastGroup; ++h) {
            if (!takesPart(state, i, j, h)) continue;
            const ext y = other(b, m, h);
            const ext phi = state.PHI(m, h);
            frame::addSaturating<Saturation::AboveLargest>(
                num, (ext(state.ObservedCounts(i, j, h)) - g(i, j, h)) * y * phi);
            // A single cell with y = 0.5, PHI = 2, fitted count 10 and residual 3 gives num = 3
            // and den = 0.25 x 10 x 4 = 10, a step of 0.3.
            frame::addSaturating<Saturation::AboveLargest>(den, y * y * g(i, j, h) * (phi * phi));
          }
        }
        updated(a, m, k) = newtonStep(updated(a, m, k), num, den);
      }
    }
  }
  return true;
}

// The derivative of a cell's exponent by PHI is MU x NU, and the sums do not read PHI. Writing
// PHI(m, k) inside the loop thus leaves the steps of later dimensions and groups unaffected.
bool updateAssociation(AssociationState& state, FittingWork& work) {
  if (!computeFittedCounts(work.stepFitted, state)) return false;
  const TableDims& d = state.Dims;
  const CountTable& g = work.stepFitted;
  for (int k = 1; k <= d.GroupCount; ++k) {
    for (int m = 1; m <= d.DimensionCount; ++m) {
      const bool pooled = state.Restrictions.PHI[m] == 1;
      const int firstGroup = pooled ? 1 : k;
      const int lastGroup = pooled ? d.GroupCount : k;
      double num = 0.0;
      double den = 0.0;
      for (int j = 1; j <= d.ColumnCount; ++j) {
        for (int i = 1; i <= d.RowCount; ++i) {
          for (int h = firstGroup; h <= lastGroup; ++h) {
            if (!takesPart(state, i, j, h)) continue;
            const ext mu = state.MU(i, m, h);
            const ext nu = state.NU(j, m, h);
            frame::addSaturating<Saturation::AboveLargest>(
                num, (ext(state.ObservedCounts(i, j, h)) - g(i, j, h)) * mu * nu);
            frame::addSaturating<Saturation::AboveLargest>(den, mu * mu * (nu * nu) * g(i, j, h));
          }
        }
      }
      state.PHI(m, k) = newtonStep(state.PHI(m, k), num, den);
    }
  }
  return true;
}

// The change is absolute, so a tolerance of 0.001 asks the same of a count of 10 as of 10000. Call
// this once per cycle: it also stores the new counts as the previous ones, and a second call would
// find a change of 0 and report convergence.
void testConvergence(AssociationState& state, double tolerance) {
  const TableDims& d = state.Dims;
  state.MaxDif = 0.0;
  for (int k = 1; k <= d.GroupCount; ++k) {
    for (int j = 1; j <= d.ColumnCount; ++j) {
      for (int i = 1; i <= d.RowCount; ++i) {
        const double change =
            std::fabs(f64(ext(state.FittedCounts(i, j, k)) - state.PreviousFitted(i, j, k)));
        if (change > state.MaxDif) state.MaxDif = change;
        state.PreviousFitted(i, j, k) = state.FittedCounts(i, j, k);
      }
    }
  }
  state.Converged = state.MaxDif <= tolerance;
}

// Overwrites both margin tables in `work`; nothing in them from an earlier step survives this
// call.
bool fittedTotalsDiffer(const AssociationState& state, double tolerance, FittingWork& work) {
  const TableDims& d = state.Dims;
  for (const std::int32_t selector : {kRowMargins, kColumnMargins}) {
    const bool rows = selector == kRowMargins;
    sumMargins(selector, state.ObservedCounts, work.observedMargin, state);
    sumMargins(selector, state.FittedCounts, work.expectedMargin, state);
    const int count = rows ? d.RowCount : d.ColumnCount;
    const int across = rows ? d.ColumnCount : d.RowCount;
    for (int k = 1; k <= d.GroupCount; ++k) {
      for (int a = 1; a <= count; ++a) {
        const double observed = work.observedMargin(a, k);
        const double expected = work.expectedMargin(a, k);
        // A total beyond the range of a 64-bit real gives no gap to judge.
        if (!std::isfinite(observed) || !std::isfinite(expected)) continue;
        int cells = 0;
        for (int b = 1; b <= across; ++b) {
          if (rows ? takesPart(state, a, b, k) : takesPart(state, b, a, k)) ++cells;
        }
        const ext gap = std::fabs(ext(observed) - expected);
        // With a tolerance of 1E-6 and 5 cells the first bound is 400 x 1E-6 x 5 = 0.002. The
        // relative bound takes over once the observed total exceeds 2000000, where rounding in the
        // sums matters more.
        const ext bound =
            std::max(ext(kTotalGapFactor) * tolerance * cells, ext(1e-9) * std::fabs(observed));
        if (gap > bound) return true;
      }
    }
  }
  return false;
}

CycleOutcome runFittingCycle(std::int32_t cycle, AssociationState& state, FittingWork& work,
                             const FitControl& control) {
  if (!updateMainEffects(kRowMargins, state, work)) return CycleOutcome::NotFinite;
  if (!updateMainEffects(kColumnMargins, state, work)) return CycleOutcome::NotFinite;
  const TableDims& d = state.Dims;
  if (d.DimensionCount >= 1) {
    if (!updateScores(kRowMargins, state.MU, state.NU, state.Restrictions.MU, state, work)) {
      return CycleOutcome::NotFinite;
    }
    if (!updateScores(kColumnMargins, state.NU, state.MU, state.Restrictions.NU, state, work)) {
      return CycleOutcome::NotFinite;
    }
    // Centering and scaling come before the PHI step, so PHI is adjusted to the scores in the form
    // they keep until the next cycle.
    centerScores(state);
    normalizeScores(state.MU, d.RowCount, state.RowWeights, state.Restrictions.MU,
                    !control.orthogonalizeRows, d);
    normalizeScores(state.NU, d.ColumnCount, state.ColWeights, state.Restrictions.NU,
                    !control.orthogonalizeColumns, d);
    if (!updateAssociation(state, work)) return CycleOutcome::NotFinite;
  }
  if (!computeFittedCounts(state.FittedCounts, state)) return CycleOutcome::NotFinite;
  // The first cycle has no earlier table to compare with, so convergence can be reported from
  // cycle 2 at the earliest.
  if (cycle == 1) {
    state.PreviousFitted = state.FittedCounts;
    return CycleOutcome::Continue;
  }
  testConvergence(state, control.tolerance);
  return state.Converged ? CycleOutcome::Converged : CycleOutcome::Continue;
}

}  // namespace association
