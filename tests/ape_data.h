// SPDX-License-Identifier: GPL-3.0-or-later
// The ape data of the examples, as the tests that compare with independent
// computations read them (their fixtures: crosscheck_fixture.h).
#pragma once

#include <string>
#include <vector>

#include "files/dload.h"
#include "platform/types.h"

namespace morvane::test_data {

// The six ape groups in the order of examples/data/apes/groups.chain.
inline const std::vector<std::string>& apeGroupNames() {
  static const std::vector<std::string> names = {"gorf", "gorm",   "panf",
                                                 "panm", "pongof", "pongom"};
  return names;
}

// One group by its name ("gorf"), as the program loads it.
inline Matrix apeGroup(const std::string& name) {
  return dload(std::string(MORVANE_EXAMPLES_DIR) + "/data/apes/" + name + ".txt").value();
}

// All six, read once.
inline const std::vector<Matrix>& apeGroups() {
  static const std::vector<Matrix> groups = [] {
    std::vector<Matrix> g;
    for (const std::string& name : apeGroupNames()) g.push_back(apeGroup(name));
    return g;
  }();
  return groups;
}

}  // namespace morvane::test_data
