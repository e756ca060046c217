// SPDX-License-Identifier: GPL-3.0-or-later
// Subclade files, the partition of disparity into subclades, its bootstrap
// and the texts that report them.
#include "morphospace/subclades.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "disparity/bootstrap.h"
#include "platform/error.h"
#include "test_support.h"

namespace morvane {
namespace {

using testing::expectError;

// Two names follow the count 2, one ending in \r\n; the group lines use a space or a comma, and
// the last gives 7.5 as its subclade.
TEST(SubcladeFile, ReadsCountNamesAndMembers) {
  const SubcladeFile f = readSubcladeFile("2\nApes\r\nMonkeys\n1 2\n2,1\n3 0\n4 7.5\n", "sc.txt");
  EXPECT_TRUE(f.error.empty()) << f.error;
  EXPECT_TRUE(f.headerRead);
  EXPECT_EQ(f.count, 2);
  // Each name keeps its line end, and the \r\n is read as \n.
  EXPECT_EQ(f.names, (std::vector<std::string>{"Apes\n", "Monkeys\n"}));
  // There is one entry per group line, in order; as expected here, "3 0" and "4 7.5" both leave
  // the group in subclade 0.
  EXPECT_EQ(f.members, (std::vector<int>{2, 1, 0, 0}));
}

TEST(SubcladeFile, AFaultNamesItsLineAndKeepsWhatCameBefore) {
  struct Case {
    const char* text;
    const char* error;
    bool headerRead;
    std::vector<int> members;
  };
  const std::vector<Case> cases = {
      {"", "sc.txt is empty: its first line must hold the number of subclades", false, {}},
      {"two\nA\n",
       "sc.txt line 1: \"two\" is not a number of subclades (a whole number from 0)",
       false,
       {}},
      {"1.5\nA\n",
       "sc.txt line 1: \"1.5\" is not a number of subclades (a whole number from 0)",
       false,
       {}},
      {"3\nA\nB\n", "sc.txt line 4: the file ends before the name of subclade 3 of 3", false, {}},
      {"1\nA\n1 1\n2 1\n3\n4 1\n",
       "sc.txt line 5: \"3\" is not a group's line: two numbers, the second the group's subclade "
       "number",
       true,
       {1, 1}},
      {"1\nA\n1 1\n\n",
       "sc.txt line 4: \"\" is not a group's line: two numbers, the second the "
       "group's subclade number",
       true,
       {1}},
      {"1\nA\n1 x\n",
       "sc.txt line 3: \"1 x\" is not a group's line: two numbers, the second the "
       "group's subclade number",
       true,
       {}},
  };
  // The file is read afresh for each case, so nothing from one case is left over for the next.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    const SubcladeFile f = readSubcladeFile(c.text, "sc.txt");
    EXPECT_EQ(f.error, c.error);
    EXPECT_EQ(f.headerRead, c.headerRead);
    EXPECT_EQ(f.members, c.members);
  }
}

// The name keeps its line end: in the listing " has members" starts a new
// line; in the reports strcat drops it, so the next line follows directly.
TEST(SubcladeReports, TheNamesLineEndShowsInTheListingOnly) {
  // Members {2, 1, 0, 1} put groups 2 and 4 (b.txt, d.txt) in subclade 1, Apes, and group 1 in
  // subclade 2; group 3, in subclade 0, is not listed.
  const std::vector<std::string> names = {"Apes\n", "Monkeys\n"};
  EXPECT_EQ(subcladeListing("sc.txt", 2, names, {2, 1, 0, 1}, {"a.txt", "b.txt", "c.txt", "d.txt"}),
            "SubClade File sc.txt Loaded, 2 subclades\n\n"
            "Subclade Apes\n has members\n2 b.txt\n4 d.txt\n\n"
            "Subclade Monkeys\n has members\n1 a.txt");
  // Each row is one subclade's PD, PDW and PDB, with PD = PDW + PDB. The totals are column sums:
  // 0.003 + 0.0005 = 0.0035, and PDW 0.001 + 0.00025 = 0.00125.
  Matrix dblock(2, 3);
  dblock << 0.003, 0.001, 0.002, 0.0005, 0.00025, 0.00025;
  EXPECT_EQ(hierarchicalReport(dblock, names),
            "Hierarchial Disparity has been calculated\n"
            "Total Morphological Disparity 0.0035\n\n"
            "Subclade Apes\nPD=0.003 PDW=0.001  PDB=0.002\n\n"
            "Subclade Monkeys\nPD=0.0005 PDW=0.00025  PDB=0.00025\n\n"
            "Total PDW=0.00125   PDB=0.00225");
}

// Only two files are loaded while a third group is put in subclade 1. Its line is 1 + count +
// group = 1 + 1 + 3 = 5, counting the count line and the one name line.
TEST(SubcladeReports, AListingOfAGroupThatIsNotLoadedNamesItsLine) {
  try {
    subcladeListing("sc.txt", 1, {"A\n"}, {1, 0, 1}, {"a.txt", "b.txt"});
    FAIL() << "no error";
  } catch (const Error& e) {
    EXPECT_STREQ(e.what(), "sc.txt line 5: group 3 is put in subclade 1, but only 2 groups are "
                           "loaded");
  }
  // A group beyond the loaded ones that belongs to no subclade is not listed.
  EXPECT_NO_THROW(subcladeListing("sc.txt", 1, {"A\n"}, {1, 1, 0}, {"a.txt", "b.txt"}));
}

// Eight landmarks of an irregular outline, disturbed by a fixed amount per
// mean so that the means differ.
Matrix means(int n) {
  // Sixteen coordinates are followed by a seventeenth column held at 999, which is not one of the
  // sixteen.
  Matrix m(n, 17);
  const double base[16] = {0,   0,   2,   0.3, 3.1,  1.2, 2.9,  2.8,
                           1.7, 3.4, 0.4, 3,   -0.6, 1.9, -0.5, 0.8};
  for (int i = 0; i < n; ++i) {
    for (int j = 0; j < 16; ++j)
      m(i, j) = base[j] + 0.2 * std::sin(1.3 * j + 2.1 * i + 0.4 * i * i);
    m(i, 16) = 999;
  }
  return m;
}

// Six means are split two and four, and dcount gives those sizes. PD must equal PDW + PDB exactly
// per row, and both parts must be positive, so neither part is zero by construction.
TEST(HierarchicalDisparity, WithinAndBetweenAddUpToEachPartialDisparity) {
  const SubcladeDisparity d = scdisparity(means(6), std::vector<int>{1, 1, 2, 2, 2, 2}, 2);
  ASSERT_EQ(d.dblock.rows(), 2);
  EXPECT_EQ(d.dcount, (std::vector<int>{2, 4}));
  for (Eigen::Index i = 0; i < 2; ++i) {
    EXPECT_EQ(d.dblock(i, 0), d.dblock(i, 1) + d.dblock(i, 2));
    EXPECT_GT(d.dblock(i, 1), 0);
    EXPECT_GT(d.dblock(i, 2), 0);
  }
  EXPECT_DOUBLE_EQ(d.dblock.col(1).sum() + d.dblock.col(2).sum(), d.dblock.col(0).sum());
}

// A group in no subclade adds to no subclade's disparity but to the divisor:
// the within parts shrink by (ng - 1) / ng, as the members' spread about their
// own mean does not depend on the other groups.
TEST(HierarchicalDisparity, AGroupInNoSubcladeCountsInTheDivisorOnly) {
  const Matrix five = means(5);
  const SubcladeDisparity four = scdisparity(five.topRows(4), std::vector<int>{1, 1, 2, 2}, 2);
  const SubcladeDisparity all = scdisparity(five, std::vector<int>{1, 1, 2, 2, 0}, 2);
  EXPECT_EQ(all.dcount, four.dcount);
  for (Eigen::Index i = 0; i < 2; ++i) {
    // The divisor is one less than the number of groups: 3 with four groups, 4 with five. An
    // unplaced fifth group therefore scales PDW by 3/4, with a relative tolerance of 1e-9.
    EXPECT_NEAR(all.dblock(i, 1), four.dblock(i, 1) * 3.0 / 4.0, 1e-9 * four.dblock(i, 1));
  }
  // With every group in one subclade the subclade mean is the grand mean and
  // PDB is (nearly) zero.
  const SubcladeDisparity one = scdisparity(five, std::vector<int>{1, 1, 1, 1, 1}, 1);
  EXPECT_LT(one.dblock(0, 2), 1e-12);
}

// Each call breaks one precondition. The sclist is shorter than the rows, a subclade has under two
// groups, fewer than two groups are loaded, or the subclade count is zero.
TEST(HierarchicalDisparity, RefusesPartitionsItCannotMeasure) {
  const Matrix m = means(4);
  expectError(
      [&] {
        scdisparity(m, std::vector<int>{1, 1, 2}, 2);
      },  // a group unplaced
      "The subclade file places 3 groups, but 4 are loaded");
  expectError(
      [&] {
        scdisparity(m, std::vector<int>{1, 1, 1, 2}, 2);
      },  // one member
      "Subclade 2 has 1 group: a subclade mean needs at least two groups");
  expectError(
      [&] {
        scdisparity(m, std::vector<int>{1, 1, 1, 1}, 2);
      },  // no member
      "Subclade 2 has 0 groups: a subclade mean needs at least two groups");
  expectError([&] { scdisparity(m.topRows(1), std::vector<int>{1}, 1); },  // one group
              "Hierarchical disparity needs at least two groups; 1 loaded");
  expectError(
      [&] {
        scdisparity(m, std::vector<int>{1, 1, 1, 1}, 0);
      },  // no subclade
      "Hierarchical disparity needs at least one subclade");
}

// Groups of specimens around each of four means.
std::vector<Matrix> groups() {
  // Each group has six specimens within 0.03 of mean i, and a last column 10 + s that differs per
  // specimen.
  const Matrix m = means(4);
  std::vector<Matrix> g;
  for (int i = 0; i < 4; ++i) {
    Matrix x(6, 17);
    for (int s = 0; s < 6; ++s) {
      for (int j = 0; j < 16; ++j) x(s, j) = m(i, j) + 0.03 * std::cos(0.7 * j + 1.9 * s + i);
      x(s, 16) = 10 + s;
    }
    g.push_back(x);
  }
  return g;
}

TEST(HierarchicalBootstrap, SortsEveryColumnOnItsOwnAndKeepsTheObservedValues) {
  const std::vector<Matrix> g = groups();
  const std::vector<int> sclist = {1, 1, 2, 2};
  // 400 sets with seed 21. The limits are 400 × 0.025 = 10 and 400 − 10 = 390; for 100 sets, 2.5
  // is rounded down to 2, giving 98.
  const HierarchicalBootstrap r = bootstrapHierarchical(g, sclist, 2, 400, 21);
  EXPECT_EQ(r.nboots, 400);
  EXPECT_EQ(r.nlower, 10);
  EXPECT_EQ(r.nupper, 390);
  ASSERT_EQ(r.linblock.rows(), 400);
  // Three columns, PD, PDW and PDB, per subclade make 6 for two subclades, while bmdval holds the
  // three totals.
  ASSERT_EQ(r.linblock.cols(), 6);
  ASSERT_EQ(r.bmdval.cols(), 3);
  for (Eigen::Index c = 0; c < 6; ++c) {
    const ColVector col = r.linblock.col(c);
    // The sort is per column, so row b of one column need not come from the same set as row b of
    // another.
    EXPECT_TRUE(std::is_sorted(col.data(), col.data() + col.size())) << c;
  }
  Matrix observed(4, 17);
  // The observed rows are each group's getconsensuspcafull y, not resampled, so dblock must match
  // scdisparity on them exactly.
  for (int i = 0; i < 4; ++i) observed.row(i) = getconsensuspcafull(g[i]).y;
  EXPECT_EQ(r.dblock, scdisparity(observed, sclist, 2).dblock);
  // One subclade: the totals are that subclade's values, set by set.
  const HierarchicalBootstrap one =
      bootstrapHierarchical(g, std::vector<int>{1, 1, 1, 1}, 1, 100, 4);
  // With a single subclade, each set's totals are that subclade's columns, so the two sorted
  // blocks agree entry for entry.
  EXPECT_EQ(one.linblock, one.bmdval);
  EXPECT_EQ(one.nlower, 2);
  EXPECT_EQ(one.nupper, 98);
}

// Sorted values are built by hand: linblock row b holds (b + 1) times 1e-4, 1e-5 and 1e-6, and
// bmdval is ten times that.
TEST(HierarchicalBootstrap, TheReportGivesTheSubcladeRangesUpperEndFirst) {
  HierarchicalBootstrap r;
  r.nboots = 100;
  r.nlower = 2;
  r.nupper = 98;
  r.dblock.resize(1, 3);
  r.dblock << 0.004, 0.003, 0.001;
  r.linblock.resize(100, 3);
  r.bmdval.resize(100, 3);
  for (int b = 0; b < 100; ++b) {
    r.linblock.row(b) << (b + 1) * 1e-4, (b + 1) * 1e-5, (b + 1) * 1e-6;
    r.bmdval.row(b) = 10 * r.linblock.row(b);
  }
  // The range ends are the 1-based positions nlower and nupper: 0.002 and 0.098 for the totals,
  // and the same pair reversed for the subclade. The standard error uses n − 1: the sd of 1..100
  // is sqrt(100 × 101 / 12) ≈ 29.011, so the total is 0.029011.
  const std::string text = hierarchicalBootstrapReport(r, {"All\n"});
  EXPECT_EQ(text, "Hierarchial Disparity has been calculated\n"
                  "A total of 100 bootstrap sets were used\n\n"
                  "Total Morphological Disparity 0.004 95p Range 0.002 to 0.098\n\n"
                  "Total Morphological Disparity 0.004 Standard Error 0.029011\n"
                  "Within Subclade  Morphological Disparity 0.003 95p Range 0.0002 to 0.0098\n"
                  "Within Subclade  Morphological Disparity 0.003 Standard Error 0.0029011\n"
                  "Between Subclade Morphological Disparity 0.001 95p Range 2e-05 to 0.00098\n"
                  "Between Subclade Morphological Disparity 0.001 Standard Error 0.00029011\n\n"
                  "Subclade All\n"
                  "Partial Disparity= 0.004 95p Range 0.0098 to 0.0002\n"
                  "Partial Disparity= 0.004 Standard Error 0.0029011\n"
                  "Within SC P Disparity  = 0.003 95p Range 0.00098 to 0.00002\n"
                  "Within SC P Disparity  = 0.003 Standard Error 0.00029011\n"
                  "Between SC P Disparity = 0.001 95p Range 9.8e-05 to 0.00000\n"
                  "Between SC P Disparity = 0.001 Standard Error 2.9011e-05");
}

}  // namespace
}  // namespace morvane
