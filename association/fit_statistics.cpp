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
using frame::f64;
using frame::Saturation;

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
        // A sum that leaves the range of a 32-bit real has no finite value:
        // it is held as an infinity of its sign and prints as asterisks.
        frame::addSaturating<Saturation::WhereRoundingOverflows>(pearson, diff * diff / fitted);
        if (f > kCountFloor) {
          frame::addSaturating<Saturation::WhereRoundingOverflows>(
              likelihood, ext(f) * frame::checkedLog(ext(f) / fitted));
        }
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
