// SPDX-License-Identifier: GPL-3.0-or-later
// Morvane's observed nearest-neighbour (NN) distances against values computed
// independently in R on the ape data. The reference values are in
// tests/data/nearest_neighbour_crosscheck.txt, written by
// scripts/nearest_neighbour_fixture.R (which describes every line and says
// how to rerun it); its means come from the package shapes (procGPA,
// converged far beyond ours) and its distances from procdist.
//
// nndist is called here as the nearest-neighbour models call it, with the ape
// groups in the order of examples/data/apes/groups.chain: over the six group
// means, and within each group over its specimens fitted onto the group's
// consensus. Each pair is measured once, the later row fitted onto the earlier
// one as given, so a distance is s_i sin(rho_ij) with s_i the centroid size of
// the earlier row: 1 for a group mean, cos(rho_i) for a specimen at angle
// rho_i from its consensus.
#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <string>
#include <vector>

#include "ape_data.h"
#include "crosscheck_fixture.h"
#include "disparity/mean_disparity.h"
#include "geometry/consensus.h"
#include "morphospace/nearest_neighbour.h"
#include "platform/types.h"

namespace morvane {
namespace {

const std::vector<std::string>& kGroups = test_data::apeGroupNames();

// How far ours may be from R's, relative to R's value. The gaps are ours, not
// R's: the script checks R's means against the exact (eigenvector) mean to
// 1e-11. Our consensus stops as soon as a pass moves the mean by at most
// k 2^-26 in summed squares (k = 8 landmarks: 1.2e-7). Every consensus taken
// here, one per group, stops after its second pass, which moves the mean by
// 2e-10 to 1.8e-9 in summed squares, at most 0.015 times the threshold (the
// first by 5e-4 or more; measured with the loop written again in
// scripts/shapes_fixture.R), so rounding cannot change the number of passes.
// The margins below, ten to twenty times the largest gap measured, are for
// the rounding of other compilers and platforms.
//
// The six group means: sin(rho) between two consensuses, each 1e-8 to 5e-8
// from its exact mean in full Procrustes distance (see
// tests/geometry/shapes_crosscheck_test.cc), so a distance of 0.023 to 0.059
// is off by about 1e-7 at most. Largest gap 5.0e-7 (2.9e-8 absolute, the two
// orang-utan means, each the other's nearest neighbour). Partial distances in
// place of full ones would be off by 6.4e-5 to 4.3e-4.
constexpr double kMeans = 1e-5;
// Within a group: the fit onto the consensus only moves, turns and scales a
// specimen, so sin(rho_ij) is a property of the data alone and the one
// inexact factor is the size cos(rho_i) of the earlier row. The specimens sit
// on the last-but-one mean of the iteration, 1.5e-5 to 4.2e-5 from the final
// one (the square root of the second pass's change), and a specimen at
// rho_i = 0.02 to 0.1 from it has its size off by up to about tan(rho_i) times
// that. Largest gap 2.5e-6 (pongof; gorf 7.3e-7, as for its pairwise
// distances in tests/disparity/distance_crosscheck_test.cc). In every group
// the largest gap is that of the sizes themselves to three digits, and the
// loop written again in R gives the same gaps. Unit sizes, the later row's
// size, the product of both sizes or partial distances would be off by
// 3.4e-4 or more.
constexpr double kWithin = 3e-5;
//
// The reports print the mean, range and standard deviation of these to four
// significant digits; on these data ours print as R's do, in all seven sets.

struct Fixture {
  std::vector<std::string> groups;
  std::vector<double> means;
  std::map<std::string, std::vector<double>> within;
};

Fixture readFixture() {
  Fixture f;
  for (const test_data::FixtureLine& line :
       test_data::fixtureLines("nearest_neighbour_crosscheck.txt")) {
    if (line.key == "groups") {
      f.groups = line.words;
    } else if (line.key == "means") {
      f.means = line.numbers;
    } else if (line.key == "within") {
      f.within[line.words.at(0)] = line.numbers;
    }
  }
  return f;
}

const Fixture& fixture() {
  static const Fixture f = readFixture();
  return f;
}

const std::vector<Matrix>& apes() { return test_data::apeGroups(); }

void expectRowsClose(const RowVector& ours, const std::vector<double>& theirs, double tolerance) {
  ASSERT_EQ(ours.size(), static_cast<Eigen::Index>(theirs.size()));
  for (std::size_t i = 0; i < theirs.size(); ++i) {
    SCOPED_TRACE("row " + std::to_string(i + 1));
    EXPECT_NEAR(ours(static_cast<Eigen::Index>(i)), theirs[i], tolerance * std::abs(theirs[i]));
  }
}

TEST(NearestNeighbourCrosscheck, FixtureIsForTheseGroups) {
  EXPECT_EQ(fixture().groups, kGroups);
  ASSERT_EQ(apes().size(), kGroups.size());
  EXPECT_EQ(fixture().means.size(), kGroups.size());
  for (std::size_t g = 0; g < kGroups.size(); ++g) {
    SCOPED_TRACE(kGroups[g]);
    EXPECT_EQ(apes()[g].cols(), 17);
    ASSERT_EQ(fixture().within.count(kGroups[g]), 1u) << "missing from the fixture";
    EXPECT_EQ(fixture().within.at(kGroups[g]).size(), static_cast<std::size_t>(apes()[g].rows()));
  }
}

TEST(NearestNeighbourCrosscheck, GroupMeans) {
  const Matrix means = groupMeans(apes());
  expectRowsClose(nndist(means, means, true), fixture().means, kMeans);
}

class NNWithinCrosscheckTest : public ::testing::TestWithParam<std::size_t> {};

TEST_P(NNWithinCrosscheckTest, FittedSpecimens) {
  const std::size_t g = GetParam();
  SCOPED_TRACE(kGroups[g]);
  ASSERT_EQ(fixture().within.count(kGroups[g]), 1u) << "missing from the fixture";
  const Consensus fitted = getconsensuspcafull(apes()[g]);
  expectRowsClose(nndist(fitted.xpt, fitted.xpt, true), fixture().within.at(kGroups[g]), kWithin);
}

INSTANTIATE_TEST_SUITE_P(Apes, NNWithinCrosscheckTest,
                         ::testing::Range<std::size_t>(0, kGroups.size()),
                         [](const ::testing::TestParamInfo<std::size_t>& info) {
                           return kGroups[info.param];
                         });

}  // namespace
}  // namespace morvane
