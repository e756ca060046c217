// SPDX-License-Identifier: GPL-3.0-or-later
// What every action reads through its context: the replicate count of the
// bootstraps and simulations, checked before anything else.
#include <cmath>
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "app/app_fixture.h"

namespace morvane::test {
namespace {

class ContextTest : public AppTest {};

// A replicate count that is not 100 times a whole number of at least 1 (or
// 100 times its square) ends every bootstrap and simulation before anything
// is drawn, reported or changed.
TEST_F(ContextTest, TheReplicateCountIsCheckedFirst) {
  loadApesWithGrandMean();
  answerWith("targets.txt", "5.5\n5.25\n5.3\n");
  session_.action("LoadTargets");
  events();
  ui_.takeWrittenTexts();
  state().SCcount = 1;
  state().SCname = {"All\n"};
  state().SubCladeMember = {1, 1, 1};
  const RowVector grandmean = state().grandmean;
  const std::uint64_t revision = axes().revision();
  const double inf = std::numeric_limits<double>::infinity();
  for (const double value : {0.0, 0.5, -2.0, std::nan(""), inf, 2e7}) {
    for (const std::string action :
         {"BootMeantoGrandMean", "BootPartialMean", "BootSizeMean", "BootSizePartial",
          "FooteNNModel", "FooteNNModelWithin", "FooteNNSize", "BootCalcHD", "RarifyOne",
          "BootRMSMean", "BootPartialOne"}) {
      SCOPED_TRACE(action + " with " + std::to_string(value));
      ui_.setValue("BootBox", value);
      session_.action(action);
      const std::vector<std::string> said = events();
      ASSERT_EQ(said.size(), 1u);
      EXPECT_EQ(said[0].rfind("console: BootBox holds ", 0), 0u) << said[0];
      EXPECT_TRUE(ui_.takeWrittenTexts().empty());
      EXPECT_EQ(state().grandmean, grandmean);
      EXPECT_EQ(axes().revision(), revision);
      EXPECT_EQ(ui_.figures().all().count(2), 0u);
      EXPECT_EQ(ui_.pointer(), Pointer::Arrow);
    }
  }
}

}  // namespace
}  // namespace morvane::test
