// SPDX-License-Identifier: GPL-3.0-or-later
// The nearest-neighbour models through the switchyard ("FooteNNModel",
// "FooteNNModelWithin", "FooteNNSize"): their options, the grand mean the
// size model leaves, and the groups they cannot measure.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "app/actions/morphospace_fixture.h"
#include "disparity/groups.h"
#include "geometry/consensus.h"
#include "geometry/size_standardisation.h"
#include "morphospace/nearest_neighbour.h"
#include "platform/text.h"

namespace morvane::test {
namespace {

class NearestNeighbourTest : public MorphospaceTest {};

TEST_F(NearestNeighbourTest, TheSizeModelSetsTheGrandMeanOnlyWhenItRuns) {
  loadApes();
  answerTargets("5.5\n5.4\n5.3\n5.2\n");
  const std::vector<double> targets = state().sizetarget;
  Matrix means(4, 17);
  for (int g = 0; g < 4; ++g) {
    means.row(g) =
        getconsensuspcafull(standardsize(state().data[g], logSizes(state().data[g]), targets[g]).y)
            .y;
  }
  const RowVector expected = getconsensuspcafull(means).y;
  ui_.setValue("BootBox", 0);
  session_.action("FooteNNSize");
  EXPECT_EQ(events().size(), 1u);
  EXPECT_TRUE(state().grandmean.isZero());
  ui_.setValue("BootBox", 1);
  session_.action("FooteNNSize");
  EXPECT_TRUE(events().empty());
  EXPECT_EQ(state().grandmean, expected);
  EXPECT_EQ(text("ResultsBox")
                .rfind("Using the Foote (1990) Morphospace model, Size "
                       "standardized\n\n",
                       0),
            0u);
  // The grand-mean guard now lets a guarded action run.
  session_.action("BootRMSMean");
  session_.action("BootPartialOne");
  EXPECT_TRUE(events().empty());
  EXPECT_NE(text("ResultsBox").find("Using Size Correction"), std::string::npos);
}

TEST_F(NearestNeighbourTest, TheModelsReportTheirOptions) {
  loadApes();
  ui_.setValue("SadlerButton", 1);
  ui_.setValue("GaussianButton", 0);
  const std::string means = resultsAfter("FooteNNModel");
  EXPECT_NE(means.find("\n\nUniform Model Range 95p "), std::string::npos) << means;
  EXPECT_NE(means.find("Used Sadler-style range estimates"), std::string::npos);
  ui_.setString("Active1Box", ControlText::text("3"));
  ui_.setValue("GaussianButton", 1);
  ui_.setValue("SadlerButton", 0);
  const std::string within = resultsAfter("FooteNNModelWithin");
  EXPECT_EQ(within.rfind("Using the Foote (1990) Morphospace model, within Group 3\n\n", 0), 0u);
  EXPECT_NE(within.find("Gaussian Model 95p Range"), std::string::npos);
  EXPECT_NE(within.find("Used Normal-Gaussian range estimates"), std::string::npos);
  EXPECT_TRUE(events().empty());
  // The observed mean NN distance is that of the group's aligned specimens.
  const Consensus c = getconsensuspcafull(state().data[2]);
  EXPECT_NE(within.find(sprintf("Mean Nearest Neighbor Distance: %2.4g",
                                {nndist(c.xpt, c.xpt, true).mean()})),
            std::string::npos);
}

// One group, a group of one specimen, a replicate count of 0: a console
// message, no report, nothing drawn, the grand mean as it was.
TEST_F(NearestNeighbourTest, TheModelsRefuseWhatTheyCannotMeasure) {
  expectEachRefused({
      {"one group", {"square.txt"}, 1, {"FooteNNModel", "FooteNNSize"}},
      {"a group of one specimen",
       {"one.txt", "square.txt"},
       1,
       {"FooteNNModel", "FooteNNModelWithin", "FooteNNSize"}},
      {"no replicates",
       {"square.txt", "square.txt"},
       0,
       {"FooteNNModel", "FooteNNModelWithin", "FooteNNSize"}},
  });
}

}  // namespace
}  // namespace morvane::test
