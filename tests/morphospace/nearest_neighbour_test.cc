// SPDX-License-Identifier: GPL-3.0-or-later
// The nearest-neighbour model: distances against the closed form of the full
// Procrustes distance, the model's limits, the simulated sets and the range
// positions, and the report texts.
#include "morphospace/nearest_neighbour.h"

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <string>
#include <vector>

#include "disparity/mean_disparity.h"
#include "platform/error.h"
#include "test_support.h"

namespace morvane {
namespace {

using testing::expectError;

using C = std::complex<double>;

// A centred configuration of unit centroid size from landmarks given as complex
// numbers, with a trailing 999.
RowVector unitConfiguration(std::vector<C> z) {
  // Subtracting the mean landmark first makes size the centroid size. For the unit square, the
  // centre is 0.5+0.5i and each corner is sqrt(0.5) from it, so size = sqrt(2).
  C centre = 0;
  for (const C& p : z) centre += p;
  centre /= static_cast<double>(z.size());
  double size = 0;
  for (C& p : z) {
    p -= centre;
    size += std::norm(p);
  }
  size = std::sqrt(size);
  // x and y alternate for each landmark, followed by the trailing 999. Four landmarks give 9
  // numbers, the width the error messages below expect.
  RowVector row(2 * z.size() + 1);
  for (std::size_t j = 0; j < z.size(); ++j) {
    row(2 * j) = z[j].real() / size;
    row(2 * j + 1) = z[j].imag() / size;
  }
  row(row.size() - 1) = 999;
  return row;
}

// The full Procrustes distance of b fitted onto the centred unit-size a:
// sin rho, cos rho = |sum conj(a_j) b_j| / |b|.
double closedFormDistance(const RowVector& a, const RowVector& b) {
  // Integer division drops the trailing 999: 9 / 2 = 4 landmarks.
  const Eigen::Index k = a.size() / 2;
  C inner = 0;
  double bb = 0;
  C bc = 0;
  // Only b is centred here. a must already be centred and of unit size, as unitConfiguration makes
  // it.
  for (Eigen::Index j = 0; j < k; ++j) bc += C(b(2 * j), b(2 * j + 1));
  bc /= static_cast<double>(k);
  for (Eigen::Index j = 0; j < k; ++j) {
    const C bj = C(b(2 * j), b(2 * j + 1)) - bc;
    inner += std::conj(C(a(2 * j), a(2 * j + 1))) * bj;
    bb += std::norm(bj);
  }
  // Because a has unit size, c is cos rho and the result is sin rho. The max keeps 1 - c*c from
  // going negative by rounding when b is a's shape, which would make the square root NaN.
  const double c = std::abs(inner) / std::sqrt(bb);
  return std::sqrt(std::max(0.0, 1.0 - c * c));
}

Matrix stack(const std::vector<RowVector>& rows) {
  // The first row sets the width, so rows must be non-empty and all of that width.
  Matrix m(static_cast<Eigen::Index>(rows.size()), rows[0].size());
  for (std::size_t i = 0; i < rows.size(); ++i) m.row(static_cast<Eigen::Index>(i)) = rows[i];
  return m;
}

// Four quadrilaterals at different distances from each other.
Matrix fourShapes() {
  return stack({unitConfiguration({{0, 0}, {1, 0}, {1, 1}, {0, 1}}),
                unitConfiguration({{0, 0}, {1.2, 0}, {1, 1}, {0, 1}}),
                unitConfiguration({{0, 0}, {1, 0.3}, {1.1, 1}, {-0.2, 0.8}}),
                unitConfiguration({{0, 0}, {2, 0}, {1.5, 0.5}, {0.5, 0.5}})});
}

TEST(NearestNeighbourDistance, WithinOneSetIsTheClosestOtherConfiguration) {
  // fourShapes gives a square, a stretched square, an irregular quadrilateral and a trapezoid, so
  // the six pairwise distances differ and each row has one nearest other row.
  const Matrix x = fourShapes();
  // true measures x against itself, so each row's zero distance to itself is passed over. The
  // expected values come from the brute-force closed form.
  const RowVector y = nndist(x, x, true);
  ASSERT_EQ(y.size(), 4);
  for (Eigen::Index i = 0; i < 4; ++i) {
    double nearest = INFINITY;
    for (Eigen::Index j = 0; j < 4; ++j) {
      if (j != i) nearest = std::min(nearest, closedFormDistance(x.row(i), x.row(j)));
    }
    EXPECT_NEAR(y(i), nearest, 1e-13) << "row " << i;
  }
}

TEST(NearestNeighbourDistance, ToAnotherSetUsesItsFirstRowsOnly) {
  const Matrix x = fourShapes().topRows(3);
  // Three candidate neighbours; the third is x's first row itself and must be
  // passed over, as a set of m points has only m - 1 neighbours.
  Matrix y(3, x.cols());
  y.row(0) = fourShapes().row(3);
  y.row(1) = unitConfiguration({{0, 0}, {1, 0.1}, {1, 1.1}, {0, 0.9}});
  y.row(2) = x.row(0);
  // With m = 3 rows in x, only y's first m - 1 = 2 rows are candidates, which is why the expected
  // minimum looks at y.row(0) and y.row(1) only.
  const RowVector d = nndist(x, y, false);
  for (Eigen::Index i = 0; i < 3; ++i) {
    const double expected =
        std::min(closedFormDistance(x.row(i), y.row(0)), closedFormDistance(x.row(i), y.row(1)));
    EXPECT_NEAR(d(i), expected, 1e-13) << "row " << i;
  }
  // Had y's third row been used, x.row(0) would have found itself at distance 0.
  EXPECT_GT(d(0), 1e-3);
}

TEST(NearestNeighbourDistance, TwoConfigurationsAreEachOthersNeighbour) {
  const Matrix x = fourShapes().topRows(2);
  const RowVector self = nndist(x, x, true);
  // With two rows, each is the other's only neighbour. The test asks for the same number exactly,
  // not merely within 1e-13.
  EXPECT_EQ(self(0), self(1));
  // For m = 2, a single row of the other set is enough: m - 1 = 1.
  const RowVector other = nndist(x, fourShapes().bottomRows(1), false);
  EXPECT_NEAR(other(0), closedFormDistance(x.row(0), fourShapes().row(3)), 1e-13);
  EXPECT_NEAR(other(1), closedFormDistance(x.row(1), fourShapes().row(3)), 1e-13);
}

TEST(NearestNeighbourDistance, RefusesWhatItCannotMeasure) {
  const Matrix x = fourShapes();
  expectError([&] { nndist(x.topRows(1), x, true); },
              "Nearest-neighbour distances need at least two configurations, got 1");
  expectError([&] { nndist(x, x.topRows(2), false); },  // m - 1 rows needed
              "to another set need at least 3 rows of 9 numbers, got 2 of 9");
  // leftCols(7) keeps the row count at 3 but gives rows of 7 numbers, so the width check fails,
  // not the count check.
  expectError([&] { nndist(x, x.leftCols(7).topRows(3), false); },  // another width
              "to another set need at least 3 rows of 9 numbers, got 3 of 7");
}

TEST(NearestNeighbourModel, SadlerLimitsWidenTheRangeByOneColumnCountth) {
  Matrix points(3, 3);
  points << 1.0, 10.0, 999, 2.0, 10.0, 999, 4.0, 10.0, 999;
  // Column 0 holds 1, 2, 4. Column 1 is constant at 10, and column 2 is the trailing 999.
  const NNModel sadler = nnModel(points, true);
  // nj = 3 columns: true limits (3 * 1 - 4) / 2 = -0.5 and (3 * 4 - 1) / 2 = 5.5.
  EXPECT_DOUBLE_EQ(sadler.meanj(0), 2.5);
  EXPECT_DOUBLE_EQ(sadler.sdj(0), 6.0 / std::sqrt(12.0));
  EXPECT_NEAR(sadler.simjmin(0), -0.5, 1e-14);
  EXPECT_NEAR(sadler.simjmin(0) + sadler.simjrange(0), 5.5, 1e-14);
  // The normal model uses the sample mean 7/3 and the sample sd with divisor n - 1 = 2.
  const NNModel normal = nnModel(points, false);
  EXPECT_DOUBLE_EQ(normal.meanj(0), 7.0 / 3.0);
  EXPECT_DOUBLE_EQ(
      normal.sdj(0),
      std::sqrt(((4.0 / 3) * (4.0 / 3) + (1.0 / 3) * (1.0 / 3) + (5.0 / 3) * (5.0 / 3)) / 2));
  // A constant column gets zero spread under both models, which is how it comes to be drawn as
  // itself.
  for (const NNModel* m : {&sadler, &normal}) {
    EXPECT_EQ(m->meanj(1), 10.0);
    EXPECT_EQ(m->sdj(1), 0.0);
    EXPECT_EQ(m->meanj(2), 999.0);
    EXPECT_EQ(m->simjrange(2), 0.0);
  }
}

// Under every model and range estimate a constant column is drawn as itself,
// and Sadler-style uniform draws stay inside the widened range.
TEST(NearestNeighbourModel, SimulatedSetsKeepConstantColumnsAndSadlerLimits) {
  Matrix points(4, 5);
  // Column 3 is constant at 0.25 and column 4 is the trailing 999. Columns 0 to 2 vary.
  points << 0.3, 1.0, 0.1, 0.25, 999, 0.5, 2.0, -0.4, 0.25, 999, 0.2, 1.5, 0.7, 0.25, 999, 0.9, 0.5,
      0.2, 0.25, 999;
  for (const bool sadler : {true, false}) {
    for (const bool gaussian : {true, false}) {
      SCOPED_TRACE(std::string(sadler ? "Sadler" : "normal") +
                   (gaussian ? " Gaussian" : " uniform"));
      const NNModel model = nnModel(points, sadler);
      // A fresh generator for each model and draw type keeps the four combinations independent of
      // each other's draws.
      Random random(7);
      // nndata has 3 rows, fewer than points' 4, so the set drawn need not match the data's row
      // count.
      Matrix nndata(3, 5);
      for (int draw = 0; draw < 200; ++draw) {
        drawNNSet(model, gaussian, random, nndata);
        for (Eigen::Index j = 0; j < 3; ++j) {
          ASSERT_EQ(nndata(j, 3), 0.25);
          ASSERT_EQ(nndata(j, 4), 999.0);
          if (sadler && !gaussian) {
            for (Eigen::Index k = 0; k < 3; ++k) {
              const double lo = points.col(k).minCoeff(), hi = points.col(k).maxCoeff();
              // The accepted band is the observed range widened by a quarter of itself at each
              // end, plus 1e-12 for rounding.
              ASSERT_GE(nndata(j, k), lo - (hi - lo) / 4 - 1e-12);
              ASSERT_LE(nndata(j, k), hi + (hi - lo) / 4 + 1e-12);
            }
          }
        }
      }
    }
  }
}

TEST(NearestNeighbourModel, RangePositionsRoundBothEndsUp) {
  // Each case's ends match 2.5 and 97.5 percent of n rounded up. For example, 900 gives 22.5 → 23
  // and 877.5 → 878, 10 gives 0.25 → 1 and 9.75 → 10, and 1 gives 1 at both ends.
  const std::vector<std::array<int, 3>> cases = {{100, 3, 98},    {200, 5, 195}, {900, 23, 878},
                                                 {1000, 25, 975}, {10, 1, 10},   {1, 1, 1}};
  for (const auto& [n, lower, upper] : cases) {
    EXPECT_EQ(nnLowerPosition(n), lower) << n;
    EXPECT_EQ(nnUpperPosition(n), upper) << n;
  }
}

TEST(NearestNeighbourModel, TwoPointsHaveNoSpreadOfNeighbourDistances) {
  const Matrix points = fourShapes().topRows(2);
  const NNSimulation r = simulateNearestNeighbours(points, nullptr, {}, 100, 3);
  // The two observed nearest-neighbour distances are the same pair measured twice, so their range
  // and standard deviation are zero.
  EXPECT_EQ(r.orrange, 0.0);
  EXPECT_EQ(r.obstd, 0.0);
  EXPECT_NEAR(r.orignn, closedFormDistance(points.row(0), points.row(1)), 1e-13);
  ASSERT_EQ(r.bsnn.size(), 100);
  // For 100 simulations the positions are 3 and 98, as in the cases above.
  EXPECT_EQ(r.lower, 3);
  EXPECT_EQ(r.upper, 98);
  // Each simulation's set is one point; the two observed means each have it
  // as their neighbour, so the spread of those two distances is not zero.
  EXPECT_GT(r.borange(50), 0.0);
  EXPECT_GT(r.bostd(50), 0.0);
  // The lists come back sorted ascending, so a 1-based range position indexes a quantile directly.
  for (const ColVector* v : {&r.bsnn, &r.pmean, &r.borange, &r.bostd}) {
    EXPECT_TRUE(std::is_sorted(v->data(), v->data() + v->size()));
  }
}

// Two identical points: every simulated point is drawn as that point again,
// so every simulated mean equals the observed one and none is counted as
// smaller.
TEST(NearestNeighbourModel, EqualMeansAreNotCountedAsSmaller) {
  Matrix points(2, 9);
  points.row(0) = fourShapes().row(2);
  points.row(1) = fourShapes().row(2);
  // Both rows are the same shape, so every distance is zero and every draw repeats it. nnord
  // counts only strictly smaller means, so it stays 0.
  const NNSimulation r = simulateNearestNeighbours(points, nullptr, {false, true}, 100, 5);
  EXPECT_EQ(r.bsnn(0), r.orignn);
  EXPECT_EQ(r.bsnn(99), r.orignn);
  EXPECT_EQ(r.nnord, 0);
}

TEST(NearestNeighbourModel, ASeedRepeatsARun) {
  const Matrix points = fourShapes();
  for (const bool gaussian : {true, false}) {
    const NNSimulation a = simulateNearestNeighbours(points, nullptr, {true, gaussian}, 200, 11);
    const NNSimulation b = simulateNearestNeighbours(points, nullptr, {true, gaussian}, 200, 11);
    const NNSimulation c = simulateNearestNeighbours(points, nullptr, {true, gaussian}, 200, 12);
    // The same seed must give identical replicates and count, while a different seed, 12, must
    // change them.
    EXPECT_EQ(a.bsnn, b.bsnn);
    EXPECT_EQ(a.nnord, b.nnord);
    EXPECT_NE(a.bsnn, c.bsnn);
  }
}

// The figure of replicates marks the ends the report prints: the values at
// the model's own range positions, which round both ends up.
TEST(NearestNeighbourModel, ReplicatePanelsMarkTheReportedRanges) {
  // For 150 simulations the positions are ceil(3.75) = 4 and ceil(146.25) = 147. The - 1 below
  // turns them into 0-based indexes.
  const NNSimulation r = simulateNearestNeighbours(fourShapes(), nullptr, {true, true}, 150, 2);
  const ReplicatePanels panels = nearestNeighbourReplicates(r, "the group means");
  EXPECT_EQ(panels.run, "Nearest-neighbour model of the group means (Gaussian), 150 simulations");
  ASSERT_EQ(panels.panels.size(), 4u);
  const ColVector* lists[] = {&r.bsnn, &r.pmean, &r.borange, &r.bostd};
  // Three panels report the observed value. The pmean panel reports the mean of its own list, as
  // the report prints it.
  const double reported[] = {r.orignn, r.pmean.mean(), r.orrange, r.obstd};
  for (std::size_t k = 0; k < 4; ++k) {
    const ReplicatePanel& panel = panels.panels[k];
    ASSERT_EQ(panel.values.size(), 150u);
    EXPECT_EQ(panel.lower, (*lists[k])(nnLowerPosition(150) - 1)) << panel.quantity;
    EXPECT_EQ(panel.upper, (*lists[k])(nnUpperPosition(150) - 1)) << panel.quantity;
    EXPECT_EQ(panel.reported, reported[k]) << panel.quantity;
  }
}

// A hand-built result whose lists are exact multiples of 1..100, so every printed number can be
// worked out by hand.
NNSimulation reportCase() {
  NNSimulation r;
  r.nboots = 100;
  r.orignn = 0.046361;
  r.orrange = 0.036071;
  r.obstd = 0.018442;
  r.nnord = 4;
  r.lower = 3;
  r.upper = 98;
  // Lists 1..100 scaled: position p holds p * scale, so the range ends are
  // 3 * scale and 98 * scale and the standard deviation is known.
  auto list = [](double scale) {
    ColVector v(100);
    // Position p holds p * scale. For bsnn at 1e-3, positions 3 and 98 give the printed 0.003 to
    // 0.098, and the sd is 29.0115e-3, printed as 0.02901.
    for (int i = 0; i < 100; ++i) v(i) = (i + 1) * scale;
    return v;
  };
  r.bsnn = list(1e-3);
  // list(-1e-2) runs from -0.01 down to -1.00. Reversing it makes it ascending, so positions 3 and
  // 98 give -0.98 and -0.03, and its mean is -0.505.
  r.pmean = list(-1e-2).reverse();
  r.borange = list(2e-4);
  r.bostd = list(1e-4);
  return r;
}

TEST(NearestNeighbourReports, TheGroupMeansReport) {
  NNSimulation r = reportCase();
  // Standard deviation of 1..100 is 29.011491975882016.
  EXPECT_EQ(footeNNReport(r), "Using the Foote (1990) Morphospace model\n\n"
                              "Mean Nearest Neighbor Distance: 0.04636\n\n"
                              "Gaussian Model Range 95p 0.003 to 0.098\n"
                              "Standard Error in Gaussian Model 0.02901\n\n"
                              "Number of simulations : 100\n\n"
                              "4 Simulations had smaller mean NN distance\n\n"
                              "Used Normal-Gaussian range estimates\n\n"
                              "The average pmean was -0.505 with range -0.98 to -0.03\n"
                              "The Standard error in pmean was 0.2901\n\n"
                              "Variance Measures of NN distances\n\n"
                              "The observed Range in NN dist was 0.03607\n"
                              "The 95p range of Range over MC was 0.0006 to 0.0196\n"
                              "The Standard Error in Range was 0.005802\n\n"
                              "The observed standard deviation in NN dist was 0.01844\n"
                              "The 95p range of St deviation in NN was 0.0003 to 0.0098\n"
                              "The Standard Error of St deviatin in NN was 0.002901");
}

TEST(NearestNeighbourReports, TheWithinAndSizeReportsDifferWhereTheyShould) {
  NNSimulation r = reportCase();
  // The first option selects Sadler-style limits and the second Gaussian draws, as the report
  // lines checked below show.
  r.options = {true, false};
  const std::string within = footeNNWithinReport(r, 4);
  // rfind with start 0 returns 0 only when the text begins with the prefix.
  EXPECT_EQ(within.rfind("Using the Foote (1990) Morphospace model, within Group 4\n\n", 0), 0u);
  EXPECT_NE(within.find("\n\nUniform Model 95p Range 0.003 to 0.098\n\n"
                        "Uniform Model, Standard Error 0.02901\n\n"),
            std::string::npos)
      << within;
  EXPECT_NE(within.find("Used Sadler-style range estimates"), std::string::npos);
  // The within report prints no standard error for pmean, so the pmean range is followed directly
  // by the variance section.
  EXPECT_EQ(within.find("Standard error in pmean"), std::string::npos);
  EXPECT_NE(within.find("with range -0.98 to -0.03\n\nVariance"), std::string::npos) << within;
  EXPECT_NE(within.find("\nThe Standare Error of NN Range over MC 0.005802\n"), std::string::npos);
  EXPECT_NE(within.find("\nThe 95p range of St deviation in NN was 0.0003 to 0.0098\n"),
            std::string::npos);
  EXPECT_NE(within.find("\nThe Standard Error in the St deviation in NN was 0.002901"),
            std::string::npos);

  // The size-standardized report words its range and error lines differently from the within
  // report for the same numbers.
  r.options = {false, true};
  const std::string size = footeNNSizeReport(r);
  EXPECT_EQ(size.rfind("Using the Foote (1990) Morphospace model, Size standardized\n\n", 0), 0u);
  EXPECT_NE(size.find("\n\nGaussian 95p Model Range 0.003 to 0.098\n\nGaussian, Standard Error "
                      "0.02901\n\n"),
            std::string::npos)
      << size;
  EXPECT_NE(size.find("\nThe Standard Error in Range over MC was 0.005802\n"), std::string::npos);
  EXPECT_NE(size.find("\nThe Standard Error in St deviation in NN was 0.002901"),
            std::string::npos);
  // With uniform draws, each wording switches from Gaussian to Uniform but keeps its layout.
  r.options = {false, false};
  EXPECT_NE(footeNNSizeReport(r).find("\n\nUniform Model Range 0.003 to 0.098\n\nUniform, "
                                      "Standard Error 0.02901\n\n"),
            std::string::npos);
}

}  // namespace
}  // namespace morvane
