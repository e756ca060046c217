// SPDX-License-Identifier: GPL-3.0-or-later
// Every fuzz target (fuzz/targets.h) on its corpus and on every input that
// once found a fault (fuzz/corpus/NAME/, fuzz/regressions/NAME/), with the
// normal compiler: a change that breaks a reader or an action on a known
// input fails here, without clang or a fuzzing run.
#include <gtest/gtest.h>

#include <algorithm>
#include <exception>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "fuzz/targets.h"

namespace morvane::fuzz {
namespace {
namespace fs = std::filesystem;

const fs::path kFuzzDir = MORVANE_FUZZ_DIR;

std::vector<fs::path> inputsOf(const std::string& kind, const std::string& target) {
  std::vector<fs::path> files;
  const fs::path folder = kFuzzDir / kind / target;
  if (!fs::is_directory(folder)) return files;
  for (const auto& entry : fs::directory_iterator(folder)) {
    if (entry.is_regular_file()) files.push_back(entry.path());
  }
  std::sort(files.begin(), files.end());
  return files;
}

std::string bytesOf(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

class Replay : public testing::TestWithParam<Target> {};

TEST_P(Replay, EveryInputKeepsTheTargetsPromises) {
  const Target& target = GetParam();
  const std::vector<fs::path> corpus = inputsOf("corpus", target.name);
  ASSERT_FALSE(corpus.empty()) << "no corpus for " << target.name;
  std::vector<fs::path> inputs = corpus;
  for (const fs::path& p : inputsOf("regressions", target.name)) inputs.push_back(p);
  for (const fs::path& input : inputs) {
    try {
      target.run(bytesOf(input));
    } catch (const std::exception& e) {
      ADD_FAILURE() << input.string() << ": " << e.what();
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Fuzz, Replay, testing::ValuesIn(targets()),
                         [](const testing::TestParamInfo<Target>& info) {
                           return std::string(info.param.name);
                         });

// A folder of inputs under a name that is no target would never be replayed.
TEST(ReplayFolders, EachNamesATarget) {
  std::set<std::string> names;
  for (const Target& t : targets()) names.insert(t.name);
  for (const char* kind : {"corpus", "regressions"}) {
    for (const auto& entry : fs::directory_iterator(kFuzzDir / kind)) {
      EXPECT_TRUE(names.contains(entry.path().filename().string()))
          << entry.path().string() << " names no target";
    }
  }
}

}  // namespace
}  // namespace morvane::fuzz
