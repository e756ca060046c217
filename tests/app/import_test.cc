// Importing TPS, NTS and MorphoJ files as groups, and exporting the groups as
// TPS, through the functions the File menu and the session runner call.
#include <cmath>
#include <filesystem>
#include <utility>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "app_fixture.h"

namespace morvane::test {
namespace {

class ImportTest : public AppTest {
 protected:
  void import(const std::string& file, const std::string& format = "",
              const std::string& split = "", const std::string& classifier = "") {
    session_.call("importLandmarks",
                  {dir() + file, format, split, classifier.empty() ? "" : dir() + classifier});
  }
};

// Three triangles of four landmarks; the second scaled by 2 in the file.
const char* const kTps =
    "LM=4\n0 0\n1 0\n1 1\n0 1\nID=gor_1\n"
    "LM=4\r\n0 0\r\n2 0\r\n2 1\r\n0 1\r\nSCALE=2\r\nID=gor_2\r\n"
    "IMAGE=pan.jpg\nLM=4\n0 0\n3 0\n3 3\n0 3\nID=pan_1\nSCALE=\n";

// Centroid size straight from its definition.
double centroidSize(const std::vector<double>& xy) {
  double cx = 0, cy = 0;
  const std::size_t k = xy.size() / 2;
  for (std::size_t j = 0; j < k; ++j) {
    cx += xy[2 * j] / k;
    cy += xy[2 * j + 1] / k;
  }
  double s = 0;
  for (std::size_t j = 0; j < k; ++j) {
    s += (xy[2 * j] - cx) * (xy[2 * j] - cx) + (xy[2 * j + 1] - cy) * (xy[2 * j + 1] - cy);
  }
  return std::sqrt(s);
}

TEST_F(ImportTest, AFileBecomesAGroupOfProgramRows) {
  write("apes.tps", kTps);
  import("apes.tps");
  EXPECT_TRUE(events().empty());
  ASSERT_EQ(state().count, 1);
  EXPECT_EQ(state().fname[0], "apes.tps");
  const Matrix& g = state().data[0];
  ASSERT_EQ(g.rows(), 3);
  ASSERT_EQ(g.cols(), 9);
  const std::vector<double> second = {0, 0, 4, 0, 4, 2, 0, 2};  // SCALE=2 applied
  for (int j = 0; j < 8; ++j) EXPECT_EQ(g(1, j), second[static_cast<std::size_t>(j)]);
  EXPECT_DOUBLE_EQ(g(1, 8), centroidSize(second));
  EXPECT_DOUBLE_EQ(g(2, 8), centroidSize({0, 0, 3, 0, 3, 3, 0, 3}));
  EXPECT_NE(text("ResultsBox").find("apes.tps"), std::string::npos) << text("ResultsBox");
  // The groups can be analysed like loaded ones.
  session_.action("ComputeGrand");
  EXPECT_TRUE(events().empty());
  EXPECT_TRUE(state().hasGrandMean());
}

TEST_F(ImportTest, GroupsByIdPrefixOrByClassifier) {
  write("apes.tps", kTps);
  import("apes.tps", "", "_");
  EXPECT_TRUE(events().empty());
  ASSERT_EQ(state().count, 2);
  EXPECT_EQ(state().fname[0], "gor");
  EXPECT_EQ(state().fname[1], "pan");
  EXPECT_EQ(state().data[0].rows(), 2);

  write("classes.csv", "gor_1, female\npan_1;female\ngor_2\tmale\n");
  import("apes.tps", "tps", "", "classes.csv");
  EXPECT_TRUE(events().empty());
  ASSERT_EQ(state().count, 4);
  EXPECT_EQ(state().fname[2], "female");
  EXPECT_EQ(state().data[2].rows(), 2);
  EXPECT_EQ(state().fname[3], "male");
}

// Any fault: one error dialog naming it, and the groups as they were.
TEST_F(ImportTest, AFaultChangesNothing) {
  write("apes.tps", kTps);
  import("apes.tps");
  events();
  const std::vector<Matrix> before(state().data.begin(), state().data.end());
  write("bad.tps", "LM=4\n0 0\n1 0\n1 1\n");
  write("partial.csv", "gor_1,a\n");
  write("other.tps", kTps);
  struct Case {
    const char* label;
    std::string file, format, split, classifier;
  };
  const std::vector<Case> cases = {
      {"a short block", "bad.tps", "", "", ""},
      {"a missing file", "missing.tps", "", "", ""},
      {"an unknown format", "other.tps", "xyz", "", ""},
      {"a specimen not in the classifier", "other.tps", "", "", "partial.csv"},
      {"split and classifier together", "other.tps", "", "_", "partial.csv"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    import(c.file, c.format, c.split, c.classifier);
    const std::vector<std::string> said = events();
    ASSERT_EQ(said.size(), 1u);
    EXPECT_EQ(said[0].rfind("errordlg: ", 0), 0u) << said[0];
    EXPECT_EQ(state().count, 1);
    EXPECT_EQ(std::vector<Matrix>(state().data.begin(), state().data.begin() + 1), before);
  }
}

// Exported groups come back with the same numbers, one group per file name:
// by default the coordinates as loaded, so the sizes survive a grand mean;
// the superimposed ones only when asked, and then the file and the console
// say so.
TEST_F(ImportTest, ExportedGroupsReadBackTheSame) {
  loadApe("gorf.txt");
  loadApe("panm.txt");
  const std::vector<Matrix> loaded(state().data.begin(), state().data.begin() + 2);
  session_.action("ComputeGrand");
  events();
  const std::vector<Matrix> fitted(state().data.begin(), state().data.begin() + 2);
  session_.call("exportTps", {dir() + "all.tps"});
  EXPECT_EQ(events(), std::vector<std::string>{
                          "console: Exported 2 groups, 58 specimens, to all.tps"});
  session_.call("exportTps", {dir() + "fitted.tps", "superimposed"});
  EXPECT_EQ(events(), (std::vector<std::string>{
                          "console: Exported 2 groups, 58 specimens, to fitted.tps",
                          "console: fitted.tps holds the coordinates fitted onto the grand mean "
                          "(centred, of unit size): the specimens' sizes are not in it"}));
  EXPECT_EQ(read("fitted.tps").rfind("COMMENT=negative coordinates are coordinates\n"
                                     "COMMENT=superimposed coordinates: fitted onto the grand "
                                     "mean, centred and of unit size; the specimens' sizes are "
                                     "not kept\nLM=8\n",
                                     0),
            0u);
  // The apes have negative coordinates as loaded too: declared once, no other
  // comment.
  EXPECT_EQ(read("all.tps").rfind("COMMENT=negative coordinates are coordinates\nLM=8\n", 0), 0u);
  EXPECT_EQ(read("all.tps").find("COMMENT", 1), std::string::npos);

  for (const auto& [file, held] : {std::pair{"all.tps", loaded}, std::pair{"fitted.tps", fitted}}) {
    SCOPED_TRACE(file);
    session_.action("Clear");
    import(file, "", ":");
    EXPECT_TRUE(events().empty());
    ASSERT_EQ(state().count, 2);
    EXPECT_EQ(state().fname[0], "gorf.txt");
    EXPECT_EQ(state().fname[1], "panm.txt");
    for (int g = 0; g < 2; ++g) {
      const Matrix& back = state().data[static_cast<std::size_t>(g)];
      ASSERT_EQ(back.rows(), held[g].rows());
      EXPECT_EQ(back.leftCols(16), held[g].leftCols(16));
      // The size column is the centroid size of the coordinates written (a
      // TPS file has no place for the size a group carried).
      const RowVector first = held[g].row(0).head(16);
      EXPECT_NEAR(back(0, 16), centroidSize({first.data(), first.data() + 16}), 1e-9);
    }
    // As loaded, the apes keep their sizes (235.18 for the first gorilla),
    // not the unit size of the fitted coordinates.
    EXPECT_NEAR(state().data[0](0, 16), held == loaded ? 235.18 : 1.0, 0.01);
  }

  session_.action("Clear");
  events();
  session_.call("exportTps", {dir() + "none.tps"});
  EXPECT_EQ(events(), std::vector<std::string>{
                          "errordlg: No group is loaded: there is nothing to export"});
  // Superimposed coordinates need a grand mean the groups are fitted onto.
  loadApe("gorf.txt");
  events();
  session_.call("exportTps", {dir() + "unfitted.tps", "superimposed"});
  EXPECT_EQ(events(), std::vector<std::string>{
                          "errordlg: The groups are not superimposed: compute or load the grand "
                          "mean before exporting superimposed coordinates"});
  EXPECT_FALSE(std::filesystem::exists(dir() + "unfitted.tps"));
}

// Negative numbers in a later group only: the declaration that makes them
// coordinates still opens the file, so every group reads back.
TEST_F(ImportTest, ANegativeCoordinateInAnyGroupIsDeclaredAtTheTop) {
  write("plus.tps", "LM=3\n0 0\n1 0\n0 1\nID=a\nLM=3\n0 0\n2 0\n0 1\nID=b\n");
  write("minus.tps", "LM=3\n-1 0\n1 0\n0 1\nID=c\nLM=3\n-2 0\n1 0\n0 2\nID=d\n");
  import("plus.tps");
  session_.call("importLandmarks", {dir() + "minus.tps", "", "", "", "coordinates"});
  events();
  const std::vector<Matrix> held(state().data.begin(), state().data.begin() + 2);
  session_.call("exportTps", {dir() + "both.tps"});
  events();
  EXPECT_EQ(read("both.tps").rfind("COMMENT=negative coordinates are coordinates\nLM=3\n", 0), 0u);
  EXPECT_EQ(read("both.tps").find("COMMENT", 1), std::string::npos);
  session_.action("Clear");
  import("both.tps", "", ":");
  EXPECT_TRUE(events().empty());
  ASSERT_EQ(state().count, 2);
  for (int g = 0; g < 2; ++g) EXPECT_EQ(state().data[static_cast<std::size_t>(g)], held[g]);
}

}  // namespace
}  // namespace morvane::test
