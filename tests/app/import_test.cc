// Importing TPS, NTS and MorphoJ files as groups, and exporting the groups as
// TPS, through the functions the File menu and the session runner call.
#include <cmath>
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

// Exported groups come back with the same numbers, one group per file name.
TEST_F(ImportTest, ExportedGroupsReadBackTheSame) {
  loadApe("gorf.txt");
  loadApe("panm.txt");
  session_.action("ComputeGrand");
  events();
  session_.call("exportTps", {dir() + "all.tps"});
  EXPECT_EQ(events(), std::vector<std::string>{
                          "console: Exported 2 groups, 58 specimens, to all.tps"});
  const std::vector<Matrix> held(state().data.begin(), state().data.begin() + 2);
  import("all.tps", "", ":");
  EXPECT_TRUE(events().empty());
  ASSERT_EQ(state().count, 4);
  EXPECT_EQ(state().fname[2], "gorf.txt");
  EXPECT_EQ(state().fname[3], "panm.txt");
  for (int g = 0; g < 2; ++g) {
    const Matrix& back = state().data[static_cast<std::size_t>(2 + g)];
    ASSERT_EQ(back.rows(), held[g].rows());
    EXPECT_EQ(back.leftCols(16), held[g].leftCols(16));
    // The size column is the centroid size of the coordinates as held, not
    // the size the group carried (a TPS file has no place for it).
    const RowVector first = held[g].row(0).head(16);
    EXPECT_NEAR(back(0, 16), centroidSize({first.data(), first.data() + 16}), 1e-12);
  }
  session_.action("Clear");
  events();
  session_.call("exportTps", {dir() + "none.tps"});
  EXPECT_EQ(events(), std::vector<std::string>{
                          "errordlg: No group is loaded: there is nothing to export"});
}

}  // namespace
}  // namespace morvane::test
