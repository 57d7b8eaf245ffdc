#include "rates/adjustment.h"

#include <cmath>

#include "frame/numeric.h"

namespace rates {

namespace {

using frame::ext;
using frame::f32;


// The counts as reals and their products.
struct Sizes {
  explicit Sizes(const TableDims& dims)
      : I(static_cast<float>(dims.CompositionCount)),
        J(static_cast<float>(dims.RateGroupCount)),
        K(static_cast<float>(dims.DependentLevelCount)),
        IJ(I * J),
        IK(I * K),
        JK(J * K),
        IJK(I * J * K) {}
  float I, J, K, IJ, IK, JK, IJK;
};

// One record group per composition category with its J taus.
void writeTauSection(const frame::Layout& heading, const Matrix<float, kMaxCompositions, kMaxGroups>& tau,
                     const TableDims& dims, frame::Report& report) {
  static const frame::Layout kTauLine{"(/' COMP LEVEL =',2X,I3,10F10.3)"};
  report.write(heading);
  for (std::int32_t c = 1; c <= dims.CompositionCount; ++c) {
    report.write(kTauLine, {c, tau.row(c, dims.RateGroupCount)});
  }
}

// L(c,g,d) := ln IN(c,g,d) for every cell in use.
void storeLogs(const ThreeWayTable& in, ThreeWayTable& log, const TableDims& dims) {
  for (std::int32_t c = 1; c <= dims.CompositionCount; ++c)
    for (std::int32_t g = 1; g <= dims.RateGroupCount; ++g)
      for (std::int32_t d = 1; d <= dims.DependentLevelCount; ++d)
        log(c, g, d) = f32(frame::checkedLog(in(c, g, d)));
}

// M(c,g) += L over d; A(c) += M over g; B(g) += M over c.
void sumCompositionGroup(const ThreeWayTable& log, AdjustmentWork& w, const TableDims& dims) {
  const std::int32_t I = dims.CompositionCount, J = dims.RateGroupCount, K = dims.DependentLevelCount;
  for (std::int32_t c = 1; c <= I; ++c)
    for (std::int32_t g = 1; g <= J; ++g)
      for (std::int32_t d = 1; d <= K; ++d) w.M(c, g) = f32(ext(w.M(c, g)) + log(c, g, d));
  for (std::int32_t c = 1; c <= I; ++c)
    for (std::int32_t g = 1; g <= J; ++g) w.A[c] = f32(ext(w.A[c]) + w.M(c, g));
  for (std::int32_t g = 1; g <= J; ++g)
    for (std::int32_t c = 1; c <= I; ++c) w.B[g] = f32(ext(w.B[g]) + w.M(c, g));
}

// CD(c,d) += L over g; DS(d) += CD over c; GD(g,d) += L over c.
void sumLevelMargins(const ThreeWayTable& log, AdjustmentWork& w, const TableDims& dims) {
  const std::int32_t I = dims.CompositionCount, J = dims.RateGroupCount, K = dims.DependentLevelCount;
  for (std::int32_t c = 1; c <= I; ++c)
    for (std::int32_t d = 1; d <= K; ++d)
      for (std::int32_t g = 1; g <= J; ++g) w.CD(c, d) = f32(ext(w.CD(c, d)) + log(c, g, d));
  for (std::int32_t d = 1; d <= K; ++d)
    for (std::int32_t c = 1; c <= I; ++c) w.DS[d] = f32(ext(w.DS[d]) + w.CD(c, d));
  for (std::int32_t g = 1; g <= J; ++g)
    for (std::int32_t d = 1; d <= K; ++d)
      for (std::int32_t c = 1; c <= I; ++c) w.GD(g, d) = f32(ext(w.GD(g, d)) + log(c, g, d));
}

void clearLevelMargins(AdjustmentWork& w, const TableDims& dims) {
  for (std::int32_t d = 1; d <= dims.DependentLevelCount; ++d) {
    w.DS[d] = 0.0f;
    for (std::int32_t c = 1; c <= dims.CompositionCount; ++c) w.CD(c, d) = 0.0f;
    for (std::int32_t g = 1; g <= dims.RateGroupCount; ++g) w.GD(g, d) = 0.0f;
  }
}

void clearCompositionGroup(AdjustmentWork& w, const TableDims& dims) {
  for (std::int32_t c = 1; c <= dims.CompositionCount; ++c) {
    w.A[c] = 0.0f;
    for (std::int32_t g = 1; g <= dims.RateGroupCount; ++g) w.M(c, g) = 0.0f;
  }
  for (std::int32_t g = 1; g <= dims.RateGroupCount; ++g) w.B[g] = 0.0f;
  w.S = 0.0f;
}

void crudeRates(const ThreeWayTable& in, ThreeWayTable& out, const TableDims& dims) {
  for (std::int32_t c = 1; c <= dims.CompositionCount; ++c)
    for (std::int32_t g = 1; g <= dims.RateGroupCount; ++g)
      for (std::int32_t d = 1; d <= dims.DependentLevelCount; ++d) out(c, g, d) = in(c, g, d);
}

// Type 1: the partial composition-group association removed.
void partialPurge(const ThreeWayTable& in, ThreeWayTable& out, ThreeWayTable& log, AdjustmentWork& w,
                  const TableDims& dims, const Sizes& n, std::int32_t s, bool noTaus,
                  frame::Report& report) {
  const std::int32_t I = dims.CompositionCount, J = dims.RateGroupCount, K = dims.DependentLevelCount;
  frame::RoundedSum<float> sum;
  for (std::int32_t c = 1; c <= I; ++c)
    for (std::int32_t g = 1; g <= J; ++g)
      for (std::int32_t d = 1; d <= K; ++d) {
        // S takes the logarithm before its rounding.
        ext value = frame::checkedLog(in(c, g, d));
        log(c, g, d) = f32(value);
        sum += value;
      }
  w.S = sum.value;
  sumCompositionGroup(log, w, dims);
  for (std::int32_t c = 1; c <= I; ++c)
    for (std::int32_t g = 1; g <= J; ++g) {
      float lambda = s == 0 ? f32((ext(w.M(c, g)) * n.IJ - ext(w.B[g]) * n.J - ext(w.A[c]) * n.I + w.S) / n.IJK)
                            : f32(((ext(w.M(c, g)) - w.M(c, s)) * n.I - (ext(w.B[g]) - w.B[s])) / n.IK);
      w.Tau(c, g) = f32(frame::checkedExp(lambda));
    }
  if (!noTaus) {
    static const frame::Layout kHeading{"(//' PARTIAL COMPOSITION-GROUP TAUS')"};
    writeTauSection(kHeading, w.Tau, dims, report);
  }
  for (std::int32_t c = 1; c <= I; ++c)
    for (std::int32_t g = 1; g <= J; ++g) {
      float tau = w.Tau(c, g);
      for (std::int32_t d = 1; d <= K; ++d) out(c, g, d) = f32(ext(in(c, g, d)) / tau);
    }
}

// Type 2: the partial composition-group association and the three-factor
// interaction removed.
void partialPurgeWithInteraction(const ThreeWayTable& in, ThreeWayTable& out, ThreeWayTable& log,
                                 AdjustmentWork& w, const TableDims& dims, const Sizes& n,
                                 std::int32_t s) {
  const std::int32_t I = dims.CompositionCount, J = dims.RateGroupCount, K = dims.DependentLevelCount;
  clearLevelMargins(w, dims);
  storeLogs(in, log, dims);
  sumLevelMargins(log, w, dims);
  for (std::int32_t c = 1; c <= I; ++c)
    for (std::int32_t g = 1; g <= J; ++g)
      for (std::int32_t d = 1; d <= K; ++d) {
        ext exponent = s == 0 ? (ext(w.CD(c, d)) * n.IK + ext(w.GD(g, d)) * n.JK - ext(w.DS[d]) * n.K) / n.IJK
                              : ext(log(c, s, d)) - (ext(w.GD(s, d)) - w.GD(g, d)) / n.I;
        out(c, g, d) = f32(frame::checkedExp(exponent));
      }
}

// Type 3: the marginal composition-group association removed; OUT := IN / tau.
void marginalPurge(const ThreeWayTable& in, ThreeWayTable& out, ThreeWayTable& log, AdjustmentWork& w,
                   const TableDims& dims, const Sizes& n, std::int32_t s, bool noTaus,
                   frame::Report& report) {
  const std::int32_t I = dims.CompositionCount, J = dims.RateGroupCount, K = dims.DependentLevelCount;
  for (std::int32_t c = 1; c <= I; ++c)
    for (std::int32_t g = 1; g <= J; ++g)
      for (std::int32_t d = 1; d <= K; ++d) {
        out(c, g, d) = 0.0f;
        log(c, g, d) = 0.0f;
      }
  // N(c,g) accumulates in OUT(c,g,1); V(c,g) = ln N(c,g) is kept in L(c,g,1).
  for (std::int32_t c = 1; c <= I; ++c)
    for (std::int32_t g = 1; g <= J; ++g) {
      for (std::int32_t d = 1; d <= K; ++d) out(c, g, 1) = f32(ext(out(c, g, 1)) + in(c, g, d));
      log(c, g, 1) = f32(frame::checkedLog(out(c, g, 1)));
      w.S = f32(ext(w.S) + log(c, g, 1));
    }
  for (std::int32_t c = 1; c <= I; ++c)
    for (std::int32_t g = 1; g <= J; ++g) w.A[c] = f32(ext(w.A[c]) + log(c, g, 1));
  for (std::int32_t g = 1; g <= J; ++g)
    for (std::int32_t c = 1; c <= I; ++c) w.B[g] = f32(ext(w.B[g]) + log(c, g, 1));
  for (std::int32_t c = 1; c <= I; ++c)
    for (std::int32_t g = 1; g <= J; ++g) {
      ext v = log(c, g, 1);
      float lambda = s == 0 ? f32(v - ext(w.B[g]) / n.I - ext(w.A[c]) / n.J + ext(w.S) / n.IJ)
                            : f32(v - log(c, s, 1) - (ext(w.B[g]) - w.B[s]) / n.I);
      w.M(c, g) = f32(frame::checkedExp(lambda));
    }
  if (!noTaus) {
    static const frame::Layout kHeading{"(//' MARGINAL CG TAUS')"};
    writeTauSection(kHeading, w.M, dims, report);
  }
  for (std::int32_t c = 1; c <= I; ++c)
    for (std::int32_t g = 1; g <= J; ++g)
      for (std::int32_t d = 1; d <= K; ++d) out(c, g, d) = f32(ext(in(c, g, d)) / w.M(c, g));
}

// Type 4: direct standardisation to the standard composition W, kept in A.
void directStandardisation(const ThreeWayTable& in, ThreeWayTable& out, AdjustmentWork& w,
                           const TableDims& dims, const Sizes& n, std::int32_t s) {
  const std::int32_t I = dims.CompositionCount, J = dims.RateGroupCount, K = dims.DependentLevelCount;
  for (std::int32_t c = 1; c <= I; ++c)
    for (std::int32_t g = 1; g <= J; ++g) {
      w.M(c, g) = 0.0f;
      for (std::int32_t d = 1; d <= K; ++d) w.M(c, g) = f32(ext(w.M(c, g)) + in(c, g, d));
    }
  for (std::int32_t c = 1; c <= I; ++c) w.A[c] = 0.0f;
  if (s == 0) {
    for (std::int32_t g = 1; g <= J; ++g) {
      w.B[g] = 0.0f;
      for (std::int32_t c = 1; c <= I; ++c) w.B[g] = f32(ext(w.B[g]) + w.M(c, g));
    }
    for (std::int32_t c = 1; c <= I; ++c) {
      frame::RoundedSum<float> proportions;
      for (std::int32_t g = 1; g <= J; ++g) proportions += ext(w.M(c, g)) / w.B[g];
      w.A[c] = f32(ext(w.B[1]) * proportions.value / n.J);
    }
  } else {
    for (std::int32_t c = 1; c <= I; ++c) w.A[c] = w.M(c, s);
  }
  for (std::int32_t c = 1; c <= I; ++c)
    for (std::int32_t g = 1; g <= J; ++g)
      for (std::int32_t d = 1; d <= K; ++d) out(c, g, d) = f32(ext(in(c, g, d)) * w.A[c] / w.M(c, g));
}

// Type 5, after type 3: the three-factor interaction of the working table
// removed as well.
void removeThreeFactorTerm(const ThreeWayTable& in, ThreeWayTable& out, ThreeWayTable& log,
                           AdjustmentWork& w, const TableDims& dims, const Sizes& n, std::int32_t s) {
  const std::int32_t I = dims.CompositionCount, J = dims.RateGroupCount, K = dims.DependentLevelCount;
  storeLogs(in, log, dims);
  clearCompositionGroup(w, dims);
  clearLevelMargins(w, dims);
  for (std::int32_t c = 1; c <= I; ++c)
    for (std::int32_t g = 1; g <= J; ++g)
      for (std::int32_t d = 1; d <= K; ++d) w.S = f32(ext(w.S) + log(c, g, d));
  sumCompositionGroup(log, w, dims);
  sumLevelMargins(log, w, dims);
  w.S = f32(ext(w.S) / n.IJK);
  for (std::int32_t c = 1; c <= I; ++c)
    for (std::int32_t g = 1; g <= J; ++g)
      for (std::int32_t d = 1; d <= K; ++d) {
        float theta =
            s == 0 ? f32(ext(log(c, g, d)) - ext(w.CD(c, d)) / n.J - ext(w.GD(g, d)) / n.I +
                         ext(w.DS[d]) / n.IJ - ext(w.M(c, g)) / n.K + ext(w.A[c]) / n.JK +
                         ext(w.B[g]) / n.IK - w.S)
                   : f32((ext(log(c, g, d)) - log(c, s, d)) - (ext(w.GD(g, d)) - w.GD(s, d)) / n.I -
                         (ext(w.M(c, g)) - w.M(c, s)) / n.K + (ext(w.B[g]) - w.B[s]) / n.IK);
        out(c, g, d) = f32(ext(out(c, g, d)) / frame::checkedExp(theta));
      }
}

}  // namespace

void AdjustTable(const ThreeWayTable& in, ThreeWayTable& out, ThreeWayTable& log,
                 AdjustmentWork& work, const TableDims& dims, std::int32_t rateType,
                 std::int32_t standardGroup, bool noTaus, frame::Report& report) {
  if (rateType == 0) {
    crudeRates(in, out, dims);
    return;
  }
  const Sizes sizes(dims);
  clearCompositionGroup(work, dims);
  switch (rateType) {
    case 1:
      partialPurge(in, out, log, work, dims, sizes, standardGroup, noTaus, report);
      break;
    case 2:
      partialPurgeWithInteraction(in, out, log, work, dims, sizes, standardGroup);
      break;
    case 3:
      marginalPurge(in, out, log, work, dims, sizes, standardGroup, noTaus, report);
      break;
    case 4:
      directStandardisation(in, out, work, dims, sizes, standardGroup);
      break;
    case 5:
      marginalPurge(in, out, log, work, dims, sizes, standardGroup, noTaus, report);
      removeThreeFactorTerm(in, out, log, work, dims, sizes, standardGroup);
      break;
    default:
      break;
  }
}

void RescaleGroupTotals(ThreeWayTable& table, const std::array<float, kMaxGroups + 1>& groupTotals,
                        const TableDims& dims) {
  if (dims.CompositionCount < 1) return;
  for (std::int32_t g = 1; g <= dims.RateGroupCount; ++g) {
    ext sum = 0;
    for (std::int32_t c = 1; c <= dims.CompositionCount; ++c)
      for (std::int32_t d = 1; d <= dims.DependentLevelCount; ++d) sum += table(c, g, d);
    // An empty group cannot be rescaled; it is left as it is.
    if (sum == 0) continue;
    ext factor = ext(groupTotals[g]) / sum;
    for (std::int32_t c = 1; c <= dims.CompositionCount; ++c)
      for (std::int32_t d = 1; d <= dims.DependentLevelCount; ++d)
        table(c, g, d) = f32(table(c, g, d) * factor);
  }
}

}  // namespace rates
