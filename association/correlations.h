// The statistics of a pair of points over the dimensions of a group, the
// dimensions weighted by the group's association parameters.
#pragma once

#include <optional>
#include <span>

namespace association {

// A regression through the origin of one point's scores on the other's.
// Without a slope (the regressor's weighted sum of squares is 0) none of
// the three values exists; without a standard error the t value is none.
struct Regression {
  std::optional<double> slope;
  double residualVariance = 0.0;  // never below 0
  std::optional<double> standardError;
  std::optional<double> tValue;
};

struct PairStatistics {
  double sxy = 0.0;  // the weighted sums of x y, x x, y y and (x - y)^2
  double sxx = 0.0;
  double syy = 0.0;
  double sdd = 0.0;
  std::optional<double> correlation;  // none when sxx * syy is 0
  double distance = 0.0;
  Regression first;   // the first point's scores on the second's
  Regression second;  // the second point's scores on the first's
};

// x and y are the first and second point's scores, w the association
// parameters (all at least 0), on the same two or more dimensions.
PairStatistics computePairStatistics(std::span<const double> x, std::span<const double> y,
                                     std::span<const double> w);

}  // namespace association
