// The point contributions section: the contributions of the dimensions to
// the inertia of every row and column point.
#include "association/contributions.h"

#include <cstdint>

#include "association/sections.h"
#include "frame/numeric.h"

namespace association {
namespace {

using frame::ext;
using frame::f64;

static const frame::Layout kContributionTitle{
    "(/'1CONTRIBUTION OF DIMENSIONS TO POINT INERTIA FOR GROUP = ',I3/)"};
static const frame::Layout kRowPointHeading{
    "(/1X,'DIM',5X,'ROW POINT',10X,'CORRELATION',10X,'CONTRIBUTION'/)"};
static const frame::Layout kColPointHeading{
    "(/1X,'DIM',5X,'COL POINT',10X,'CORRELATION',10X,'CONTRIBUTION'/)"};
static const frame::Layout kContributionLine{"(1X,I3,11X,I3,11X,F10.8,12X,F10.8)"};

// The inertia is summed over the dimensions first, since every line of the point divides by it. A
// point of inertia 0 still gets its lines, with kNoValue in both columns.
void printPoint(std::int32_t point, const DimensionValues& x, const DimensionValues& phi,
                frame::Report& report) {
  const double q = pointInertia(x.span(), phi.span());
  for (std::int32_t m = 1; m <= x.count; ++m) {
    const AxisShare share = axisShare(x.values[m - 1], phi.values[m - 1], q);
    report.write(kContributionLine, {m, point, share.correlation.value_or(kNoValue),
                                     share.contribution.value_or(kNoValue)});
  }
}

void printGroup(const AssociationState& state, std::int32_t k, frame::Report& report) {
  const DimensionValues phi = associationOf(state, k);
  report.write(kContributionTitle, {k});
  report.write(kRowPointHeading);
  for (std::int32_t i = 1; i <= state.Dims.RowCount; ++i)
    printPoint(i, rowPoint(state, i, k), phi, report);
  report.write(kPageEject);
  report.write(kColPointHeading);
  for (std::int32_t j = 1; j <= state.Dims.ColumnCount; ++j) {
    printPoint(j, columnPoint(state, j, k), phi, report);
  }
  report.write(kSectionClosingRule);
}

}  // namespace

double pointInertia(std::span<const double> x, std::span<const double> phi) {
  double q = 0.0;
  // The sum is rounded to a 64-bit real after each term, so a different order of dimensions could
  // change the last digits. phi must be at least as long as x.
  for (std::size_t m = 0; m < x.size(); ++m) q = f64(ext(q) + ext(phi[m]) * x[m] * x[m]);
  return q;
}

AxisShare axisShare(double x, double phi, double inertia) {
  AxisShare share;
  // Returns both members empty, which avoids a division by 0.
  if (inertia == 0.0) return share;
  // The correlation keeps the sign of x, and its square loses it. For x = (2, 1) and phi = (0.25,
  // 1) the inertia is 1 + 1 = 2; both correlations are 0.7071 and both contributions 0.5. Over the
  // dimensions of a point the contributions add up to 1, apart from rounding.
  const double c = f64(ext(x) * frame::checkedSqrt(phi) / frame::checkedSqrt(inertia));
  share.correlation = c;
  share.contribution = f64(ext(c) * c);
  return share;
}

void printPointContributions(const AssociationState& state, frame::Report& report) {
  for (std::int32_t k = 1; k <= state.Dims.GroupCount; ++k) {
    // axisShare takes the square root of phi, so a group with a negative association parameter is
    // passed over, title included.
    if (!hasNegativeAssociation(state, k)) printGroup(state, k, report);
  }
}

}  // namespace association
