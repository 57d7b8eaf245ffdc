/*
 * Collapses a three-way table over composition into one rate per group and level, the share of the
 * group's total that falls in that level, then forms weighted sums of the rates and of their
 * logarithms across groups. The computation is a template for two widths and fills arrays owned by
 * the caller; the two writers only print 32-bit results.
 */
#include "rates/rates_contrasts.h"

#include <array>

#include "frame/numeric.h"
#include "rates/precision.h"

namespace rates {

// Needs a nonzero total in each group and, for the logarithm, level sums above 0. Level sums of 30
// and 10 give the total 40, rates 0.75 and 0.25, and log-rates of about -0.2877 and -1.3863.
template <class Real>
void computeRatesAndContrasts(const BasicThreeWayTable<Real>& table, RateResults<Real> results,
                              const ContrastGroupMatrix& coefficients,
                              std::array<Real, kMaxGroups + 1>& groupTotals, const TableDims& dims,
                              std::int32_t contrastCount) {
  using P = Precision<Real>;
  using E = typename P::Eval;
  const std::int32_t I = dims.CompositionCount, J = dims.RateGroupCount,
                     K = dims.DependentLevelCount;
  // The total of each group over c, then d, and the sum of each group and
  // level over c, in one pass; each sum adds its terms in that order.
  std::array<RoundedSum<Real>, kMaxGroups + 1> total{};
  // Kept at evaluation width, unlike the totals, which are rounded to Real after each addition.
  Matrix<E, kMaxGroups, kMaxLevels> sum;
  sum.fill(0);
  for (std::int32_t c = 1; c <= I; ++c)
    for (std::int32_t d = 1; d <= K; ++d)
      for (std::int32_t g = 1; g <= J; ++g) {
        total[g] += table(c, g, d);
        sum(g, d) += table(c, g, d);
      }
  for (std::int32_t g = 1; g <= J; ++g) groupTotals[g] = total[g].value;
  for (std::int32_t g = 1; g <= J; ++g)
    for (std::int32_t d = 1; d <= K; ++d) {
      // The log-rate is the logarithm of the unrounded quotient.
      E quotient = sum(g, d) / groupTotals[g];
      results.rates(g, d) = P::store(quotient);
      results.logRates(g, d) = P::store(P::log(quotient));
    }
  // With a contrastCount of 0 the inner loop is skipped and both contrast arrays keep their old
  // values.
  for (std::int32_t d = 1; d <= K; ++d)
    for (std::int32_t k = 1; k <= contrastCount; ++k) {
      E contrast = 0;
      E logContrast = 0;
      for (std::int32_t g = 1; g <= J; ++g) {
        contrast += E(coefficients(k, g)) * results.rates(g, d);
        // Coefficients 1 and -1 on rates 0.75 and 0.5 give ln(0.75/0.5), about 0.4055, which is
        // not the logarithm of the contrast 0.25. Both sums read the stored, rounded values.
        logContrast += E(coefficients(k, g)) * results.logRates(g, d);
      }
      results.contrasts(k, d) = P::store(contrast);
      results.logContrasts(k, d) = P::store(logContrast);
    }
}

// The template's body is visible only here, so other files can link to just these two widths.
template void computeRatesAndContrasts(const ThreeWayTable&, RateResults<float>,
                                       const ContrastGroupMatrix&,
                                       std::array<float, kMaxGroups + 1>&, const TableDims&,
                                       std::int32_t);
template void computeRatesAndContrasts(const ThreeWayTable64&, RateResults<double>,
                                       const ContrastGroupMatrix&,
                                       std::array<double, kMaxGroups + 1>&, const TableDims&,
                                       std::int32_t);

void writeRateSection(const GroupLevelMatrix& rates, const GroupLevelMatrix& logRates,
                      const TableDims& dims, frame::Report& report) {
  static const frame::Layout kHeading{"(//1X,'GROUP  DEPENDENT          RATE          LOG-RATE'/)"};
  static const frame::Layout kLine{"(1X,I5,6X,I5,4X,F10.4,8X,F10.4)"};
  report.write(frame::kSeparatorRuleAfterEmpty);
  report.write(kHeading);
  for (std::int32_t g = 1; g <= dims.RateGroupCount; ++g)
    for (std::int32_t d = 1; d <= dims.DependentLevelCount; ++d)
      report.write(kLine, {g, d, rates(g, d), logRates(g, d)});
}

// The caller skips this section when there are no contrasts; otherwise the headings would stand
// without lines.
void writeContrastSection(const ContrastLevelMatrix& contrasts,
                          const ContrastLevelMatrix& logContrasts, const TableDims& dims,
                          std::int32_t contrastCount, frame::Report& report) {
  static const frame::Layout kHeading{
      "(//1X,'CONTRAST NO.  DEPENDENT          CONTRAST          LOG-CONTRAST'/)"};
  static const frame::Layout kLine{"(1X,I9,5X,I9,F18.4,F22.4)"};
  report.write(frame::kSeparatorRuleAfterEmpty);
  report.write(kHeading);
  for (std::int32_t k = 1; k <= contrastCount; ++k)
    for (std::int32_t d = 1; d <= dims.DependentLevelCount; ++d)
      report.write(kLine, {k, d, contrasts(k, d), logContrasts(k, d)});
}

}  // namespace rates
