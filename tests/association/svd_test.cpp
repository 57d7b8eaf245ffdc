// The decomposition against its defining identities: A = U diag(S) V',
// U and V orthogonal, S non-negative and non-increasing; the special cases
// (zero rows and columns, bad dimensions, an exhausted sweep budget) and the
// exact outcome of the extended arithmetic.
#include "association/svd.h"

#include <gtest/gtest.h>

#include <cmath>
#include <optional>
#include <string>
#include <vector>

namespace association {
namespace {

constexpr int kCapacity = 8;

struct Decomposition {
  std::vector<double> aStorage = std::vector<double>(kCapacity * kCapacity, 0.0);
  std::vector<double> bStorage = std::vector<double>(kCapacity * kCapacity, 0.0);
  std::vector<double> s = std::vector<double>(kCapacity, -7.0);
  std::vector<double> work = std::vector<double>(2 * kCapacity, 0.0);
  SvdStatus status = SvdStatus::SweepsExhausted;  // never expected here: must be set
  double& a(int i, int j) { return aStorage[(i - 1) + kCapacity * (j - 1)]; }
  double& b(int i, int j) { return bStorage[(i - 1) + kCapacity * (j - 1)]; }
};

// rows[i][j] is A(i+1, j+1); B starts as the identity of order m.
Decomposition decompose(const std::vector<std::vector<double>>& rows) {
  Decomposition d;
  const int m = static_cast<int>(rows.size());
  const int n = m == 0 ? 0 : static_cast<int>(rows[0].size());
  for (int i = 1; i <= m; ++i) {
    for (int j = 1; j <= n; ++j) d.a(i, j) = rows[i - 1][j - 1];
    d.b(i, i) = 1.0;
  }
  computeSingularValueDecomposition(d.aStorage.data(), kCapacity, m, n, d.bStorage.data(),
                                    kCapacity, m, d.s.data(), d.work.data(), d.status);
  return d;
}

struct SvdCase {
  std::string name;
  std::vector<std::vector<double>> rows;
  std::optional<SvdStatus> status;  // none: rounding decides between complete and rank deficient
};

class SvdIdentities : public ::testing::TestWithParam<SvdCase> {};

TEST_P(SvdIdentities, ReconstructsWithOrthogonalFactors) {
  const SvdCase& c = GetParam();
  const int m = static_cast<int>(c.rows.size());
  const int n = static_cast<int>(c.rows[0].size());
  Decomposition d = decompose(c.rows);
  if (c.status) {
    EXPECT_EQ(d.status, *c.status);
  }
  double scale = 1.0;
  for (const auto& row : c.rows) {
    for (double v : row) scale = std::max(scale, std::fabs(v));
  }
  const double eps = 1e-13 * scale;
  for (int k = 1; k <= n; ++k) {
    EXPECT_GE(d.s[k - 1], 0.0) << "S(" << k << ")";
    if (k > 1) {
      EXPECT_LE(d.s[k - 1], d.s[k - 2]) << "S(" << k << ")";
    }
  }
  // V' V = I (n x n), and B = U' is orthogonal (m x m).
  for (int p = 1; p <= n; ++p) {
    for (int q = 1; q <= n; ++q) {
      double dot = 0.0;
      for (int r = 1; r <= n; ++r) dot += d.a(r, p) * d.a(r, q);
      EXPECT_NEAR(dot, p == q ? 1.0 : 0.0, 1e-13) << "V columns " << p << "," << q;
    }
  }
  for (int p = 1; p <= m; ++p) {
    for (int q = 1; q <= m; ++q) {
      double dot = 0.0;
      for (int r = 1; r <= m; ++r) dot += d.b(p, r) * d.b(q, r);
      EXPECT_NEAR(dot, p == q ? 1.0 : 0.0, 1e-13) << "U' rows " << p << "," << q;
    }
  }
  // A(i,j) = sum over k of U(i,k) S(k) V(j,k), U(i,k) = B(k,i).
  for (int i = 1; i <= m; ++i) {
    for (int j = 1; j <= n; ++j) {
      double sum = 0.0;
      for (int k = 1; k <= std::min(m, n); ++k) sum += d.b(k, i) * d.s[k - 1] * d.a(j, k);
      EXPECT_NEAR(sum, c.rows[i - 1][j - 1], eps) << "A(" << i << "," << j << ")";
    }
  }
}

INSTANTIATE_TEST_SUITE_P(
    Matrices, SvdIdentities,
    ::testing::Values(
        SvdCase{"OneByOne", {{-2.0}}, SvdStatus::Complete},
        SvdCase{"Diagonal", {{1.0, 0.0}, {0.0, 3.0}}, SvdStatus::Complete},
        SvdCase{
            "Square", {{4.0, 1.0, -2.0}, {1.0, 2.0, 0.5}, {-2.0, 0.5, 3.0}}, SvdStatus::Complete},
        SvdCase{"Tall",
                {{1, 2, 3}, {4, 5, 6}, {7, 8, 10}, {-1, 0.5, 2}, {3, -2, 1}},
                SvdStatus::Complete},
        SvdCase{"Wide",
                {{1, 2, 3, 4, 5}, {2, -1, 0, 3, 1}, {0.5, 0.25, -3, 2, 2}},
                SvdStatus::Complete},
        SvdCase{"MoreColumnsThanRows", {{1, 2, 3}, {4, 5, 6}}, SvdStatus::Complete},
        SvdCase{"RankDeficient", {{1, 2, 3}, {4, 5, 6}, {5, 7, 9}}, std::nullopt},
        SvdCase{"ZeroColumn", {{1, 0, 2}, {3, 0, 4}, {5, 0, 7}}, SvdStatus::RankDeficient},
        SvdCase{"ZeroFirstColumns", {{0, 0, 2}, {0, 0, 4}, {0, 0, 7}}, SvdStatus::RankDeficient},
        SvdCase{"ZeroRow", {{1, 2, 3}, {0, 0, 0}, {4, 5, 7}}, SvdStatus::RankDeficient},
        SvdCase{"ZeroFirstRow", {{0, 0}, {1, 2}, {3, 5}}, SvdStatus::Complete},
        SvdCase{"DoubleCentred",
                {{0.3, -0.1, -0.2}, {-0.5, 0.2, 0.3}, {0.2, -0.1, -0.1}},
                SvdStatus::RankDeficient},
        SvdCase{"EqualValues", {{2, 0, 0}, {0, 2, 0}, {0, 0, 1}}, SvdStatus::Complete}),
    [](const ::testing::TestParamInfo<SvdCase>& info) { return info.param.name; });

TEST(Svd, OneByOneNegative) {
  Decomposition d = decompose({{-2.0}});
  EXPECT_EQ(d.status, SvdStatus::Complete);
  EXPECT_EQ(d.s[0], 2.0);
  EXPECT_EQ(d.a(1, 1), -1.0);
  EXPECT_EQ(d.b(1, 1), 1.0);
}

TEST(Svd, ZeroMatrixGivesIdentityAndNoChangeToB) {
  Decomposition d = decompose({{0, 0}, {0, 0}, {0, 0}});
  EXPECT_EQ(d.status, SvdStatus::RankDeficient);
  for (int k = 1; k <= 2; ++k) EXPECT_EQ(d.s[k - 1], 0.0);
  for (int i = 1; i <= 2; ++i) {
    for (int j = 1; j <= 2; ++j) EXPECT_EQ(d.a(i, j), i == j ? 1.0 : 0.0);
  }
  for (int i = 1; i <= 3; ++i) {
    for (int j = 1; j <= 3; ++j) EXPECT_EQ(d.b(i, j), i == j ? 1.0 : 0.0);
  }
}

TEST(Svd, ZeroColumnHasUnitVectorOfItsPosition) {
  Decomposition d = decompose({{1, 0, 2}, {3, 0, 4}, {5, 0, 7}});
  EXPECT_EQ(d.s[2], 0.0);
  EXPECT_EQ(d.a(1, 3), 0.0);
  EXPECT_EQ(d.a(2, 3), 1.0);
  EXPECT_EQ(d.a(3, 3), 0.0);
  // The other right vectors have no weight in the zero column.
  EXPECT_EQ(d.a(2, 1), 0.0);
  EXPECT_EQ(d.a(2, 2), 0.0);
}

TEST(Svd, MoreColumnsThanRowsHasZeroThirdValue) {
  Decomposition d = decompose({{1, 2, 3}, {4, 5, 6}});
  EXPECT_EQ(d.status, SvdStatus::Complete);
  EXPECT_NEAR(d.s[2], 0.0, 1e-15);
  EXPECT_GT(d.s[1], 0.1);
}

TEST(Svd, BadDimensionsChangeNothing) {
  for (auto [m, n] : {std::pair{0, 2}, std::pair{2, 0}, std::pair{-1, 1}}) {
    Decomposition d;
    d.a(1, 1) = 5.0;
    d.b(1, 1) = 6.0;
    computeSingularValueDecomposition(d.aStorage.data(), kCapacity, m, n, d.bStorage.data(),
                                      kCapacity, 1, d.s.data(), d.work.data(), d.status);
    EXPECT_EQ(d.status, SvdStatus::BadDimensions);
    EXPECT_EQ(d.a(1, 1), 5.0);
    EXPECT_EQ(d.b(1, 1), 6.0);
    EXPECT_EQ(d.s[0], -7.0);
  }
}

struct GivensCase {
  double a, b, r, c, s;
};

TEST(Svd, GivensRotationBranches) {
  for (const GivensCase& g :
       {GivensCase{3, 4, 5, 0.6, 0.8}, GivensCase{-4, 3, -5, 0.8, -0.6}, GivensCase{0, 0, 0, 1, 0},
        GivensCase{0, -2, -2, 0, 1}, GivensCase{5, 0, 5, 1, 0}}) {
    double a = g.a, c = -9, s = -9;
    computeGivensRotation(a, g.b, c, s);
    EXPECT_DOUBLE_EQ(a, g.r) << g.a << "," << g.b;
    EXPECT_DOUBLE_EQ(c, g.c) << g.a << "," << g.b;
    EXPECT_DOUBLE_EQ(s, g.s) << g.a << "," << g.b;
    double x = g.a, y = g.b;
    applyGivensRotation(c, s, x, y);
    EXPECT_NEAR(x, g.r, 1e-15);
    EXPECT_NEAR(y, 0.0, 1e-15);
  }
}

TEST(Svd, HouseholderReflectorOnThreeFour) {
  double u[2] = {3, 4};
  double up = 0;
  double w[2] = {3, 4};
  buildHouseholderReflector(1, 1, 2, 2, u, 1, up, w, 1, 2, 1);
  EXPECT_DOUBLE_EQ(u[0], -5.0);
  EXPECT_DOUBLE_EQ(up, 8.0);
  EXPECT_DOUBLE_EQ(w[0], -5.0);
  EXPECT_NEAR(w[1], 0.0, 1e-15);
  // Mode 2 applies the same reflector to another vector, keeping its length.
  double w2[2] = {1, 0};
  buildHouseholderReflector(2, 1, 2, 2, u, 1, up, w2, 1, 2, 1);
  EXPECT_NEAR(w2[0], -0.6, 1e-15);
  EXPECT_NEAR(w2[1], -0.8, 1e-15);
}

// Columns of values near 1E-160 give a b = up x u(p) near -4E-319, below the
// normal range of a 64-bit real, whose reciprocal would overflow.  The
// reflection of (1, 2) by the reflector of (3, 4) x 1E-160 is (-2.2, .4):
// with w = (8, 4), w . x = 16 and w . w = 80, x - 2 x 16 / 80 x w.
TEST(Svd, HouseholderOnTinyColumnReflectsExactly) {
  struct Case {
    double scale;
  };
  for (const Case c : {Case{1.0}, Case{1e-160}, Case{1e-200}}) {
    double u[2] = {3 * c.scale, 4 * c.scale};
    double up = 0.0;
    double w[2] = {1, 2};
    buildHouseholderReflector(1, 1, 2, 2, u, 1, up, w, 1, 2, 1);
    EXPECT_NEAR(u[0] / c.scale, -5.0, 1e-12) << c.scale;
    EXPECT_NEAR(w[0], -2.2, 1e-12) << c.scale;
    EXPECT_NEAR(w[1], 0.4, 1e-12) << c.scale;
    // Mode 2 applies the same reflector to a column of ordinary values.
    double w2[2] = {2, -1};
    buildHouseholderReflector(2, 1, 2, 2, u, 1, up, w2, 1, 2, 1);
    EXPECT_NEAR(w2[0], -0.4, 1e-12) << c.scale;
    EXPECT_NEAR(w2[1], -2.2, 1e-12) << c.scale;
  }
}

TEST(Svd, HouseholderDoesNothingOnBadIndices) {
  double u[3] = {3, 4, 5};
  double up = 1.5;
  double w[3] = {1, 2, 3};
  buildHouseholderReflector(1, 2, 2, 3, u, 1, up, w, 1, 3, 1);  // p >= l1
  buildHouseholderReflector(1, 0, 2, 3, u, 1, up, w, 1, 3, 1);  // p <= 0
  buildHouseholderReflector(1, 1, 4, 3, u, 1, up, w, 1, 3, 1);  // l1 > last
  EXPECT_EQ(u[0], 3);
  EXPECT_EQ(up, 1.5);
  EXPECT_EQ(w[0], 1);
}

}  // namespace
}  // namespace association

