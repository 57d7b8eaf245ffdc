// The chi-squares of the fit: Pearson and likelihood ratio by group, summed
// in 32-bit reals, and of the whole table.
#include <cmath>
#include <limits>

#include "association/fit_report.h"
#include "association/starting_values.h"
#include "frame/numeric.h"

namespace association {
namespace {

using frame::ext;
using frame::f32;
using frame::f64;

// The smallest magnitude that no longer rounds to a finite 32-bit real.
const ext kBeyondFloat = (ext(2.0) - ext(1.0) / 16777216.0) * 0x1p127L;

// Adds a term to a running sum held as a 32-bit real.  A sum that leaves the
// range of a 32-bit real has no finite value: it is held as an infinity of
// its sign from then on, and prints as asterisks.
void addRounded32(float& sum, ext term) {
  if (std::isinf(sum)) return;
  const ext next = ext(sum) + term;
  if (std::fabs(next) >= kBeyondFloat) {
    sum = next > 0 ? std::numeric_limits<float>::infinity() : -std::numeric_limits<float>::infinity();
    return;
  }
  sum = f32(next);
}

}  // namespace

void computeFitStatistics(AssociationState& state) {
  const TableDims& d = state.Dims;
  const int whole = d.GroupCount + 1;
  state.PearsonByGroup(whole) = 0.0;
  state.LikelihoodRatioByGroup(whole) = 0.0;
  for (int k = 1; k <= d.GroupCount; ++k) {
    float pearson = 0.0f;
    float likelihood = 0.0f;
    for (int j = 1; j <= d.ColumnCount; ++j) {
      for (int i = 1; i <= d.RowCount; ++i) {
        const double f = state.ObservedCounts(i, j, k);
        const double fitted = state.FittedCounts(i, j, k);
        if (!(fitted > 0.0 && state.CellWeights(i, j, k) > 0.0)) continue;
        // A fitted count that overflowed: both statistics have no finite value.
        if (!std::isfinite(fitted)) {
          pearson = std::numeric_limits<float>::infinity();
          if (f > kCountFloor) likelihood = -std::numeric_limits<float>::infinity();
          continue;
        }
        const ext diff = ext(f) - fitted;
        addRounded32(pearson, diff * diff / fitted);
        if (f > kCountFloor) addRounded32(likelihood, ext(f) * frame::checkedLog(ext(f) / fitted));
      }
    }
    state.PearsonByGroup(k) = pearson;
    state.LikelihoodRatioByGroup(k) = f64(ext(2.0) * likelihood);
    state.PearsonByGroup(whole) = f64(ext(state.PearsonByGroup(whole)) + state.PearsonByGroup(k));
    state.LikelihoodRatioByGroup(whole) =
        f64(ext(state.LikelihoodRatioByGroup(whole)) + state.LikelihoodRatioByGroup(k));
  }
}

}  // namespace association
