// SPDX-License-Identifier: GPL-3.0-or-later
// Golden sessions: every folder under tests/sessions holds a session script
// (script.morvane), the data it needs, the output it must print (expected.txt)
// and, optionally, the files it must write (expected_files/) and the exit status
// (expected_status). Each case runs in a fresh copy of its folder, with the
// example data sets beside it as data/, so the sources stay untouched.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

#include "batch/batch_runner.h"
#include "scratch_folder.h"

namespace fs = std::filesystem;

namespace {

std::string readFile(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

std::vector<std::string> sessionNames() {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(MORVANE_SESSIONS_DIR)) {
    if (fs::exists(entry.path() / "expected.txt"))
      names.push_back(entry.path().filename().string());
  }
  std::sort(names.begin(), names.end());
  return names;
}

class GoldenSessionBase : public ::testing::Test {
 protected:
  void copyCase(const std::string& name) {
    saved_ = fs::current_path();
    fs::copy(fs::path(MORVANE_SESSIONS_DIR) / name, work_, fs::copy_options::recursive);
    // The example data sets, for the sessions that load them (as data/apes/...).
    fs::copy(fs::path(MORVANE_EXAMPLES_DIR) / "data", work_ / "data", fs::copy_options::recursive);
  }
  void TearDown() override { fs::current_path(saved_); }
  fs::path saved_;
  morvane::testing::ScratchFolder scratch_{"morvane-session"};
  const fs::path work_ = scratch_.path() / "case";
};

// Every case on one thread and on three: the seeded replicates give the same
// output whatever the number of threads.
class GoldenSession : public GoldenSessionBase,
                      public ::testing::WithParamInterface<std::tuple<std::string, int>> {
 protected:
  void SetUp() override { copyCase(std::get<0>(GetParam())); }
};

TEST_P(GoldenSession, PrintsAndWritesWhatIsExpected) {
  std::ostringstream out, err;
  morvane::BatchOptions options;
  options.script = (work_ / "script.morvane").string();
  options.seed = 1;
  options.threads = std::get<1>(GetParam());
  const int status = morvane::runBatch(options, out, err);

  int expectedStatus = 0;
  if (fs::exists(work_ / "expected_status"))
    expectedStatus = std::stoi(readFile(work_ / "expected_status"));
  EXPECT_EQ(status, expectedStatus) << err.str();
  EXPECT_EQ(out.str(), readFile(work_ / "expected.txt"));

  const fs::path expectedFiles = work_ / "expected_files";
  if (fs::exists(expectedFiles)) {
    for (const auto& entry : fs::recursive_directory_iterator(expectedFiles)) {
      if (!entry.is_regular_file()) continue;
      const fs::path written = work_ / fs::relative(entry.path(), expectedFiles);
      SCOPED_TRACE(written.string());
      ASSERT_TRUE(fs::exists(written));
      EXPECT_EQ(readFile(written), readFile(entry.path()));
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Sessions, GoldenSession,
                         ::testing::Combine(::testing::ValuesIn(sessionNames()),
                                            ::testing::Values(1, 3)),
                         [](const auto& info) {
                           return std::get<0>(info.param) + "_threads" +
                                  std::to_string(std::get<1>(info.param));
                         });

}  // namespace
