// The parameter sections of the association report: the estimated
// parameters (always), the cross-products of the scores (option 9), the
// correlations, distances and regressions of pairs of points (option 5) and
// the contributions of the dimensions to the points' inertia (option 6).
#pragma once

#include <array>
#include <cstdint>
#include <limits>
#include <span>

#include "association/state.h"
#include "frame/layout.h"
#include "frame/messages.h"

namespace association {

// All the parameter sections, after the convergence line.
void printParameterSections(const AssociationState& state, frame::Report& report);

// The parts of the sections, in the order they are written.
void printEstimatedParameters(const AssociationState& state, frame::Report& report);
void printNegativeAssociationWarnings(const AssociationState& state, frame::Report& report);
void printCrossDimensionProducts(const AssociationState& state, frame::Report& report);
void printPairStatistics(const AssociationState& state, frame::Report& report);
void printPointContributions(const AssociationState& state, frame::Report& report);

// A field value that has none prints as asterisks filling its field.
inline constexpr double kNoValue = std::numeric_limits<double>::infinity();

// The scores of one row or column point on dimensions 1..NDIM of a group,
// or the association parameters of the group.
struct DimensionValues {
  std::array<double, kMaxDimensions> values{};
  std::int32_t count = 0;
  std::span<const double> span() const { return {values.data(), static_cast<std::size_t>(count)}; }
};

DimensionValues rowPoint(const AssociationState& state, std::int32_t i, std::int32_t k);
DimensionValues columnPoint(const AssociationState& state, std::int32_t j, std::int32_t k);
DimensionValues associationOf(const AssociationState& state, std::int32_t k);

// A group with a negative association parameter on one of its dimensions has
// no adjusted scores on it and is left out of the pair statistics and the
// point contributions.
bool hasNegativeAssociation(const AssociationState& state, std::int32_t k);

// An empty record and a rule of 79 equals signs, closing the estimated
// parameters and each group of the pair statistics and point contributions.
inline const frame::Layout kSectionClosingRule{"(/1X,79('='))"};
inline const frame::Layout kPageEject{"('1')"};

}  // namespace association
