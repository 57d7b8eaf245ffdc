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
  std::optional<double> slope;          // b
  double residualVariance = 0.0;        // e, never below 0
  std::optional<double> standardError;  // s
  std::optional<double> tValue;         // t
};

struct PairStatistics {
  double sxy = 0.0;  // the weighted sums of x y, x x, y y and (x - y)^2
  double sxx = 0.0;
  double syy = 0.0;
  double sdd = 0.0;
  std::optional<double> correlation;  // none when sxx * syy is 0
  double distance = 0.0;
  Regression first;   // x on y: b1, e1, s1, t1
  Regression second;  // y on x: b2, e2, s2, t2
};

// x and y are the first and second point's scores, w the association
// parameters (all at least 0), on the same two or more dimensions.
PairStatistics computePairStatistics(std::span<const double> x, std::span<const double> y,
                                     std::span<const double> w);

}  // namespace association
