// The pair statistics section: correlations, distances and regressions of
// every row-column, row-row and column-column pair of points.
#include "association/correlations.h"

#include <cstdint>

#include "association/sections.h"
#include "frame/numeric.h"

namespace association {
namespace {

using frame::ext;
using frame::f64;

static const frame::Layout kPairTitle{
    "(/'1CORRELATIONS, DISTANCES, AND REGRESSION COEFFICIENTS FOR GROUP = ',I3/)"};
static const frame::Layout kPairHeading{
    "(/1X,A3,2X,A3,4X,'CORR',5X,'DIST',2(3X,A6,2X,'STDERR',2X,'T-VALUE')/)"};
static const frame::Layout kPairLine{"(1X,I3,2X,I3,1X,F7.4,1X,F8.4,2(1X,F8.4,1X,F7.4,1X,F8.4))"};

// The regression of the point with sum of squares `dependent` on the point
// with sum of squares `regressor`.  A residual variance that rounding leaves
// just below 0 is taken as 0.
Regression regressThroughOrigin(double sxy, double dependent, double regressor, std::int32_t ndim) {
  Regression r;
  // Leaves slope, standard error and t value empty, as each of them needs a division by the
  // regressor's sum of squares.
  if (regressor == 0.0) return r;
  const double b = f64(ext(sxy) / regressor);
  // One slope is estimated from ndim values, which leaves ndim - 1 degrees of freedom, so ndim
  // must be at least 2. With sxy = 4, both sums of squares 5 and two dimensions, the slope is 0.8,
  // the residual variance 5 - 16/5 = 1.8, the standard error sqrt(1.8/5) = 0.6 and the t value
  // 1.3333.
  double e = f64((ext(dependent) - ext(sxy) * sxy / regressor) / (ndim - 1));
  if (e < 0.0) e = 0.0;
  const double s = f64(frame::checkedSqrt(ext(e) / regressor));
  r.slope = b;
  r.residualVariance = e;
  r.standardError = s;
  // An exact fit has a standard error of 0, and the t value then stays empty.
  if (s != 0.0) r.tValue = f64(ext(b) / s);
  return r;
}

void printPair(std::int32_t first, std::int32_t second, const DimensionValues& x,
               const DimensionValues& y, const DimensionValues& w, frame::Report& report) {
  const PairStatistics p = computePairStatistics(x.span(), y.span(), w.span());
  // Turns a missing statistic into kNoValue, so the line keeps its nine numbers and its columns.
  const auto shown = [](const std::optional<double>& v) { return v.value_or(kNoValue); };
  report.write(kPairLine,
               {first, second, shown(p.correlation), p.distance, shown(p.first.slope),
                shown(p.first.standardError), shown(p.first.tValue), shown(p.second.slope),
                shown(p.second.standardError), shown(p.second.tValue)});
}

using PointOf = DimensionValues (*)(const AssociationState&, std::int32_t, std::int32_t);

// Every pair p1 < p2 of the `count` rows or columns of group k.
void printPairsWithin(const AssociationState& state, std::int32_t k, std::int32_t count,
                      PointOf pointOf, const DimensionValues& w, frame::Report& report) {
  for (std::int32_t p1 = 1; p1 <= count; ++p1) {
    // The first point is fetched once and held while the inner loop runs through its partners.
    // Four points give 3 + 2 + 1 = 6 lines; a single point gives none.
    const DimensionValues x = pointOf(state, p1, k);
    for (std::int32_t p2 = p1 + 1; p2 <= count; ++p2) {
      printPair(p1, p2, x, pointOf(state, p2, k), w, report);
    }
  }
}

void printGroup(const AssociationState& state, std::int32_t k, frame::Report& report) {
  const TableDims& d = state.Dims;
  const DimensionValues w = associationOf(state, k);
  report.write(kPairTitle, {k});

  // The first slope belongs to the row point regressed on the column point, the second to the
  // reverse, in the order in which printPair passes them.
  report.write(kPairHeading, {"ROW", "COL", " B-COL", " B-ROW"});
  for (std::int32_t i = 1; i <= d.RowCount; ++i) {
    const DimensionValues x = rowPoint(state, i, k);
    for (std::int32_t j = 1; j <= d.ColumnCount; ++j) {
      printPair(i, j, x, columnPoint(state, j, k), w, report);
    }
  }

  report.write(kPageEject);
  report.write(kPairHeading, {"ROW", "ROW", "B-ROW1", "B-ROW2"});
  printPairsWithin(state, k, d.RowCount, rowPoint, w, report);

  report.write(kPageEject);
  report.write(kPairHeading, {"COL", "COL", "B-COL1", "B-COL2"});
  printPairsWithin(state, k, d.ColumnCount, columnPoint, w, report);

  report.write(kSectionClosingRule);
}

}  // namespace

PairStatistics computePairStatistics(std::span<const double> x, std::span<const double> y,
                                     std::span<const double> w) {
  PairStatistics p;
  // The number of weights sets the number of dimensions, so x and y must be at least as long as w.
  const auto ndim = static_cast<std::int32_t>(w.size());
  for (std::size_t m = 0; m < w.size(); ++m) {
    p.sxy = f64(ext(p.sxy) + ext(w[m]) * x[m] * y[m]);
    p.sxx = f64(ext(p.sxx) + ext(w[m]) * x[m] * x[m]);
    p.syy = f64(ext(p.syy) + ext(w[m]) * y[m] * y[m]);
    // The difference stays in extended precision until its weighted square has been added, so it
    // is not rounded on its own.
    const ext diff = ext(x[m]) - y[m];
    p.sdd = f64(ext(p.sdd) + ext(w[m]) * diff * diff);
  }
  // The product is formed in extended precision, so that two very large or very small sums of
  // squares do not overflow or vanish before the square root is taken.
  const ext product = ext(p.sxx) * p.syy;
  if (product != 0.0) p.correlation = f64(ext(p.sxy) / frame::checkedSqrt(product));
  p.distance = f64(frame::checkedSqrt(p.sdd));
  // The two regressions share sxy and swap the sums of squares: the one passed last is the
  // regressor.
  p.first = regressThroughOrigin(p.sxy, p.sxx, p.syy, ndim);
  p.second = regressThroughOrigin(p.sxy, p.syy, p.sxx, ndim);
  return p;
}

void printPairStatistics(const AssociationState& state, frame::Report& report) {
  for (std::int32_t k = 1; k <= state.Dims.GroupCount; ++k) {
    // The association parameters are the weights of sums whose square roots are taken, so groups
    // with a negative one are left out.
    if (!hasNegativeAssociation(state, k)) printGroup(state, k, report);
  }
}

}  // namespace association
