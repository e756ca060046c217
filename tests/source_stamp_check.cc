// SPDX-License-Identifier: GPL-3.0-or-later
// Linked into every test program: before any test runs, compares the data the
// tests read from the source tree with the fingerprints baked in when the
// program was built, and fails every test with one clear message when they
// differ (the data changed, or the program was not rebuilt after a pull).
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "source_stamp.h"
#include "source_stamps_baked.h"

namespace morvane::testing {
namespace {

class SourceStampCheck : public ::testing::Environment {
 public:
  void SetUp() override {
    std::string changed;
    for (const BakedStamp& baked : kBakedStamps) {
      if (sourceStamp(std::filesystem::path(kStampedSourceDir) / baked.path) != baked.stamp) {
        changed += changed.empty() ? "" : ", ";
        changed += baked.path;
      }
    }
    if (!changed.empty()) {
      FAIL() << "The test program is older than " << changed << " in " << kStampedSourceDir
             << ": rebuild the tests (cmake --build) before running them.";
    }
  }
};

[[maybe_unused]] ::testing::Environment* const kCheck =
    ::testing::AddGlobalTestEnvironment(new SourceStampCheck);

}  // namespace
}  // namespace morvane::testing
