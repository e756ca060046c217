// SPDX-License-Identifier: GPL-3.0-or-later
// The actions on one group through the switchyard ("RarifyOne",
// "BootRMSMean", "BootPartialOne"): the landmark rarefaction's figure and the
// groups they cannot measure.
#include <cstdint>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "app/actions/morphospace_fixture.h"

namespace morvane::test {
namespace {

class OneGroupTest : public MorphospaceTest {};

// Runs add up in figure 2 until it is closed; the main plot is untouched,
// and the next action draws in the main window again.
TEST_F(OneGroupTest, TheRarefactionPlotGoesToFigureTwo) {
  loadApes();
  session_.action("ComputeGrand");
  events();
  const std::uint64_t mainRevision = ui_.figures().main().revision();
  session_.action("RarifyOne");
  EXPECT_TRUE(events().empty());
  EXPECT_EQ(ui_.figures().currentNumber(), 2);
  EXPECT_EQ(ui_.figures().main().revision(), mainRevision);
  const PlotAxes& figure2 = ui_.figures().all().at(2);
  // 8 landmarks: the leave-one-out stage and stages 2, 3 and 4, each with
  // its mean, then the observed value, the range ends and the range line.
  ASSERT_EQ(figure2.series().size(), 2u + 3 * 2 + 3);
  EXPECT_EQ(figure2.series()[0].x, std::vector<double>(8, 1.0));
  EXPECT_EQ(figure2.series()[1].marker, 's');
  EXPECT_EQ(figure2.series()[1].color, PlotStyle::parse("g").color);
  EXPECT_EQ(figure2.series()[6].x, std::vector<double>(8, 4.0));
  EXPECT_EQ(figure2.series().back().x, (std::vector<double>{0, 0}));
  EXPECT_EQ(figure2.series().back().marker, '\0');
  EXPECT_TRUE(figure2.isHeld());
  session_.action("RarifyOne");
  EXPECT_EQ(ui_.figures().all().at(2).series().size(), 2 * (2u + 3 * 2 + 3));
  session_.action("ShowData1");
  EXPECT_EQ(ui_.figures().currentNumber(), 1);
  EXPECT_EQ(ui_.figures().all().at(2).series().size(), 2 * (2u + 3 * 2 + 3));
  ui_.figures().close(2);
  session_.action("RarifyOne");
  EXPECT_EQ(ui_.figures().all().at(2).series().size(), 2u + 3 * 2 + 3);
}

// A group of one specimen, a replicate count of 0, too few landmarks: a
// console message, no report, nothing drawn, the grand mean as it was.
TEST_F(OneGroupTest, TheOneGroupActionsRefuseWhatTheyCannotMeasure) {
  expectEachRefused({
      {"a group of one specimen",
       {"one.txt", "square.txt"},
       1,
       {"RarifyOne", "BootRMSMean", "BootPartialOne"}},
      {"no replicates",
       {"square.txt", "square.txt"},
       0,
       {"RarifyOne", "BootRMSMean", "BootPartialOne"}},
      {"too few landmarks to rarefy", {"segment.txt"}, 1, {"RarifyOne"}},
  });
}

}  // namespace
}  // namespace morvane::test
