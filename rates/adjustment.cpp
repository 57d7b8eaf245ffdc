#include "rates/adjustment.h"

#include <cmath>

#include "frame/numeric.h"
#include "rates/precision.h"

namespace rates {

namespace {

// The counts as reals and their products.
template <class Real>
struct Sizes {
  explicit Sizes(const TableDims& dims)
      : I(static_cast<Real>(dims.CompositionCount)),
        J(static_cast<Real>(dims.RateGroupCount)),
        K(static_cast<Real>(dims.DependentLevelCount)),
        IJ(I * J),
        IK(I * K),
        JK(J * K),
        IJK(I * J * K) {}
  Real I, J, K, IJ, IK, JK, IJK;
};

// One record group per composition category with its J taus.
template <class Real>
void writeTauSection(const frame::Layout& heading,
                     const Matrix<Real, kMaxCompositions, kMaxGroups>& tau, const TableDims& dims,
                     frame::Report& report) {
  static const frame::Layout kTauLine{"(/' COMP LEVEL =',2X,I3,10F10.3)"};
  report.write(heading);
  for (std::int32_t c = 1; c <= dims.CompositionCount; ++c) {
    report.write(kTauLine, {c, tau.row(c, dims.RateGroupCount)});
  }
}

// log(c,g,d) := ln in(c,g,d) for every cell in use.
template <class Real>
void storeLogs(const BasicThreeWayTable<Real>& in, BasicThreeWayTable<Real>& log,
               const TableDims& dims) {
  using P = Precision<Real>;
  for (std::int32_t d = 1; d <= dims.DependentLevelCount; ++d)
    for (std::int32_t g = 1; g <= dims.RateGroupCount; ++g)
      for (std::int32_t c = 1; c <= dims.CompositionCount; ++c)
        log(c, g, d) = P::store(P::log(in(c, g, d)));
}

// The logarithms of `in`: `known` when the caller holds them, else those that
// storeLogs writes to `log`.
template <class Real>
const BasicThreeWayTable<Real>& logsOf(const BasicThreeWayTable<Real>& in,
                                       BasicThreeWayTable<Real>& log,
                                       const BasicThreeWayTable<Real>* known,
                                       const TableDims& dims) {
  if (known != nullptr) return *known;
  storeLogs(in, log, dims);
  return log;
}

// A(c) += M over g; B(g) += M over c.
template <class Real>
void sumCompositionGroupTotals(AdjustmentWork<Real>& w, const TableDims& dims) {
  using P = Precision<Real>;
  using E = typename Precision<Real>::Eval;
  const std::int32_t I = dims.CompositionCount, J = dims.RateGroupCount;
  for (std::int32_t c = 1; c <= I; ++c)
    for (std::int32_t g = 1; g <= J; ++g) w.A[c] = P::store(E(w.A[c]) + w.M(c, g));
  for (std::int32_t g = 1; g <= J; ++g)
    for (std::int32_t c = 1; c <= I; ++c) w.B[g] = P::store(E(w.B[g]) + w.M(c, g));
}

// DS(d) += CD over c.
template <class Real>
void sumLevelTotals(AdjustmentWork<Real>& w, const TableDims& dims) {
  using P = Precision<Real>;
  using E = typename Precision<Real>::Eval;
  for (std::int32_t d = 1; d <= dims.DependentLevelCount; ++d)
    for (std::int32_t c = 1; c <= dims.CompositionCount; ++c)
      w.DS[d] = P::store(E(w.DS[d]) + w.CD(c, d));
}

// M(c,g) += log over d; A(c) += M over g; B(g) += M over c.
template <class Real>
void sumCompositionGroup(const BasicThreeWayTable<Real>& log, AdjustmentWork<Real>& w,
                         const TableDims& dims) {
  using P = Precision<Real>;
  using E = typename Precision<Real>::Eval;
  const std::int32_t I = dims.CompositionCount, J = dims.RateGroupCount,
                     K = dims.DependentLevelCount;
  for (std::int32_t c = 1; c <= I; ++c)
    for (std::int32_t g = 1; g <= J; ++g)
      for (std::int32_t d = 1; d <= K; ++d) w.M(c, g) = P::store(E(w.M(c, g)) + log(c, g, d));
  sumCompositionGroupTotals(w, dims);
}

// CD(c,d) += log over g; DS(d) += CD over c; GD(g,d) += log over c.
template <class Real>
void sumLevelMargins(const BasicThreeWayTable<Real>& log, AdjustmentWork<Real>& w,
                     const TableDims& dims) {
  using P = Precision<Real>;
  using E = typename Precision<Real>::Eval;
  const std::int32_t I = dims.CompositionCount, J = dims.RateGroupCount,
                     K = dims.DependentLevelCount;
  // The sums of the levels of a composition, and of a group, run side by
  // side; each still adds its terms in the order of its index.
  for (std::int32_t c = 1; c <= I; ++c)
    for (std::int32_t g = 1; g <= J; ++g)
      for (std::int32_t d = 1; d <= K; ++d) {
        w.CD(c, d) = P::store(E(w.CD(c, d)) + log(c, g, d));
        w.GD(g, d) = P::store(E(w.GD(g, d)) + log(c, g, d));
      }
  sumLevelTotals(w, dims);
}

template <class Real>
void clearLevelMargins(AdjustmentWork<Real>& w, const TableDims& dims) {
  for (std::int32_t d = 1; d <= dims.DependentLevelCount; ++d) {
    w.DS[d] = Real(0);
    for (std::int32_t c = 1; c <= dims.CompositionCount; ++c) w.CD(c, d) = Real(0);
    for (std::int32_t g = 1; g <= dims.RateGroupCount; ++g) w.GD(g, d) = Real(0);
  }
}

template <class Real>
void clearCompositionGroup(AdjustmentWork<Real>& w, const TableDims& dims) {
  for (std::int32_t c = 1; c <= dims.CompositionCount; ++c) {
    w.A[c] = Real(0);
    for (std::int32_t g = 1; g <= dims.RateGroupCount; ++g) w.M(c, g) = Real(0);
  }
  for (std::int32_t g = 1; g <= dims.RateGroupCount; ++g) w.B[g] = Real(0);
  w.S = Real(0);
}

template <class Real>
void crudeRates(const BasicThreeWayTable<Real>& in, BasicThreeWayTable<Real>& out,
                const TableDims& dims) {
  for (std::int32_t c = 1; c <= dims.CompositionCount; ++c)
    for (std::int32_t g = 1; g <= dims.RateGroupCount; ++g)
      for (std::int32_t d = 1; d <= dims.DependentLevelCount; ++d) out(c, g, d) = in(c, g, d);
}

// Type 1: the partial composition-group association removed.
template <class Real>
void partialPurge(const BasicThreeWayTable<Real>& in, BasicThreeWayTable<Real>& out,
                  BasicThreeWayTable<Real>& log, const BasicThreeWayTable<Real>* knownLogs,
                  AdjustmentWork<Real>& w, const TableDims& dims, const Sizes<Real>& n,
                  std::int32_t s, bool noTaus, frame::Report& report) {
  using P = Precision<Real>;
  using E = typename Precision<Real>::Eval;
  const std::int32_t I = dims.CompositionCount, J = dims.RateGroupCount,
                     K = dims.DependentLevelCount;
  RoundedSum<Real> sum;
  for (std::int32_t c = 1; c <= I; ++c)
    for (std::int32_t g = 1; g <= J; ++g)
      for (std::int32_t d = 1; d <= K; ++d) {
        if (knownLogs != nullptr) {
          sum += (*knownLogs)(c, g, d);
          continue;
        }
        // S takes the logarithm before its rounding.
        E value = P::log(in(c, g, d));
        log(c, g, d) = P::store(value);
        sum += value;
      }
  w.S = sum.value;
  sumCompositionGroup(knownLogs != nullptr ? *knownLogs : log, w, dims);
  for (std::int32_t c = 1; c <= I; ++c)
    for (std::int32_t g = 1; g <= J; ++g) {
      Real lambda =
          s == 0 ? P::store((E(w.M(c, g)) * n.IJ - E(w.B[g]) * n.J - E(w.A[c]) * n.I + w.S) / n.IJK)
                 : P::store(((E(w.M(c, g)) - w.M(c, s)) * n.I - (E(w.B[g]) - w.B[s])) / n.IK);
      w.tau(c, g) = P::store(P::exp(lambda));
    }
  if (!noTaus) {
    static const frame::Layout kHeading{"(//' PARTIAL COMPOSITION-GROUP TAUS')"};
    writeTauSection(kHeading, w.tau, dims, report);
  }
  for (std::int32_t c = 1; c <= I; ++c)
    for (std::int32_t g = 1; g <= J; ++g) {
      Real tau = w.tau(c, g);
      for (std::int32_t d = 1; d <= K; ++d) out(c, g, d) = P::store(E(in(c, g, d)) / tau);
    }
}

// Type 2: the partial composition-group association and the three-factor
// interaction removed.
template <class Real>
void partialPurgeWithInteraction(const BasicThreeWayTable<Real>& in, BasicThreeWayTable<Real>& out,
                                 BasicThreeWayTable<Real>& scratch,
                                 const BasicThreeWayTable<Real>* knownLogs, AdjustmentWork<Real>& w,
                                 const TableDims& dims, const Sizes<Real>& n, std::int32_t s) {
  using P = Precision<Real>;
  using E = typename Precision<Real>::Eval;
  const std::int32_t I = dims.CompositionCount, J = dims.RateGroupCount,
                     K = dims.DependentLevelCount;
  clearLevelMargins(w, dims);
  const BasicThreeWayTable<Real>& log = logsOf(in, scratch, knownLogs, dims);
  sumLevelMargins(log, w, dims);
  for (std::int32_t c = 1; c <= I; ++c)
    for (std::int32_t g = 1; g <= J; ++g)
      for (std::int32_t d = 1; d <= K; ++d) {
        E exponent = s == 0
                         ? (E(w.CD(c, d)) * n.IK + E(w.GD(g, d)) * n.JK - E(w.DS[d]) * n.K) / n.IJK
                         : E(log(c, s, d)) - (E(w.GD(s, d)) - w.GD(g, d)) / n.I;
        out(c, g, d) = P::store(P::exp(exponent));
      }
}

// Type 3: the marginal composition-group association removed; out := in / tau,
// the taus kept in M.
template <class Real>
void marginalPurge(const BasicThreeWayTable<Real>& in, BasicThreeWayTable<Real>& out,
                   BasicThreeWayTable<Real>& log, AdjustmentWork<Real>& w, const TableDims& dims,
                   const Sizes<Real>& n, std::int32_t s, bool noTaus, frame::Report& report) {
  using P = Precision<Real>;
  using E = typename Precision<Real>::Eval;
  const std::int32_t I = dims.CompositionCount, J = dims.RateGroupCount,
                     K = dims.DependentLevelCount;
  // The logarithm of each composition-group total (the sum over d) is kept
  // in log(c,g,1).
  for (std::int32_t c = 1; c <= I; ++c)
    for (std::int32_t g = 1; g <= J; ++g) {
      Real total = 0;
      for (std::int32_t d = 1; d <= K; ++d) total = P::store(E(total) + in(c, g, d));
      log(c, g, 1) = P::store(P::log(total));
      w.S = P::store(E(w.S) + log(c, g, 1));
    }
  for (std::int32_t c = 1; c <= I; ++c)
    for (std::int32_t g = 1; g <= J; ++g) w.A[c] = P::store(E(w.A[c]) + log(c, g, 1));
  for (std::int32_t g = 1; g <= J; ++g)
    for (std::int32_t c = 1; c <= I; ++c) w.B[g] = P::store(E(w.B[g]) + log(c, g, 1));
  for (std::int32_t c = 1; c <= I; ++c)
    for (std::int32_t g = 1; g <= J; ++g) {
      E v = log(c, g, 1);
      Real lambda = s == 0 ? P::store(v - E(w.B[g]) / n.I - E(w.A[c]) / n.J + E(w.S) / n.IJ)
                           : P::store(v - log(c, s, 1) - (E(w.B[g]) - w.B[s]) / n.I);
      w.M(c, g) = P::store(P::exp(lambda));
    }
  if (!noTaus) {
    static const frame::Layout kHeading{"(//' MARGINAL CG TAUS')"};
    writeTauSection(kHeading, w.M, dims, report);
  }
  for (std::int32_t d = 1; d <= K; ++d)
    for (std::int32_t g = 1; g <= J; ++g)
      for (std::int32_t c = 1; c <= I; ++c) out(c, g, d) = P::store(E(in(c, g, d)) / w.M(c, g));
}

// Type 4: direct standardisation to a standard composition, kept in A: that
// of the standard group, or without one the groups' mean proportions scaled
// to the total of group 1.
template <class Real>
void directStandardisation(const BasicThreeWayTable<Real>& in, BasicThreeWayTable<Real>& out,
                           AdjustmentWork<Real>& w, const TableDims& dims, const Sizes<Real>& n,
                           std::int32_t s) {
  using P = Precision<Real>;
  using E = typename Precision<Real>::Eval;
  const std::int32_t I = dims.CompositionCount, J = dims.RateGroupCount,
                     K = dims.DependentLevelCount;
  for (std::int32_t c = 1; c <= I; ++c)
    for (std::int32_t g = 1; g <= J; ++g) {
      w.M(c, g) = Real(0);
      for (std::int32_t d = 1; d <= K; ++d) w.M(c, g) = P::store(E(w.M(c, g)) + in(c, g, d));
    }
  if (s == 0) {
    for (std::int32_t g = 1; g <= J; ++g) {
      w.B[g] = Real(0);
      for (std::int32_t c = 1; c <= I; ++c) w.B[g] = P::store(E(w.B[g]) + w.M(c, g));
    }
    for (std::int32_t c = 1; c <= I; ++c) {
      RoundedSum<Real> proportions;
      for (std::int32_t g = 1; g <= J; ++g) proportions += E(w.M(c, g)) / w.B[g];
      w.A[c] = P::store(E(w.B[1]) * proportions.value / n.J);
    }
  } else {
    for (std::int32_t c = 1; c <= I; ++c) w.A[c] = w.M(c, s);
  }
  for (std::int32_t c = 1; c <= I; ++c)
    for (std::int32_t g = 1; g <= J; ++g)
      for (std::int32_t d = 1; d <= K; ++d)
        out(c, g, d) = P::store(E(in(c, g, d)) * w.A[c] / w.M(c, g));
}

// S, M(c,g), CD(c,d) and GD(g,d) of the logarithms in one pass, each sum
// adding its terms in the order of the separate sums above (S over c, then
// g, then d; M over d; CD over g; GD over c), then A, B and DS.
template <class Real>
void sumLogMargins(const BasicThreeWayTable<Real>& log, AdjustmentWork<Real>& w,
                   const TableDims& dims) {
  using P = Precision<Real>;
  using E = typename Precision<Real>::Eval;
  const std::int32_t I = dims.CompositionCount, J = dims.RateGroupCount,
                     K = dims.DependentLevelCount;
  clearCompositionGroup(w, dims);
  clearLevelMargins(w, dims);
  Real total = 0;
  for (std::int32_t c = 1; c <= I; ++c)
    for (std::int32_t g = 1; g <= J; ++g) {
      Real compGroup = 0;
      for (std::int32_t d = 1; d <= K; ++d) {
        const Real value = log(c, g, d);
        total = P::store(E(total) + value);
        compGroup = P::store(E(compGroup) + value);
        w.CD(c, d) = P::store(E(w.CD(c, d)) + value);
        w.GD(g, d) = P::store(E(w.GD(g, d)) + value);
      }
      w.M(c, g) = compGroup;
    }
  w.S = total;
  sumCompositionGroupTotals(w, dims);
  sumLevelTotals(w, dims);
}

// Type 5, after type 3: the three-factor interaction of the working table
// removed as well.
template <class Real>
void removeThreeFactorTerm(const BasicThreeWayTable<Real>& in, BasicThreeWayTable<Real>& out,
                           BasicThreeWayTable<Real>& scratch,
                           const BasicThreeWayTable<Real>* knownLogs, AdjustmentWork<Real>& w,
                           const TableDims& dims, const Sizes<Real>& n, std::int32_t s) {
  using P = Precision<Real>;
  using E = typename Precision<Real>::Eval;
  const std::int32_t I = dims.CompositionCount, J = dims.RateGroupCount,
                     K = dims.DependentLevelCount;
  const BasicThreeWayTable<Real>& log = logsOf(in, scratch, knownLogs, dims);
  sumLogMargins(log, w, dims);
  // The mean of no logarithms (a table without cells) is taken as 0.
  w.S = n.IJK == 0 ? Real(0) : P::store(E(w.S) / n.IJK);
  // Each quotient of a margin is formed once, not once per cell; theta keeps
  // its order of terms.
  std::array<E, kMaxLevels + 1> levelTerm{};         // DS(d) / IJ
  Matrix<E, kMaxGroups, kMaxLevels> groupLevelTerm;  // GD(g,d) / I, or its difference to s
  for (std::int32_t d = 1; d <= K; ++d) levelTerm[d] = E(w.DS[d]) / n.IJ;
  for (std::int32_t g = 1; g <= J; ++g)
    for (std::int32_t d = 1; d <= K; ++d)
      groupLevelTerm(g, d) = s == 0 ? E(w.GD(g, d)) / n.I : (E(w.GD(g, d)) - w.GD(s, d)) / n.I;
  std::array<E, kMaxLevels + 1> compLevelTerm{};  // CD(c,d) / J
  for (std::int32_t c = 1; c <= I; ++c) {
    for (std::int32_t d = 1; d <= K; ++d) compLevelTerm[d] = E(w.CD(c, d)) / n.J;
    for (std::int32_t g = 1; g <= J; ++g) {
      const E compGroupTerm = s == 0 ? E(w.M(c, g)) / n.K : (E(w.M(c, g)) - w.M(c, s)) / n.K;
      const E compTerm = E(w.A[c]) / n.JK;
      const E groupTerm = s == 0 ? E(w.B[g]) / n.IK : (E(w.B[g]) - w.B[s]) / n.IK;
      // The row's thetas, then their exponentials, then the quotients, so
      // that the library's calls run back to back.
      std::array<E, kMaxLevels + 1> term;
      for (std::int32_t d = 1; d <= K; ++d) {
        Real theta = s == 0 ? P::store(E(log(c, g, d)) - compLevelTerm[d] - groupLevelTerm(g, d) +
                                       levelTerm[d] - compGroupTerm + compTerm + groupTerm - w.S)
                            : P::store((E(log(c, g, d)) - log(c, s, d)) - groupLevelTerm(g, d) -
                                       compGroupTerm + groupTerm);
        term[d] = theta;
      }
      for (std::int32_t d = 1; d <= K; ++d) term[d] = P::exp(Real(term[d]));
      for (std::int32_t d = 1; d <= K; ++d) out(c, g, d) = P::store(E(out(c, g, d)) / term[d]);
    }
  }
}

}  // namespace

template <class Real>
void adjustTable(const BasicThreeWayTable<Real>& in, BasicThreeWayTable<Real>& out,
                 BasicThreeWayTable<Real>& log, AdjustmentWork<Real>& work, const TableDims& dims,
                 std::int32_t rateType, std::int32_t standardGroup, bool noTaus,
                 frame::Report& report, const BasicThreeWayTable<Real>* knownLogs) {
  if (rateType == 0) {
    crudeRates(in, out, dims);
    return;
  }
  const Sizes<Real> sizes(dims);
  clearCompositionGroup(work, dims);
  switch (rateType) {
    case 1:
      partialPurge(in, out, log, knownLogs, work, dims, sizes, standardGroup, noTaus, report);
      break;
    case 2:
      partialPurgeWithInteraction(in, out, log, knownLogs, work, dims, sizes, standardGroup);
      break;
    case 3:
      marginalPurge(in, out, log, work, dims, sizes, standardGroup, noTaus, report);
      break;
    case 4:
      directStandardisation(in, out, work, dims, sizes, standardGroup);
      break;
    case 5:
      marginalPurge(in, out, log, work, dims, sizes, standardGroup, noTaus, report);
      removeThreeFactorTerm(in, out, log, knownLogs, work, dims, sizes, standardGroup);
      break;
  }
}

template <class Real>
void rescaleGroupTotals(BasicThreeWayTable<Real>& table,
                        const std::array<Real, kMaxGroups + 1>& groupTotals,
                        const TableDims& dims) {
  using P = Precision<Real>;
  using E = typename Precision<Real>::Eval;
  const std::int32_t I = dims.CompositionCount, J = dims.RateGroupCount,
                     K = dims.DependentLevelCount;
  if (I < 1) return;
  // The sum of each group over c, then d; the groups' sums run side by side.
  std::array<E, kMaxGroups + 1> sum{};
  for (std::int32_t c = 1; c <= I; ++c)
    for (std::int32_t d = 1; d <= K; ++d)
      for (std::int32_t g = 1; g <= J; ++g) sum[g] += table(c, g, d);
  for (std::int32_t g = 1; g <= J; ++g) {
    // An empty group cannot be rescaled; it is left as it is.
    if (sum[g] == 0) continue;
    const E factor = E(groupTotals[g]) / sum[g];
    for (std::int32_t d = 1; d <= K; ++d)
      for (std::int32_t c = 1; c <= I; ++c) table(c, g, d) = P::store(table(c, g, d) * factor);
  }
}

template void adjustTable(const ThreeWayTable&, ThreeWayTable&, ThreeWayTable&,
                          AdjustmentWork<float>&, const TableDims&, std::int32_t, std::int32_t,
                          bool, frame::Report&, const ThreeWayTable*);
template void adjustTable(const ThreeWayTable64&, ThreeWayTable64&, ThreeWayTable64&,
                          AdjustmentWork<double>&, const TableDims&, std::int32_t, std::int32_t,
                          bool, frame::Report&, const ThreeWayTable64*);
template void rescaleGroupTotals(ThreeWayTable&, const std::array<float, kMaxGroups + 1>&,
                                 const TableDims&);
template void rescaleGroupTotals(ThreeWayTable64&, const std::array<double, kMaxGroups + 1>&,
                                 const TableDims&);

}  // namespace rates
