// The ape data of the examples and the cross-check fixtures in tests/data,
// as the tests that compare with independent computations read them.
#pragma once

#include <fstream>
#include <functional>
#include <sstream>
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

// Every line of a fixture in tests/data that is neither blank nor a comment
// (#): its first word, and the rest to read from.
inline void forEachFixtureLine(
    const std::string& fileName,
    const std::function<void(const std::string& key, std::istringstream& rest)>& each) {
  std::ifstream file(std::string(MORVANE_TEST_DATA_DIR) + "/" + fileName);
  for (std::string line; std::getline(file, line);) {
    if (line.empty() || line[0] == '#') continue;
    std::istringstream in(line);
    std::string key;
    in >> key;
    each(key, in);
  }
}

}  // namespace morvane::test_data
