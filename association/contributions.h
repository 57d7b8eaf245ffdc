// The inertia of a point (its adjusted scores' squared length) and the share
// of it that each dimension takes.
#pragma once

#include <optional>
#include <span>

namespace association {

// Q = sum over the dimensions of phi * x^2, in dimension order.
double pointInertia(std::span<const double> x, std::span<const double> phi);

// The correlation c of the point with one axis and its contribution c * c;
// neither exists for a point of inertia 0.
struct AxisShare {
  std::optional<double> correlation;
  std::optional<double> contribution;
};

AxisShare axisShare(double x, double phi, double inertia);

}  // namespace association
