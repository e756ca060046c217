// SPDX-License-Identifier: GPL-3.0-or-later
// The morphospace explorer's steps ("morphospace", "export-morphospace",
// "deformation-grid") run through the session: the report and figure 3, the
// scores and loadings files, figure 4 onto a group and onto a component, what
// each refuses, and the groups and grand mean they leave alone.
#include <cmath>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "app/app_fixture.h"
#include "platform/text.h"

namespace morvane::test {
namespace {

// gorf, gorm and panf, as the group list shows them: 30 + 29 + 26 = 85
// specimens of 8 landmarks. Their shapes vary in every direction there is,
// so the components with variance are min(n - 1, 2k - 4) = min(84, 12) = 12
// (2k less 4 for translation, rotation and scale).
constexpr int kSpecimens[] = {30, 29, 26};
constexpr int kComponents = 12;

// The fields of a CSV line without quoted fields.
std::vector<std::string> csvFields(const std::string& line) {
  std::vector<std::string> out;
  std::istringstream in(line);
  for (std::string f; std::getline(in, f, ',');) out.push_back(f);
  return out;
}

std::vector<std::string> fileLines(const std::string& bytes) {
  std::vector<std::string> out;
  std::istringstream in(bytes);
  for (std::string l; std::getline(in, l);) out.push_back(l);
  return out;
}

// The x and y of a series as a 2 x k matrix of landmarks.
Matrix pointsOf(const Series& s) {
  Matrix out(2, static_cast<Eigen::Index>(s.x.size()));
  for (std::size_t i = 0; i < s.x.size(); ++i) {
    out(0, static_cast<Eigen::Index>(i)) = s.x[i];
    out(1, static_cast<Eigen::Index>(i)) = s.y[i];
  }
  return out;
}

// A row x1 y1 ... xk yk (any trailing number dropped) as 2 x k landmarks.
Matrix landmarksOf(const RowVector& row) {
  const Eigen::Index k = row.size() / 2;
  Matrix out(2, k);
  for (Eigen::Index i = 0; i < k; ++i) out.col(i) << row(2 * i), row(2 * i + 1);
  return out;
}

class MorphospaceExplorerTest : public AppTest {
 protected:
  // The series of figure 4 with a role (the grand mean, the target).
  const Series& gridSeries(SeriesRole role) {
    const PlotAxes* grid = shownFigure(4);
    if (grid != nullptr) {
      for (const Series& s : grid->series()) {
        if (s.role == role) return s;
      }
    }
    ADD_FAILURE() << "figure 4 has no such series";
    static const Series none;
    return none;
  }
};

TEST_F(MorphospaceExplorerTest, TheReportGivesEveryComponentItsShareOfTheVariance) {
  loadApesWithGrandMean();
  const RowVector grandmean = state().grandmean;
  const std::vector<Matrix> data(state().data.begin(), state().data.end());
  const std::uint64_t mainRevision = ui_.figures().main().revision();

  const StepOutcome o = session_.run(MorphospaceRequest{});
  ASSERT_EQ(o.status, StepStatus::kRan) << o.failure;
  EXPECT_EQ(o.analysis, Analysis::Morphospace);
  EXPECT_EQ(o.replicates, 0);
  EXPECT_TRUE(events().empty());
  const std::string report = text("ResultsBox");
  EXPECT_EQ(report.rfind("Principal components of shape: 85 specimens in 3 groups, 8 landmarks\n"
                         "Grand mean: the current grand mean, of all specimens\n",
                         0),
            0u)
      << report;

  // One line per component: its number, eigenvalues falling, each percentage
  // its eigenvalue's share of their sum, the cumulative column their running
  // sum, ending at 100. Percentages carry four decimals: 12 of them round to
  // within 12 * 0.00005 of their sum.
  const auto components = reportRows(report, "PC  Eigenvalue");
  ASSERT_EQ(components.size(), std::size_t(kComponents));
  double eigenvalueSum = 0.0;
  for (const auto& row : components) eigenvalueSum += std::stod(row.at(1));
  double percentSum = 0.0;
  for (int j = 0; j < kComponents; ++j) {
    SCOPED_TRACE("PC" + std::to_string(j + 1));
    const auto& row = components[std::size_t(j)];
    ASSERT_EQ(row.size(), 4u);
    EXPECT_EQ(row[0], std::to_string(j + 1));
    if (j > 0) {
      EXPECT_LE(std::stod(row[1]), std::stod(components[std::size_t(j) - 1][1]));
    }
    EXPECT_NEAR(std::stod(row[2]), 100.0 * std::stod(row[1]) / eigenvalueSum, 1e-3);
    percentSum += std::stod(row[2]);
    EXPECT_NEAR(std::stod(row[3]), percentSum, kComponents * 5e-5);
  }
  EXPECT_NEAR(percentSum, 100.0, kComponents * 5e-5);
  EXPECT_EQ(components.back()[3], "100.0000");

  // Each group's mean scores on the first four components. The scores are
  // centred over all specimens, so the means weighted by the groups' sizes
  // add up to nothing (each mean has five significant digits: at most
  // 30 * 5e-7 off per group).
  const auto means = reportRows(report, "Group  Specimens  File");
  ASSERT_EQ(means.size(), 3u);
  for (int pc = 0; pc < 4; ++pc) {
    double weighted = 0.0;
    for (std::size_t g = 0; g < 3; ++g) {
      ASSERT_EQ(means[g].size(), 7u);
      EXPECT_EQ(means[g][0], std::to_string(g + 1));
      EXPECT_EQ(means[g][1], std::to_string(kSpecimens[g]));
      EXPECT_EQ(means[g][2], state().fname[g]);
      weighted += kSpecimens[g] * std::stod(means[g][3 + std::size_t(pc)]);
    }
    EXPECT_NEAR(weighted, 0.0, 3 * 30 * 5e-7) << "PC" << pc + 1;
  }

  // Figure 3: every group's scores on PC1 and PC2, as the state keeps them.
  ASSERT_TRUE(state().morphospace);
  const ShapePca pca = *state().morphospace;  // a copy: the next run replaces it
  ASSERT_EQ(pca.scores.rows(), 85);
  ASSERT_EQ(pca.scores.cols(), kComponents);
  const PlotAxes* figure = shownFigure(3);
  ASSERT_NE(figure, nullptr);
  EXPECT_EQ(figure->title(), "Morphospace");
  EXPECT_EQ(figure->xLabel(), "PC1 (" + sprintf("%.1f", {std::stod(components[0][2])}) + " %)");
  EXPECT_EQ(figure->yLabel(), "PC2 (" + sprintf("%.1f", {std::stod(components[1][2])}) + " %)");
  ASSERT_EQ(figure->series().size(), 3u);
  Eigen::Index first = 0;
  for (std::size_t g = 0; g < 3; ++g) {
    const Series& s = figure->series()[g];
    EXPECT_EQ(s.label, state().fname[g]);
    ASSERT_EQ(s.x.size(), std::size_t(kSpecimens[g]));
    EXPECT_EQ(s.x[0], pca.scores(first, 0));
    EXPECT_EQ(s.y.back(), pca.scores(first + kSpecimens[g] - 1, 1));
    first += kSpecimens[g];
  }

  // Other components and a reversed axis change the figure, not the report.
  ASSERT_EQ(session_.run(MorphospaceRequest{2, 3, true, true, true, false}).status,
            StepStatus::kRan);
  EXPECT_EQ(text("ResultsBox"), report);
  figure = shownFigure(3);
  EXPECT_EQ(figure->xLabel(),
            "PC2 (" + sprintf("%.1f", {std::stod(components[1][2])}) + " %, reversed)");
  EXPECT_EQ(figure->series()[0].x[0], pca.scores(0, 1));
  EXPECT_EQ(figure->series()[0].y[0], pca.scores(0, 2));
  EXPECT_TRUE(figure->isXReversed());
  EXPECT_FALSE(figure->isYReversed());

  EXPECT_EQ(state().grandmean, grandmean);
  EXPECT_EQ(std::vector<Matrix>(state().data.begin(), state().data.end()), data);
  EXPECT_EQ(ui_.figures().main().revision(), mainRevision);
}

// A reversed axis runs high to low over the true scores: every point is
// where the scores file puts it, the axis only turned round, and the report
// is the same whichever way the axes run.
TEST_F(MorphospaceExplorerTest, AReversedAxisRunsTheOtherWayOverTheTrueScores) {
  loadApesWithGrandMean();
  struct Case {
    const char* name;
    bool flipX;
    bool flipY;
  };
  const std::vector<Case> cases = {
      {"neither", false, false},
      {"x reversed", true, false},
      {"y reversed", false, true},
      {"both reversed", true, true},
  };
  std::optional<std::string> report;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    MorphospaceRequest request;
    request.flipX = c.flipX;
    request.flipY = c.flipY;
    ASSERT_EQ(session_.run(request).status, StepStatus::kRan);
    if (!report) report = text("ResultsBox");
    EXPECT_EQ(text("ResultsBox"), *report);
    const ShapePca& pca = *state().morphospace;
    const PlotAxes* figure = shownFigure(3);
    ASSERT_NE(figure, nullptr);
    EXPECT_EQ(figure->isXReversed(), c.flipX);
    EXPECT_EQ(figure->isYReversed(), c.flipY);
    EXPECT_EQ(figure->xLabel().find("reversed") != std::string::npos, c.flipX);
    EXPECT_EQ(figure->yLabel().find("reversed") != std::string::npos, c.flipY);
    // Each group's series holds its specimens' scores on PC1 and PC2, in order.
    ASSERT_EQ(figure->series().size(), 3u);
    std::vector<std::vector<double>> xs(3), ys(3);
    for (Eigen::Index row = 0; row < pca.scores.rows(); ++row) {
      const auto g = static_cast<std::size_t>(pca.group[static_cast<std::size_t>(row)]);
      xs[g].push_back(pca.scores(row, 0));
      ys[g].push_back(pca.scores(row, 1));
    }
    for (std::size_t g = 0; g < 3; ++g) {
      EXPECT_EQ(figure->series()[g].x, xs[g]) << "group " << g + 1;
      EXPECT_EQ(figure->series()[g].y, ys[g]) << "group " << g + 1;
    }
  }
}

// With no grand mean current, that of all specimens is computed for the run
// and not kept. The groups as loaded and as "ComputeGrand" leaves them
// (fitted onto that same grand mean) have the same shapes, so the scores are
// the same to rounding.
TEST_F(MorphospaceExplorerTest, WithoutAGrandMeanTheOneOfAllSpecimensIsUsedAndNotKept) {
  for (const std::string n : {"gorf.txt", "gorm.txt", "panf.txt"}) loadApe(n);
  const std::vector<Matrix> data(state().data.begin(), state().data.end());
  ASSERT_EQ(session_.run(MorphospaceRequest{}).status, StepStatus::kRan);
  EXPECT_NE(text("ResultsBox")
                .find("\nGrand mean: the grand mean of all specimens, computed for "
                      "this analysis (none was current)\n"),
            std::string::npos);
  EXPECT_FALSE(state().hasGrandMean());
  EXPECT_EQ(std::vector<Matrix>(state().data.begin(), state().data.end()), data);
  const Matrix computedForIt = state().morphospace->scores;

  session_.action("ComputeGrand");
  ASSERT_EQ(session_.run(MorphospaceRequest{}).status, StepStatus::kRan);
  expectNear(state().morphospace->scores, computedForIt, 1e-10);
}

TEST_F(MorphospaceExplorerTest, TheFilesHoldTheScoresAndUnitOrthogonalLoadings) {
  loadApesWithGrandMean();
  const RowVector grandmean = state().grandmean;
  ASSERT_EQ(session_.run(MorphospaceRequest{}).status, StepStatus::kRan);
  const ShapePca pca = *state().morphospace;

  // Without a loadings name, the scores' name with "-loadings".
  const StepOutcome o = session_.run(ExportMorphospaceRequest{dir() + "pca.csv", ""});
  ASSERT_EQ(o.status, StepStatus::kRan) << o.failure;
  EXPECT_TRUE(events().empty());
  std::string header = "PC1";
  for (int j = 2; j <= kComponents; ++j) header += ",PC" + std::to_string(j);

  // A row per specimen, "FILE:N" and its group's number, then its scores,
  // written with every digit: they read back as the morphospace holds them.
  const std::vector<std::string> scores = fileLines(read("pca.csv"));
  ASSERT_EQ(scores.size(), 86u);
  EXPECT_EQ(scores[0], "specimen,group," + header);
  for (Eigen::Index i = 0; i < 85; ++i) {
    const std::vector<std::string> f = csvFields(scores[std::size_t(i) + 1]);
    ASSERT_EQ(f.size(), std::size_t(2 + kComponents)) << scores[std::size_t(i) + 1];
    for (int j = 0; j < kComponents; ++j) {
      EXPECT_EQ(std::stod(f[std::size_t(2 + j)]), pca.scores(i, j));
    }
  }
  EXPECT_EQ(csvFields(scores[1])[0], "gorf.txt:1");
  EXPECT_EQ(csvFields(scores[31])[0], "gorm.txt:1");
  EXPECT_EQ(csvFields(scores[31])[1], "2");
  EXPECT_EQ(csvFields(scores[85])[0], "panf.txt:26");

  // A row per landmark and axis; every component a unit vector, each at
  // right angles to the others.
  const std::vector<std::string> loadings = fileLines(read("pca-loadings.csv"));
  ASSERT_EQ(loadings.size(), 17u);
  EXPECT_EQ(loadings[0], "landmark,axis," + header);
  Matrix l(16, kComponents);
  for (Eigen::Index r = 0; r < 16; ++r) {
    const std::vector<std::string> f = csvFields(loadings[std::size_t(r) + 1]);
    ASSERT_EQ(f.size(), std::size_t(2 + kComponents));
    EXPECT_EQ(f[0], std::to_string(r / 2 + 1));
    EXPECT_EQ(f[1], r % 2 == 0 ? "x" : "y");
    for (int j = 0; j < kComponents; ++j) l(r, j) = std::stod(f[std::size_t(2 + j)]);
  }
  expectNear(l.transpose() * l, Matrix::Identity(kComponents, kComponents), 1e-12);

  // A loadings name of its own.
  ASSERT_EQ(session_.run(ExportMorphospaceRequest{dir() + "s.csv", dir() + "l.csv"}).status,
            StepStatus::kRan);
  EXPECT_EQ(read("l.csv"), read("pca-loadings.csv"));
  EXPECT_FALSE(fs::exists(folder_ / "s-loadings.csv"));
  EXPECT_EQ(state().grandmean, grandmean);
}

// The grid onto a group's mean starts from the grand mean centred and of unit
// size; magnified, the target moves from it as many times as far. The shapes
// at -s and +s on a component lie either side of the specimens' centre in
// the tangent space, s times the component's loadings away.
TEST_F(MorphospaceExplorerTest, TheGridGoesFromTheGrandMeanOntoAGroupOrAComponentScore) {
  loadApesWithGrandMean();
  const RowVector grandmean = state().grandmean;
  const std::vector<Matrix> data(state().data.begin(), state().data.end());
  const std::uint64_t mainRevision = ui_.figures().main().revision();

  const StepOutcome o = session_.run(DeformationGridRequest{2, 0, 0.0, 1.0});
  ASSERT_EQ(o.status, StepStatus::kRan) << o.failure;
  EXPECT_EQ(o.analysis, Analysis::DeformationGrid);
  EXPECT_TRUE(events().empty());
  const PlotAxes* figure = shownFigure(4);
  ASSERT_NE(figure, nullptr);
  EXPECT_EQ(figure->title(), "Deformation grid");
  EXPECT_GT(figure->series().size(), 2u);  // the grid's lines, then the two shapes
  const Matrix from = pointsOf(gridSeries(SeriesRole::kGrandMean));
  ASSERT_EQ(from.cols(), 8);
  EXPECT_NEAR(from.rowwise().sum().norm(), 0.0, 1e-12);
  EXPECT_NEAR(from.squaredNorm(), 1.0, 1e-12);
  EXPECT_EQ(gridSeries(SeriesRole::kMean).label, "the mean of group 2 (gorm.txt)");
  const Matrix toGroup = pointsOf(gridSeries(SeriesRole::kMean));
  EXPECT_GT((toGroup - from).norm(), 1e-3);

  ASSERT_EQ(session_.run(DeformationGridRequest{2, 0, 0.0, 3.0}).status, StepStatus::kRan);
  EXPECT_EQ(gridSeries(SeriesRole::kMean).label, "the mean of group 2 (gorm.txt), differences x3");
  expectNear(pointsOf(gridSeries(SeriesRole::kMean)) - from, 3.0 * (toGroup - from), 1e-12);

  // Shapes of unit size: 1e-14 is the rounding of from + 1 x (to - from).
  ASSERT_EQ(session_.run(MorphospaceRequest{}).status, StepStatus::kRan);
  const ShapePca pca = *state().morphospace;
  ASSERT_EQ(session_.run(DeformationGridRequest{0, 2, 0.05, 1.0}).status, StepStatus::kRan);
  EXPECT_EQ(gridSeries(SeriesRole::kMean).label, "the shape at 0.05 on PC2");
  expectNear(pointsOf(gridSeries(SeriesRole::kGrandMean)), landmarksOf(pca.grandmean), 1e-14);
  const Matrix plus = pointsOf(gridSeries(SeriesRole::kMean));
  ASSERT_EQ(session_.run(DeformationGridRequest{0, 2, -0.05, 1.0}).status, StepStatus::kRan);
  const Matrix minus = pointsOf(gridSeries(SeriesRole::kMean));
  expectNear((plus + minus) / 2, landmarksOf(pca.centre), 1e-14);
  expectNear((plus - minus) / 2, 0.05 * landmarksOf(pca.loadings.col(1).transpose()), 1e-14);

  EXPECT_EQ(state().grandmean, grandmean);
  EXPECT_EQ(std::vector<Matrix>(state().data.begin(), state().data.end()), data);
  EXPECT_EQ(ui_.figures().main().revision(), mainRevision);
}

// What each step cannot do: the message (on the console, or for a file that
// cannot be written in an error dialog), no report, no figure, no file, and
// the groups and the grand mean as they were.
TEST_F(MorphospaceExplorerTest, EachStepRefusesWhatItCannotDoAndChangesNothing) {
  write("pair.txt", "0 0 1 0 1 1 0 1 2\n0 0 1 0 1 1.1 0 1 3\n");
  const std::string unwritable = dir() + "missing/pca.csv";
  enum class Groups { kNone, kTwoSpecimens, kApes };
  struct Case {
    const char* label;
    Groups groups;
    Step step;
    std::string said;
  };
  const std::string noGroups = "console: The morphospace needs loaded groups; none is loaded";
  const std::string twoSpecimens =
      "console: The morphospace needs at least three specimens in all; 2 loaded";
  const std::string noPc13 = "console: The morphospace has 12 components with variance; there "
                             "is no PC13";
  const std::vector<Case> cases = {
      {"no groups: the morphospace", Groups::kNone, MorphospaceRequest{}, noGroups},
      {"no groups: the files", Groups::kNone, ExportMorphospaceRequest{dir() + "pca.csv", ""},
       noGroups},
      {"no groups: a grid onto a group", Groups::kNone, DeformationGridRequest{},
       "console: The deformation grid needs loaded groups; none is loaded"},
      {"no groups: a grid onto a score", Groups::kNone, DeformationGridRequest{0, 1, 0.1, 1.0},
       noGroups},
      {"too few specimens: the morphospace", Groups::kTwoSpecimens, MorphospaceRequest{},
       twoSpecimens},
      {"too few specimens: the files", Groups::kTwoSpecimens,
       ExportMorphospaceRequest{dir() + "pca.csv", ""}, twoSpecimens},
      {"too few specimens: a grid onto a score", Groups::kTwoSpecimens,
       DeformationGridRequest{0, 1, 0.1, 1.0}, twoSpecimens},
      {"a component beyond those there are", Groups::kApes, MorphospaceRequest{1, 13}, noPc13},
      {"a grid on a component beyond them", Groups::kApes, DeformationGridRequest{0, 13, 0.1, 1.0},
       noPc13},
      {"a group not loaded", Groups::kApes, DeformationGridRequest{4, 0, 0.0, 1.0},
       "console: There is no group 4"},
      {"an unwritable file", Groups::kApes, ExportMorphospaceRequest{unwritable, ""},
       "errordlg: Cannot write " + unwritable + ": No such file or directory"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    session_.action("Clear");
    if (c.groups == Groups::kTwoSpecimens) load(dir(), "pair.txt");
    if (c.groups == Groups::kApes) loadApesWithGrandMean();
    events();
    const std::string results = text("ResultsBox");
    const RowVector grandmean = state().grandmean;
    const std::vector<Matrix> data(state().data.begin(), state().data.end());

    const StepOutcome o = session_.run(c.step);
    EXPECT_EQ(o.status, StepStatus::kFailed);
    EXPECT_EQ(events(), std::vector<std::string>{c.said});
    if (c.said.rfind("console: ", 0) == 0) {
      EXPECT_EQ("console: " + o.failure, c.said);
    }
    EXPECT_EQ(text("ResultsBox"), results);
    EXPECT_EQ(shownFigure(3), nullptr);
    EXPECT_EQ(shownFigure(4), nullptr);
    EXPECT_FALSE(state().morphospace);
    EXPECT_FALSE(fs::exists(folder_ / "pca.csv"));
    EXPECT_FALSE(fs::exists(folder_ / "missing"));
    EXPECT_EQ(state().grandmean, grandmean);
    EXPECT_EQ(std::vector<Matrix>(state().data.begin(), state().data.end()), data);
    EXPECT_EQ(ui_.pointer(), Pointer::Arrow);
  }
}

}  // namespace
}  // namespace morvane::test