namespace association {
namespace {

TEST(Svd, RankDeficientSmallestValueVanishes) {
  Decomposition d = decompose({{1, 2, 3}, {4, 5, 6}, {5, 7, 9}});
  EXPECT_LT(d.s[2], 1e-14 * d.s[0]);
  EXPECT_GT(d.s[1], 0.1);
}

}  // namespace
}  // namespace association

namespace association {
namespace {

// Bidiagonal forms with an interior zero on the diagonal: the split finds a
// negligible q(l-1) and cancels e(l) by left rotations of B.
TEST(Svd, DiagonalizationCancelsBehindAZeroDiagonal) {
  struct Bidiagonal {
    std::vector<double> q, e;  // e[0] unused (e(1) is set to 0)
  };
  for (const Bidiagonal& c :
       {Bidiagonal{{1, 0, 2}, {0, 1, 1}}, Bidiagonal{{3, 0, 0, 1}, {0, 2, 1, 4}},
        Bidiagonal{{2, 1, 0, 5}, {0, 0.5, 3, 1}}}) {
    const int n = static_cast<int>(c.q.size());
    std::vector<double> q = c.q, e = c.e;
    std::vector<double> v(n * n, 0.0), b(n * n, 0.0);
    for (int i = 0; i < n; ++i) v[i + n * i] = b[i + n * i] = 1.0;
    SvdStatus status = SvdStatus::SweepsExhausted;
    diagonalizeBidiagonal(q.data(), e.data(), n, v.data(), n, n, b.data(), n, n, status);
    EXPECT_NE(status, SvdStatus::SweepsExhausted);
    for (int k = 1; k < n; ++k) EXPECT_GE(q[k - 1], q[k]);
    // The bidiagonal matrix is U diag(q) V' with U' returned in B.
    for (int i = 1; i <= n; ++i) {
      for (int j = 1; j <= n; ++j) {
        const double want = i == j ? c.q[i - 1] : (j == i + 1 ? c.e[j - 1] : 0.0);
        double got = 0.0;
        for (int k = 1; k <= n; ++k)
          got += b[(k - 1) + n * (i - 1)] * q[k - 1] * v[(j - 1) + n * (k - 1)];
        EXPECT_NEAR(got, want, 1e-13) << "(" << i << "," << j << ")";
      }
    }
  }
}

// Bidiagonal forms whose superdiagonal the sweeps cannot make negligible by
// the extended-precision test: the budget of 10 x n sweeps for the whole
// call runs out (SweepsExhausted) and every later value gets at most one more
// sweep.  Expected values from tests/association/tools/bidiagonal_ext.py,
// which emulates the extended arithmetic exactly; with a budget reset per
// singular value the seven-element case ends differently.
TEST(Svd, SweepBudgetOfTheWholeCallRunsOut) {
  struct Exhausted {
    std::vector<double> q, e;  // on entry; e[0] unused
    std::vector<double> wantQ, wantE;
    std::vector<double> wantV, wantB;  // V by columns, B by rows; empty: not checked
  };
  const double t = std::ldexp(1.0, -59), u = std::ldexp(1.0, -54);
  const std::vector<Exhausted> cases = {
      {{1, 1, 1},
       {0, t, u},
       {1, 1, 0x1.fffffffffffffp-1},
       {0, 0, -0x1.f84fe4cb59bbp-55},
       {-0x1.b53c3b34fe9bdp-1, 0x1.9f6466c56af75p-2, 0x1.4da807a63fdbbp-2, 0x1.d823e53ba4113p-2,
        0x1.c2a7e0f4a4494p-1, 0x1.cd4091f00d6a2p-4, -0x1.edce18e208098p-3, 0x1.f8a13b27e419fp-3,
        -0x1.e09cb8cf9c876p-1},
       {-0x1.b53c3b34fe9bep-1, 0x1.9f6466c56af75p-2, 0x1.4da807a63fdbcp-2, 0x1.d823e53ba4114p-2,
        0x1.c2a7e0f4a4494p-1, 0x1.cd4091f00d69dp-4, -0x1.edce18e20809cp-3, 0x1.f8a13b27e419ep-3,
        -0x1.e09cb8cf9c877p-1}},
      {{1, 1, 1, 1, 1, 1, 1},
       {0, std::ldexp(1.0, -59), std::ldexp(1.0, -3), std::ldexp(1.0, -56), std::ldexp(1.0, -32),
        std::ldexp(1.0, -62), std::ldexp(1.0, -53)},
       {0x1.107fe00e50177p+0, 0x1.0000000080000p+0, 0x1.fffffffffffffp-1, 0x1.fffffffffffffp-1,
        0x1.ffffffffff008p-1, 0x1.ffffffff00001p-1, 0x1.e0ffc022d5c46p-1},
       {0, 0x1.0e4p-59, 0x1.c312aa2bb668p-17, 0, -0x1p-53, 0, 0x1.6a2p-54},
       {},
       {}},
  };
  for (const Exhausted& c : cases) {
    const int n = static_cast<int>(c.q.size());
    std::vector<double> q = c.q, e = c.e;
    std::vector<double> v(n * n, 0.0), b(n * n, 0.0);
    for (int i = 0; i < n; ++i) v[i + n * i] = b[i + n * i] = 1.0;
    SvdStatus status = SvdStatus::Complete;
    diagonalizeBidiagonal(q.data(), e.data(), n, v.data(), n, n, b.data(), n, n, status);
    EXPECT_EQ(status, SvdStatus::SweepsExhausted) << "n = " << n;
    for (int i = 0; i < n; ++i) {
      EXPECT_EQ(q[i], c.wantQ[i]) << "n = " << n << ", q(" << i + 1 << ")";
      EXPECT_EQ(e[i], c.wantE[i]) << "n = " << n << ", e(" << i + 1 << ")";
    }
    for (std::size_t x = 0; x < c.wantV.size(); ++x)
      EXPECT_EQ(v[x], c.wantV[x]) << "V element " << x;
    for (std::size_t x = 0; x < c.wantB.size(); ++x) {
      const int r = static_cast<int>(x) / n, col = static_cast<int>(x) % n;
      EXPECT_EQ(b[r + n * col], c.wantB[x]) << "B(" << r + 1 << "," << col + 1 << ")";
    }
  }
}

// The whole decomposition bit for bit, signs included (they become the signs
// of the printed scores), against tests/association/tools/bidiagonal_ext.py
// run with "svd", which emulates the extended arithmetic exactly.  The
// second matrix is the double-centred log table of the counts (1, 0),
// (0, 0), (1, 10): its second singular value is of the order of rounding,
// so the signs of the vectors hang on the exact arithmetic of every step.
TEST(Svd, ExactOutcomeOfTheExtendedArithmetic) {
  struct Exact {
    std::vector<std::vector<double>> rows;
    std::vector<double> s, v, u;  // V by columns, U' by rows
  };
  const std::vector<Exact> cases = {
      {{{3, 1, 2}, {-1, 4, 0.5}, {2, 2, -3}, {0.25, 1, 1}},
       {0x1.34c77cbbd8450p+2, 0x1.e158e1b9f02a2p+1, 0x1.cb9d8fc646c9fp+1},
       {-0x1.5532e78afbd20p-2, -0x1.df447c39f5ba7p-1, 0x1.ce8376a5581e6p-4, 0x1.d23b20ec77123p-4,
        0x1.43610b79868ccp-4, 0x1.fb104f2a26817p-1, 0x1.df3613a848086p-1, -0x1.5f121f27d22b3p-2,
        -0x1.48ac89d862303p-4},
       {-0x1.6ae66640269a1p-2, -0x1.63fee2c6af165p-1, -0x1.315791aef900ap-1, -0x1.80c64d0f45e2fp-3,
        0x1.46eb3862344a4p-1, 0x1.7bac4efbd975bp-3, -0x1.6005b4df52ff8p-1, 0x1.2aec93486a13cp-2,
        0x1.489a5d47a7d67p-1, -0x1.4eb85a7d7dd38p-1, 0x1.96effa7f2e1a4p-2, -0x1.af67ef56860eep-5,
        -0x1.df6689b7e6350p-3, -0x1.df6689b7e6350p-3, 0x1.df6689b7e6348p-4, 0x1.df6689b7e6350p-1}},
      {{{0x1.57da4b0538deep+1, -0x1.57da4b0538defp+1},
        {-0x1.88f97a4f1c6c7p-1, 0x1.88f97a4f1c6c4p-1},
        {-0x1.eb37d8e2e387ap+0, 0x1.eb37d8e2e3878p+0}},
       {0x1.32c400dfb3964p+2, 0x1.c48c6001f0ac0p-52},
       {-0x1.6a09e667f3bcdp-1, 0x1.6a09e667f3bccp-1, 0x1.6a09e667f3bccp-1, 0x1.6a09e667f3bcdp-1},
       {-0x1.95cedeec53fcfp-1, 0x1.cfc7da32a9212p-3, 0x1.21dce85fa9b4dp-1, -0x1.2d751aa0edef2p-1,
        -0x1.0d1e0cdaee737p-1, -0x1.3a64b9bcedba4p-1, 0x1.44a57f2376644p-3, -0x1.a3da5f0022436p-1,
        0x1.199145b2dd8acp-1}},
  };
  for (const Exact& c : cases) {
    Decomposition d = decompose(c.rows);
    const int m = static_cast<int>(c.rows.size());
    const int n = static_cast<int>(c.rows[0].size());
    EXPECT_EQ(d.status, SvdStatus::Complete);
    for (int j = 1; j <= n; ++j)
      EXPECT_EQ(d.s[j - 1], c.s[j - 1]) << m << "x" << n << " S(" << j << ")";
    for (int col = 1; col <= n; ++col) {
      for (int r = 1; r <= n; ++r) {
        EXPECT_EQ(d.a(r, col), c.v[(col - 1) * n + (r - 1)])
            << m << "x" << n << " V(" << r << "," << col << ")";
      }
    }
    for (int r = 1; r <= m; ++r) {
      for (int col = 1; col <= m; ++col) {
        EXPECT_EQ(d.b(r, col), c.u[(r - 1) * m + (col - 1)])
            << m << "x" << n << " U'(" << r << "," << col << ")";
      }
    }
  }
}

}  // namespace
}  // namespace association
