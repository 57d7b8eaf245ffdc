// Survey of the totals check after convergence on generated tables: for
// each table (1 to 4 groups, 3 to 10 rows and columns, 1 to 3 dimensions,
// Poisson counts of moderate size around a random association model) the
// fit at the default tolerance, at 1E-6 and at 1E-9, each against the same
// fit at 1E-12.  A line per run: table, rows, columns, groups, dimensions,
// tolerance, converged, cycles, the smallest factor at which the check would
// not warn, the largest relative gap of a total, then for the run at 1E-12:
// converged, cycles, largest relative gap.  Not part of the build:
//
//   g++ -std=c++20 -O2 -ffp-contract=off -I. tests/association/tools/totals_gap_survey.cpp
//       build/association/libassociation.a build/frame/libframe.a -o survey
//   ./survey 300 99 > runs.txt && tests/association/tools/totals_gap_survey.py runs.txt
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <memory>
#include <random>
#include <vector>

#include "association/fitting.h"
#include "association/starting_values.h"

using namespace association;

struct Outcome {
  bool converged;
  int cycles;
  double fcrit;
  double relgap;
};

Outcome runFit(const AssociationState& base, double tol, int maxit, bool orthoRows,
               bool orthoCols) {
  auto s = std::make_unique<AssociationState>(base);
  auto start = std::make_unique<StartingWork>();
  auto work = std::make_unique<FittingWork>();
  computeStartingValues(*s, *start);
  FitControl control{tol, orthoRows, orthoCols};
  CycleOutcome out = CycleOutcome::Continue;
  int cycle = 1;
  for (; cycle <= maxit; ++cycle) {
    out = runFittingCycle(cycle, *s, *work, control);
    if (out != CycleOutcome::Continue) break;
  }
  if (out != CycleOutcome::Converged) computeFittedCounts(s->FittedCounts, *s);
  const TableDims& d = s->Dims;
  double fcrit = 0, relgap = 0;
  for (int sel : {kRowMargins, kColumnMargins}) {
    bool rows = sel == kRowMargins;
    sumMargins(sel, s->ObservedCounts, work->observedMargin, *s);
    sumMargins(sel, s->FittedCounts, work->expectedMargin, *s);
    int count = rows ? d.RowCount : d.ColumnCount, across = rows ? d.ColumnCount : d.RowCount;
    for (int k = 1; k <= d.GroupCount; ++k)
      for (int a = 1; a <= count; ++a) {
        double O = work->observedMargin(a, k), E = work->expectedMargin(a, k);
        if (!std::isfinite(O) || !std::isfinite(E)) {
          relgap = INFINITY;
          continue;
        }
        int n = 0;
        for (int b = 1; b <= across; ++b)
          if ((rows ? s->CellWeights(a, b, k) : s->CellWeights(b, a, k)) > 0) ++n;
        double gap = std::fabs((long double)O - E);
        relgap = std::max(relgap, gap / std::max(1.0, std::fabs(O)));
        if (gap > 1e-9 * std::fabs(O) && tol > 0) fcrit = std::max(fcrit, gap / (tol * n));
      }
  }
  return {out == CycleOutcome::Converged, cycle, fcrit, relgap};
}

int main(int argc, char** argv) {
  int tables = argc > 1 ? atoi(argv[1]) : 300;
  unsigned seed = argc > 2 ? atoi(argv[2]) : 12;
  std::mt19937_64 rng(seed);
  auto uni = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
  std::normal_distribution<double> gauss(0, 1);
  const double tols[3] = {0.0010000000474974513, 1e-6, 1e-9};
  for (int t = 0; t < tables; ++t) {
    auto s = std::make_unique<AssociationState>();
    int nr = uni(3, 10), nc = uni(3, 10), ng = uni(1, 4);
    int nd = std::min(uni(1, 3), std::min(nr, nc) - 1);
    s->Dims = {nr, nc, ng, nd};
    // Counts of moderate size: Poisson around an association model with
    // random margins and scores of up to three dimensions.
    double scale =
        std::exp(std::uniform_real_distribution<double>(std::log(3.0), std::log(80.0))(rng));
    int truedims = uni(0, 3);
    for (int k = 1; k <= ng; ++k) {
      std::vector<double> r(nr + 1), c(nc + 1);
      for (int i = 1; i <= nr; ++i) r[i] = 0.6 * gauss(rng);
      for (int j = 1; j <= nc; ++j) c[j] = 0.6 * gauss(rng);
      std::vector<std::vector<double>> mu(4, std::vector<double>(nr + 1)),
          nu(4, std::vector<double>(nc + 1));
      std::vector<double> phi(4);
      for (int m = 1; m <= truedims; ++m) {
        phi[m] = std::fabs(gauss(rng)) * 0.8 / m;
        for (int i = 1; i <= nr; ++i) mu[m][i] = gauss(rng) * 0.7;
        for (int j = 1; j <= nc; ++j) nu[m][j] = gauss(rng) * 0.7;
      }
      for (int i = 1; i <= nr; ++i)
        for (int j = 1; j <= nc; ++j) {
          double eta = r[i] + c[j];
          for (int m = 1; m <= truedims; ++m) eta += phi[m] * mu[m][i] * nu[m][j];
          double lam = scale * std::exp(eta);
          double v = std::poisson_distribution<long>(std::min(lam, 5000.0))(rng);
          s->ObservedCounts(i, j, k) = std::max(1.0, v);
        }
    }
    const int maxit = 20000;
    Outcome ref = runFit(*s, 1e-12, maxit, true, true);
    for (int ti = 0; ti < 3; ++ti) {
      Outcome o = runFit(*s, tols[ti], maxit, true, true);
      std::printf("%d %d %d %d %d %g %d %d %.4g %.3g | ref %d %d %.3g\n", t, nr, nc, ng, nd,
                  tols[ti], o.converged, o.cycles, o.fcrit, o.relgap, ref.converged, ref.cycles,
                  ref.relgap);
    }
  }
}
