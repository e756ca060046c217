// SPDX-License-Identifier: GPL-3.0-or-later
// The grand mean ("ComputeGrand", "ComputeGrandGroup") and the groups fitted
// onto it.
#include <fstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "app/app_fixture.h"
#include "display/plot.h"
#include "geometry/configuration.h"
#include "geometry/consensus.h"
#include "geometry/superimposition.h"

namespace morvane::test {
namespace {

// Puts the rows of b under those of a; both must have the same column count. For example, 30 rows
// of gorf and 29 of gorm give 59 rows of 17.
Matrix stack(const Matrix& a, const Matrix& b) {
  Matrix out(a.rows() + b.rows(), a.cols());
  out << a, b;
  return out;
}

class GrandMeanTest : public AppTest {};

// One way of making the grand mean: the action, the kind it should record in grandmeantype, and
// whether it averages the group consensuses rather than the specimens.
struct GrandCase {
  std::string action;
  int type;
  bool fromGroupMeans;
};

TEST_F(GrandMeanTest, GrandMeanAndTheGroupsFittedOntoIt) {
  const std::vector<GrandCase> cases = {{"ComputeGrand", 1, false}, {"ComputeGrandGroup", 2, true}};
  for (const GrandCase& c : cases) {
    SCOPED_TRACE(c.action);
    // Each case starts from Clear and fresh loads, because the first case's action replaced the
    // groups by their fits.
    session_.action("Clear");
    loadApe("gorf.txt");
    loadApe("gorm.txt");
    // Kept before the action, which overwrites state().data with the fitted groups.
    const std::vector<Matrix> loaded = state().data;
    // Drains the load events so that the check after the action sees only what the action said.
    events();

    session_.action(c.action);
    EXPECT_TRUE(events().empty());
    EXPECT_EQ(state().grandmeantype, c.type);

    // Every specimen weighs the same, or every group.
    const Matrix pooled =
        c.fromGroupMeans ? stack(getconsensuspcafull(loaded[0]).y, getconsensuspcafull(loaded[1]).y)
                         : stack(loaded[0], loaded[1]);
    // The reference value is the consensus of the pooled rows, turned by pcaalign.
    const RowVector expected = pcaalign(getconsensuspcafull(pooled).y);
    const RowVector& gm = state().grandmean;
    expectNear(gm, expected, 1e-12);

    // A consensus row: centred, unit size, trailing 999.
    ASSERT_EQ(gm.size(), 17);
    // Eight landmarks in x,y pairs fill columns 0 to 15; column 16 holds 999 in a consensus row,
    // not a size.
    EXPECT_NEAR(gm(16), 999.0, 1e-9);
    EXPECT_NEAR(centsize(gm)(0), 1.0, 1e-12);
    const auto centre = centpos(gm);
    EXPECT_NEAR(centre(0), 0.0, 1e-12);
    EXPECT_NEAR(centre(1), 0.0, 1e-12);

    // Each group replaced by its full fit; the sizes stay.
    for (int i = 0; i < 2; ++i) {
      SCOPED_TRACE(i);
      // Only the coordinates are compared as fitted; column 16 must equal the loaded sizes
      // exactly.
      expectNear(state().data[i], getfullpsup(loaded[i], gm), 1e-12);
      EXPECT_EQ(state().data[i].col(16), loaded[i].col(16));
    }

    // What was averaged in green points, the grand mean in magenta plus signs.
    ASSERT_EQ(axes().series().size(), 2u);
    const Series& fitted = axes().series()[0];
    const Series& mean = axes().series()[1];
    EXPECT_EQ(fitted.color, PlotStyle::parse("g.").color);
    EXPECT_EQ(fitted.marker, '.');
    // Each row of pooled gives 8 points: 59 specimen rows give 472 for ComputeGrand, and the two
    // group consensuses give 16 for ComputeGrandGroup.
    EXPECT_EQ(fitted.x.size(), static_cast<std::size_t>(pooled.rows() * 8));
    EXPECT_EQ(mean.color, PlotStyle::parse("m+").color);
    EXPECT_EQ(mean.marker, '+');
    ASSERT_EQ(mean.x.size(), 8u);
    for (int j = 0; j < 8; ++j) {
      // Plotted straight from the grand mean, so equality is exact: even columns are x, odd
      // columns are y.
      EXPECT_EQ(mean.x[j], gm(2 * j));
      EXPECT_EQ(mean.y[j], gm(2 * j + 1));
    }
    EXPECT_EQ(axes().title(), "GrandMean");
  }
}

// Where no grand mean can be made, the action says why on the console and
// changes nothing: not the grand mean, its kind, the groups or the plot.
TEST_F(GrandMeanTest, GrandMeanFailuresChangeNothing) {
  // The first gorf specimen becomes a group of one that has the apes' width.
  std::string gorfFirstRow;
  {
    std::ifstream in(apesFolder() + "gorf.txt");
    std::getline(in, gorfFirstRow);
  }
  write("one.txt", gorfFirstRow + "\n");
  // Nine columns, so 4 landmarks and a size, against the apes' 8 landmarks.
  write("narrow.txt", "0 0 1 0 1 1 0 1 5\n0 0 2 0 2 2 0 2 7\n");

  struct Failure {
    std::string label;
    std::vector<std::string> files;  // "ape:NAME" or a file of the test's folder
    bool thenInit;
    std::vector<std::string> actions;
  };
  const std::vector<Failure> cases = {
      {"no group", {}, false, {"ComputeGrand", "ComputeGrandGroup"}},
      {"groups only beyond count after init",
       {"ape:gorf.txt", "ape:gorm.txt"},
       true,
       {"ComputeGrand", "ComputeGrandGroup"}},
      {"one group for the group means", {"ape:gorf.txt"}, false, {"ComputeGrandGroup"}},
      {"one specimen in all", {"one.txt"}, false, {"ComputeGrand", "ComputeGrandGroup"}},
      {"a group of one specimen", {"ape:gorf.txt", "one.txt"}, false, {"ComputeGrandGroup"}},
      {"groups of different widths",
       {"ape:gorf.txt", "narrow.txt"},
       false,
       {"ComputeGrand", "ComputeGrandGroup"}},
  };
  for (const Failure& c : cases) {
    session_.action("Clear");
    for (const std::string& f : c.files) {
      // An "ape:" prefix picks the apes folder, and substr(4) strips it; other names load from the
      // test's folder.
      if (f.rfind("ape:", 0) == 0) {
        loadApe(f.substr(4));
      } else {
        load(dir(), f);
      }
    }
    // "init" resets the group count while the data stay in memory.
    if (c.thenInit) session_.action("init");
    // Setting up must say nothing, so that the one event checked below is the action's own.
    ASSERT_TRUE(events().empty()) << c.label;
    // A recognisable grand mean of the apes' width and an unused kind 3, so that any overwrite
    // shows.
    state().grandmean = RowVector::Constant(17, 0.5);
    state().grandmeantype = 3;
    axes().setTitle("before");
    const std::vector<Matrix> data = state().data;
    const std::size_t series = axes().series().size();

    for (const std::string& action : c.actions) {
      SCOPED_TRACE(c.label + ": " + action);
      session_.action(action);
      const std::vector<std::string> seen = events();
      ASSERT_EQ(seen.size(), 1u);
      EXPECT_EQ(seen[0].rfind("console: ", 0), 0u) << seen[0];
      // Wrapping the constant expression in RowVector makes both sides concrete vectors for
      // EXPECT_EQ.
      EXPECT_EQ(state().grandmean, RowVector(RowVector::Constant(17, 0.5)));
      EXPECT_EQ(state().grandmeantype, 3);
      EXPECT_EQ(state().data, data);
      EXPECT_EQ(axes().series().size(), series);
      EXPECT_EQ(axes().title(), "before");
      // The pointer must be back to the arrow even though the action ended early.
      EXPECT_EQ(ui_.pointer(), Pointer::Arrow);
    }
  }
}

}  // namespace
}  // namespace morvane::test
