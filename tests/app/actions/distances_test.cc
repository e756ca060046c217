// SPDX-License-Identifier: GPL-3.0-or-later
// The distance reports through the switchyard ("GroupMtoGrandM",
// "DistanceWGroup", "PairDistBet", "SizeMeanstoGrand") on groups they cannot
// measure.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "app/app_fixture.h"

namespace morvane::test {
namespace {

class DistancesTest : public AppTest {};

// Outside each report's domain: a clear message on the console, no report,
// the grand mean and the groups as they were.
TEST_F(DistancesTest, TooFewGroupsOrSpecimensEndTheActionCleanly) {
  write("one.txt", "0 0 1 0 1 1 0 1 2\n");
  write("flat.txt", "0 0 1 0 1 1 0 1 2\n0 0 1 0 1 1.1 0 1 2\n0 0 1.1 0 1 1 0 1 2\n");
  struct Case {
    const char* label;
    std::vector<std::string> files;  // loaded from the test's folder
    std::vector<std::string> actions;
  };
  const std::vector<Case> cases = {
      {"one group", {"flat.txt"}, {"SizeMeanstoGrand"}},
      {"a group of one specimen",
       {"one.txt", "flat.txt"},
       {"GroupMtoGrandM", "DistanceWGroup", "PairDistBet", "SizeMeanstoGrand"}},
      {"all of one size", {"flat.txt", "flat.txt"}, {"SizeMeanstoGrand"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    loadWithAGrandMeanSet(c.files);
    expectEachEndsCleanly(c.actions);
  }
}

}  // namespace
}  // namespace morvane::test
