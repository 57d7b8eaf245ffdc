// computeChiSquareTailProbability: the p-value of a chi-square statistic.
#pragma once

#include <cstdint>

namespace loglinear {

// Upper-tail probability of `chiSquare` (at least 0) on `degreesOfFreedom`
// (at least 1): exact for two degrees of freedom, a normal approximation
// otherwise, and 0.501 for a value plainly below the mean.
float computeChiSquareTailProbability(float chiSquare, std::int32_t degreesOfFreedom);

}  // namespace loglinear
