// SPDX-License-Identifier: GPL-3.0-or-later
// The bending energy between two group means through the switchyard
// ("BendingEnergy", "BootBending"), with its bad input.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "app/app_fixture.h"

namespace morvane::test {
namespace {

class SplinesTest : public AppTest {};

TEST_F(SplinesTest, TheBendingEnergyOfTwoGroupMeans) {
  loadApe("gorf.txt");
  loadApe("gorm.txt");
  ui_.setString("Active1Box", ControlText::text("1"));
  ui_.setString("Active2Box", ControlText::text("2"));
  const std::string once = resultsAfter("BendingEnergy");
  EXPECT_EQ(once.rfind("For Group 1 from File  gorf.txt \n and Group 2 from File gorm.txt \n "
                       "-------------------\n \n The distance between the two group means was ",
                       0),
            0u)
      << once;
  const std::string boot = resultsAfter("BootBending");
  EXPECT_TRUE(events().empty());
  // The observed lines are the same; the ranges come after each.
  const std::size_t d = once.find("The distance");
  EXPECT_NE(boot.find(once.substr(d, once.find('\n', d) - d) +
                      "\n The 95 percent range of bootstrap distances was "),
            std::string::npos)
      << boot;
  EXPECT_NE(boot.find("\n The 95 percent range of bootstrap bending energy/distance was "),
            std::string::npos);
  // One group against itself is refused.
  ui_.setString("Active2Box", ControlText::text("1"));
  ui_.takeWrittenTexts();
  for (const std::string action : {"BendingEnergy", "BootBending"}) {
    session_.action(action);
    EXPECT_EQ(events(), std::vector<std::string>{
                            "console: Active1Box and Active2Box both hold group 1: the bending "
                            "energy compares the means of two different groups"});
    EXPECT_TRUE(ui_.takeWrittenTexts().empty());
  }
}

// Between two means of triangles the bending energy is 0: a triangle has no
// partial warp.
TEST_F(SplinesTest, TrianglesHaveNoBendingEnergy) {
  loadTriangles();
  events();
  ui_.setString("Active1Box", ControlText::text("1"));
  ui_.setString("Active2Box", ControlText::text("2"));
  const std::string once = resultsAfter("BendingEnergy");
  EXPECT_NE(once.find("The bending energy from 1st mean to 2nd mean is    0\n"), std::string::npos)
      << once;
  EXPECT_NE(once.find("per unit distance from 1st mean to 2nd mean is     0"), std::string::npos)
      << once;
  const std::string boot = resultsAfter("BootBending");
  EXPECT_NE(boot.find("The 95 percent range of bootstrap bending energies was     0 to     0"),
            std::string::npos)
      << boot;
  EXPECT_NE(boot.find("bending energy/distance was     0 to     0"), std::string::npos) << boot;
  EXPECT_TRUE(events().empty());
}

// A group of one specimen has no bootstrap: a console message, no report.
TEST_F(SplinesTest, AGroupOfOneSpecimenEndsTheActionCleanly) {
  write("one.txt", "0 0 1 0 1 1 0 1 2\n");
  write("square.txt", "0 0 1 0 1 1 0 1 2\n0 0 1 0 1 1.1 0 1 3\n0 0 1.1 0 1 1 0 1 4\n");
  load(dir(), "one.txt");
  load(dir(), "square.txt");
  ui_.setString("Active1Box", ControlText::text("1"));
  ui_.setString("Active2Box", ControlText::text("2"));
  events();
  ui_.takeWrittenTexts();
  expectEachEndsCleanly({"BendingEnergy", "BootBending"});
}

}  // namespace
}  // namespace morvane::test
