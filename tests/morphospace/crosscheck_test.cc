// SPDX-License-Identifier: GPL-3.0-or-later
// Morvane's one-group disparity and hierarchical (subclade) disparity against
// values computed independently in R on the ape data. The reference values
// are in tests/data/hierarchical_crosscheck.txt, written by
// scripts/hierarchical_fixture.R (which describes every line and says how to
// rerun it); its means come from the package shapes (procGPA, converged far
// beyond ours) and its distances from procdist.
//
// The analyses are called here as the actions call them, with the ape groups
// in the order of examples/data/apes/groups.chain: the disparity of each
// group on its own, and the partition of the six group means into subclades
// in three ways: gorillas | chimpanzees and orang-utans; gorillas |
// chimpanzees | orang-utans; and gorillas with the chimpanzee females |
// chimpanzee males with the orang-utan females, the orang-utan males in no
// subclade.
#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <string>
#include <vector>

#include "ape_data.h"
#include "crosscheck_fixture.h"
#include "disparity/mean_disparity.h"
#include "morphospace/one_group.h"
#include "morphospace/subclades.h"
#include "platform/types.h"

namespace morvane {
namespace {

const std::vector<std::string>& kGroups = test_data::apeGroupNames();

// How far ours may be from R's, relative to R's value. The gaps are ours, not
// R's: the script checks R's means against the exact (eigenvector) mean to
// 1e-11. Our consensus stops as soon as a pass moves the mean by at most
// k 2^-26 in summed squares (k = 8 landmarks), which on these data leaves the
// mean of a group 1e-8 to 5e-8 from the exact mean in full Procrustes
// distance and the consensus of the six group means 2.7e-7 (see
// tests/geometry/shapes_crosscheck_test.cc and
// tests/disparity/distance_crosscheck_test.cc). Every consensus taken here
// (the groups, the six means, the means of the subclades) stops after its
// second pass, which moves the mean by at most 0.12 times the threshold (the
// first by 1000 times it or more; measured with the loop written again in
// scripts/shapes_fixture.R), so rounding cannot change the number of passes.
// The margins below, ten to twenty times the largest gap measured, are for
// the rounding of other compilers and platforms.
//
// One group: a sum of squared distances about the group's own consensus is
// stationary at the exact consensus, so the consensus's error enters only to
// second order. Largest gap 6.5e-13 (abs 1.7e-15; gorf's value is also the
// within_disparity of distance_crosscheck.txt, digit for digit). Partial
// distances in place of full ones would be off by about 6e-4, a divisor of N
// in place of N - 1 by 3 percent.
constexpr double kOneGroup = 1e-10;
// PDW: stationary at the subclade mean in the same way, so what is left is
// the error of the group means themselves, first order in distances of 0.01
// to 0.04. Largest gap 9.9e-7 (subclade 1 of the partition with a group in
// no subclade).
constexpr double kPDW = 2e-5;
// PDB: n_i d(S_i, G)^2 with G and the subclade mean S_i both iterated
// consensuses, so their errors (G's 2.7e-7 above all) enter the distance to
// first order and its square doubles the relative gap. Largest gap 1.4e-5,
// like the 2.2e-5 of a group mean's squared distance to the consensus of the
// means in distance_crosscheck_test.cc. Partial distances would be off by
// 6e-4 here as well.
constexpr double kPDB = 2e-4;
// PD = PDW + PDB: its relative gap is at most the larger of the two. Largest
// gap 8.0e-6.
constexpr double kPD = 1e-4;
//
// The reports print these to five significant digits (%1.5g), and a gap of
// 1e-5 relative can move the fifth digit: the hierarchical reports print
// ours, not the exactly converged value.

struct Partition {
  int count = 0;
  std::vector<int> list;                   // each group's subclade number
  std::vector<std::vector<double>> block;  // per subclade: PD, PDW, PDB
};

struct Fixture {
  std::vector<std::string> groups;
  std::vector<double> oneGroup;
  std::map<std::string, Partition> partitions;
};

Fixture readFixture() {
  Fixture f;
  for (const test_data::FixtureLine& line :
       test_data::fixtureLines("hierarchical_crosscheck.txt")) {
    if (line.key == "groups") {
      f.groups = line.words;
    } else if (line.key == "one_group") {
      f.oneGroup = line.numbers;
    } else if (line.key == "partition") {
      Partition& p = f.partitions[line.words.at(0)];
      const std::vector<int> v = line.wholeNumbers();
      p.count = v.at(0);
      p.list.assign(v.begin() + 1, v.end());
    } else if (line.key == "subclade") {
      const std::string& name = line.words.at(0);
      const int i = static_cast<int>(line.numbers.at(0));
      Partition& p = f.partitions[name];
      if (i != static_cast<int>(p.block.size()) + 1) {
        ADD_FAILURE() << "subclade " << i << " of partition " << name << " is out of order";
        continue;
      }
      p.block.emplace_back(line.numbers.begin() + 1, line.numbers.end());
    }
  }
  return f;
}

const Fixture& fixture() {
  static const Fixture f = readFixture();
  return f;
}

const std::vector<Matrix>& apes() { return test_data::apeGroups(); }

const Matrix& means() {
  static const Matrix m = groupMeans(apes());
  return m;
}

void expectClose(double ours, double theirs, double tolerance) {
  EXPECT_NEAR(ours, theirs, tolerance * std::abs(theirs));
}

TEST(HierarchicalCrosscheck, FixtureIsForTheseGroups) {
  EXPECT_EQ(fixture().groups, kGroups);
  ASSERT_EQ(apes().size(), kGroups.size());
  for (std::size_t g = 0; g < kGroups.size(); ++g) {
    SCOPED_TRACE(kGroups[g]);
    EXPECT_EQ(apes()[g].cols(), 17);
  }
  EXPECT_EQ(fixture().oneGroup.size(), kGroups.size());
  for (const char* name : {"A", "B", "C"}) {
    SCOPED_TRACE(name);
    ASSERT_EQ(fixture().partitions.count(name), 1u) << "missing from the fixture";
    const Partition& p = fixture().partitions.at(name);
    EXPECT_EQ(p.list.size(), kGroups.size());
    EXPECT_EQ(p.block.size(), static_cast<std::size_t>(p.count));
    for (const std::vector<double>& row : p.block) EXPECT_EQ(row.size(), 3u);
  }
}

TEST(HierarchicalCrosscheck, OneGroupDisparity) {
  const std::vector<double>& r = fixture().oneGroup;
  ASSERT_EQ(r.size(), kGroups.size());
  for (std::size_t g = 0; g < kGroups.size(); ++g) {
    SCOPED_TRACE(kGroups[g]);
    expectClose(oneGroupDisparity(apes()[g]), r[g], kOneGroup);
  }
}

class SubcladeCrosscheckTest : public ::testing::TestWithParam<std::string> {};

TEST_P(SubcladeCrosscheckTest, DisparityOfTheGroupMeans) {
  ASSERT_EQ(fixture().partitions.count(GetParam()), 1u) << "missing from the fixture";
  const Partition& p = fixture().partitions.at(GetParam());
  ASSERT_EQ(p.list.size(), kGroups.size());
  ASSERT_EQ(p.block.size(), static_cast<std::size_t>(p.count));

  const SubcladeDisparity ours = scdisparity(means(), p.list, p.count);
  ASSERT_EQ(ours.dblock.rows(), p.count);
  ASSERT_EQ(ours.dblock.cols(), 3);
  ASSERT_EQ(ours.dcount.size(), static_cast<std::size_t>(p.count));

  const struct {
    const char* name;
    double tolerance;
  } columns[] = {{"PD", kPD}, {"PDW", kPDW}, {"PDB", kPDB}};
  for (int i = 0; i < p.count; ++i) {
    SCOPED_TRACE("subclade " + std::to_string(i + 1));
    int members = 0;
    for (const int s : p.list) members += s == i + 1 ? 1 : 0;
    EXPECT_EQ(ours.dcount[static_cast<std::size_t>(i)], members);
    const std::vector<double>& r = p.block[static_cast<std::size_t>(i)];
    ASSERT_EQ(r.size(), 3u);
    for (Eigen::Index c = 0; c < 3; ++c) {
      SCOPED_TRACE(columns[c].name);
      expectClose(ours.dblock(i, c), r[static_cast<std::size_t>(c)], columns[c].tolerance);
    }
  }

  // The report's totals: every subclade's PD is its PDW plus its PDB, so the
  // totals agree but for the rounding of the sums (a few units in the last
  // place of positive terms; on these partitions 0, 0 and 1.4e-16).
  const double pd = ours.dblock.col(0).sum();
  const double pdw = ours.dblock.col(1).sum();
  const double pdb = ours.dblock.col(2).sum();
  EXPECT_NEAR(pdw + pdb, pd, 1e-15 * pd);
}

INSTANTIATE_TEST_SUITE_P(Apes, SubcladeCrosscheckTest, ::testing::Values("A", "B", "C"));

}  // namespace
}  // namespace morvane
