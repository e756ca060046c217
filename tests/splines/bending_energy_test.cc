// SPDX-License-Identifier: GPL-3.0-or-later
// The bending energy between two group means, its bootstrap and the texts
// that report them. (Against R: tests/splines/thin_plate_spline_test.cc.)
#include "splines/bending_energy.h"

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <functional>
#include <string>

#include "ape_data.h"
#include "disparity/bootstrap.h"
#include "disparity/resampling.h"
#include "geometry/consensus.h"
#include "geometry/distance.h"
#include "platform/error.h"
#include "platform/numeric.h"
#include "splines/thin_plate_spline.h"

namespace morvane {
namespace {

Matrix ape(const std::string& name) { return test_data::apeGroup(name); }

// Six landmarks of an irregular polygon (centroid near the origin, size about
// 3), as one row with a trailing 0.
RowVector base() {
  RowVector x(13);
  x << -1.2, -0.8, 0.9, -1.1, 1.6, 0.2, 0.7, 1.3, -0.5, 1.0, -1.4, 0.3, 0;
  return x;
}

// n copies of the configuration x, each enlarged, turned and moved in its own
// way: the shape never changes.
Matrix copiesOf(const RowVector& x, int n) {
  Matrix g(n, x.size());
  for (int i = 0; i < n; ++i) {
    const std::complex<double> a = std::polar(1.0 + 0.3 * i, 0.7 * i - 1.0);
    const std::complex<double> t(2.0 * i - 3.0, 1.5 - i);
    for (Eigen::Index j = 0; j + 1 < x.size(); j += 2) {
      const std::complex<double> z = a * std::complex<double>(x(j), x(j + 1)) + t;
      g(i, j) = z.real();
      g(i, j + 1) = z.imag();
    }
    g(i, x.size() - 1) = 50.0 + i;
  }
  return g;
}

TEST(BendingEnergy, GroupsThatDifferByAnAffineMapHaveADistanceButNoEnergy) {
  RowVector sheared = base();
  RowVector moved = base();
  for (Eigen::Index j = 0; j + 1 < sheared.size(); j += 2) sheared(j) += 0.4 * sheared(j + 1);
  moved(4) += 0.3;
  moved(5) -= 0.2;
  const Matrix g1 = copiesOf(base(), 5);
  const Bending affine = bendingEnergy(g1, copiesOf(sheared, 4));
  EXPECT_GT(affine.distance, 0.05);
  EXPECT_NEAR(affine.energy, 0, 1e-10);
  // One landmark moved instead: a similar distance, and it bends.
  const Bending bends = bendingEnergy(g1, copiesOf(moved, 4));
  EXPECT_GT(bends.distance, 0.02);
  EXPECT_GT(bends.energy, 0.1);
  // The same shape: neither.
  const Bending same = bendingEnergy(g1, copiesOf(base(), 3));
  EXPECT_NEAR(same.distance, 0, 1e-7);
  EXPECT_NEAR(same.energy, 0, 1e-10);
}

// Every map of a triangle is affine: two groups of three landmarks have a
// distance but no bending energy, in every replicate too.
TEST(BendingEnergy, TrianglesHaveADistanceButNoEnergy) {
  RowVector first(7), second(7);
  first << -1.2, -0.8, 0.9, -1.1, 0.2, 1.3, 0;
  second << -1.0, -0.9, 1.4, -0.6, -0.3, 1.1, 0;
  Matrix g1 = copiesOf(first, 5);
  g1(2, 4) += 0.1;  // a spread, so the replicates differ
  const Matrix g2 = copiesOf(second, 4);
  const Bending b = bendingEnergy(g1, g2);
  EXPECT_EQ(b.energy, 0.0);
  EXPECT_NEAR(b.distance, fullpdist(getconsensuspcafull(g1).y, getconsensuspcafull(g2).y)(0, 0),
              1e-12);
  EXPECT_GT(b.distance, 0.1);
  const BendingBootstrap r = bootstrapBending(g1, g2, 100, 1);
  EXPECT_EQ(r.energy.lower, 0.0);
  EXPECT_EQ(r.energy.upper, 0.0);
  EXPECT_EQ(r.energyPerDistance.lower, 0.0);
  EXPECT_EQ(r.energyPerDistance.upper, 0.0);
  EXPECT_LT(r.distance.lower, r.distance.upper);
}

TEST(BendingEnergy, IsTheDistanceAndEnergyOfTheTwoConsensuses) {
  const Matrix g1 = ape("panf");
  const Matrix g2 = ape("pongof");
  const RowVector m1 = getconsensuspcafull(g1).y;
  const RowVector m2 = getconsensuspcafull(g2).y;
  const Bending b = bendingEnergy(g1, g2);
  EXPECT_EQ(b.distance, fullpdist(m1, m2)(0, 0));
  EXPECT_EQ(b.energy, getpwpcaenergy(m1, m2)(0));
  // The other way round: the distance is the same up to rounding, the
  // energy is not (the spline is of the other mean).
  const Bending back = bendingEnergy(g2, g1);
  EXPECT_NEAR(back.distance, b.distance, 1e-12);
  EXPECT_GT(std::abs(back.energy - b.energy), 1e-3 * b.energy);
}

TEST(BendingEnergy, GroupsOutsideTheDomainAreRefused) {
  const Matrix g = copiesOf(base(), 4);
  Matrix two(3, 5);
  two << copiesOf(base(), 3).leftCols(4), Matrix::Ones(3, 1);
  const struct {
    const char* name;
    std::function<void()> call;
    const char* says;
  } cases[] = {
      {"one specimen first", [&] { bendingEnergy(g.topRows(1), g); }, "the first group has 1"},
      {"one specimen second", [&] { bendingEnergy(g, g.topRows(1)); }, "the second group has 1"},
      {"widths differ", [&] { bendingEnergy(g, g.leftCols(11)); }, "13 numbers, the second's 11"},
      {"two landmarks", [&] { bendingEnergy(two, two); }, "at least three landmarks"},
      {"even width", [&] { bendingEnergy(g.leftCols(12), g.leftCols(12)); }, "got 12"},
      {"too few replicates", [&] { bootstrapBending(g, g, 39, 1); }, "at least 40"},
      {"bootstrap of one specimen", [&] { bootstrapBending(g.topRows(1), g, 40, 1); },
       "the first group has 1"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    try {
      c.call();
      ADD_FAILURE() << "no Error";
    } catch (const Error& e) {
      EXPECT_NE(std::string(e.what()).find(c.says), std::string::npos) << e.what();
    }
  }
}

// The replicates written out again with the free functions, each replicate
// from its own stream: group 1 drawn first, the spline of its mean.
Matrix replicatesByHand(const Matrix& g1, const Matrix& g2, int nboots, std::uint64_t seed) {
  return runReplicates(nboots, 3, seed, [&] {
    return ReplicateStatistic([&](Random& random, Eigen::Ref<RowVector> out) {
      Matrix r1, r2;
      resampleRows(g1, random, r1);
      resampleRows(g2, random, r2);
      const RowVector m1 = getconsensuspcafull(r1).y;
      const RowVector m2 = getconsensuspcafull(r2).y;
      out(0) = fullpdist(m1, m2)(0, 0);
      out(1) = getpwpcaenergy(m1, m2)(0);
      out(2) = out(1) / out(0);
    });
  });
}

TEST(BendingBootstrap, RangesAreTheSecondAndNinetyEighthOfAHundred) {
  const Matrix g1 = ape("gorf");
  const Matrix g2 = ape("pongof");
  const BendingBootstrap r = bootstrapBending(g1, g2, 100, 17);
  const Bending observed = bendingEnergy(g1, g2);
  EXPECT_EQ(r.observed.distance, observed.distance);
  EXPECT_EQ(r.observed.energy, observed.energy);
  EXPECT_EQ(r.nboots, 100);
  EXPECT_EQ(r.nlower, 2);
  EXPECT_EQ(r.nupper, 98);

  const Matrix sorted = sortColumns(replicatesByHand(g1, g2, 100, 17));
  ASSERT_EQ(r.replicates.rows(), 100);
  ASSERT_EQ(r.replicates.cols(), 3);
  for (Eigen::Index i = 0; i < 100; ++i) {
    for (Eigen::Index c = 0; c < 3; ++c) {
      EXPECT_DOUBLE_EQ(r.replicates(i, c), sorted(i, c)) << i << ", " << c;
    }
  }
  const BendingRange ranges[] = {r.distance, r.energy, r.energyPerDistance};
  for (Eigen::Index c = 0; c < 3; ++c) {
    SCOPED_TRACE(c);
    EXPECT_EQ(ranges[c].lower, r.replicates(1, c));
    EXPECT_EQ(ranges[c].upper, r.replicates(97, c));
    EXPECT_LT(ranges[c].lower, ranges[c].upper);
  }
  // Every column sorted on its own: the quotients are not those of the
  // sorted distances and energies.
  EXPECT_NE(r.replicates.col(2), ColVector(r.replicates.col(1).cwiseQuotient(r.replicates.col(0))));

  const BendingBootstrap again = bootstrapBending(g1, g2, 100, 17);
  EXPECT_EQ(again.replicates, r.replicates);
  const BendingBootstrap other = bootstrapBending(g1, g2, 100, 18);
  EXPECT_NE(other.replicates, r.replicates);
}

TEST(BendingBootstrap, ProgressCanStopTheRun) {
  const Matrix g = ape("panm");
  int calls = 0;
  EXPECT_THROW(bootstrapBending(g, ape("panf"), 50, 3,
                                [&](int done, int) {
                                  ++calls;
                                  return done < 5;
                                }),
               Cancelled);
  // The counts come from the calling thread; on several threads they may
  // skip some numbers, never pass the one that stopped the run.
  EXPECT_GE(calls, 1);
  EXPECT_LE(calls, 5);
}

TEST(BendingReports, TextsAsPrinted) {
  const Bending b{0.058630430443938654, 0.84736549189552357};
  EXPECT_EQ(bendingReport(1, "gorf.txt", 2, "gorm.txt", b),
            "For Group 1 from File  gorf.txt \n and Group 2 from File gorm.txt \n "
            "-------------------\n \n The distance between the two group means was 0.05863\n \n "
            "The bending energy from 1st mean to 2nd mean is 0.8474\n \n "
            "The bending energy per unit distance from 1st mean to 2nd mean is 14.45");

  BendingBootstrap r;
  r.observed = b;
  r.distance = {0.0412345678, 0.0798765432};
  r.energy = {0.61234567, 1.1987654321};
  r.energyPerDistance = {12.3456789, 17.0000123};
  EXPECT_EQ(bendingBootstrapReport(3, "panf.txt", 6, "pongom.txt", r),
            "For Group 3 from File  panf.txt \n and Group 6 from File pongom.txt \n "
            "-------------------\n \n The distance between the two group means was 0.05863\n "
            "The 95 percent range of bootstrap distances was 0.04123 to 0.07988\n \n "
            "The bending energy from 1st mean to 2nd mean is 0.8474\n "
            "The 95 percent range of bootstrap bending energies was 0.61235 to 1.1988\n \n "
            "The bending energy per unit distance from 1st mean to 2nd mean is 14.45\n "
            "The 95 percent range of bootstrap bending energy/distance was 12.346 to    17");
}

}  // namespace
}  // namespace morvane
