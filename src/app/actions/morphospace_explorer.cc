// The morphospace explorer: the principal components of shape of the loaded
// groups (report and figure 3), their scores and loadings as CSV files, and
// the deformation grid from the grand mean onto a group's mean or a shape of
// the morphospace (figure 4). Each is computed afresh from the groups and
// the grand mean in force, so nothing goes stale when the groups change.
#include <filesystem>
#include <string>
#include <vector>

#include "app/actions/actions.h"
#include "app/grid_plot.h"
#include "disparity/grand_mean.h"
#include "display/palette.h"
#include "files/text_file.h"
#include "geometry/configuration.h"
#include "geometry/superimposition.h"
#include "morphospace/shape_pca.h"
#include "platform/error.h"
#include "platform/text.h"
#include "splines/deformation_grid.h"

namespace morvane::actions {
namespace {

// A marker of its own for each group, with its colour.
constexpr char kMarkers[] = "osd^v<>ph";

struct PcaRun {
  ShapePca pca;
  std::string grandMeanUsed;
};

PcaRun runPca(const AnalysisState& s) {
  if (s.count == 0) throw Error("The morphospace needs loaded groups; none is loaded");
  PcaRun run;
  const RowVector grandmean = grandMeanFor(s, run.grandMeanUsed);
  run.pca = shapePca(s.groups(), grandmean);
  return run;
}

std::string componentLabel(const ShapePca& pca, int pc, bool flipped) {
  return sprintf(flipped ? "PC%i (%.1f %%, reversed)" : "PC%i (%.1f %%)",
                 {pc + 1, pca.percent(pc)});
}

void addSeries(PlotAxes& axes, const std::vector<Eigen::Vector2d>& points, const char* style,
               std::size_t group, const std::string& label, SeriesRole role) {
  std::vector<double> x, y;
  for (const Eigen::Vector2d& p : points) {
    x.push_back(p.x());
    y.push_back(p.y());
  }
  Series& s = axes.plot(std::move(x), std::move(y), style);
  s.color = groupColor(group);
  s.label = label;
  s.role = role;
}

}  // namespace

RowVector grandMeanFor(const AnalysisState& s, std::string& used) {
  if (s.hasGrandMean()) {
    switch (s.grandmeantype) {
      case 2: used = "the current grand mean, of the group means"; break;
      case 3: used = "the current grand mean, loaded from a file"; break;
      default: used = "the current grand mean, of all specimens"; break;
    }
    return s.grandmean;
  }
  used = "the grand mean of all specimens, computed for this analysis (none was current)";
  return grandMeanOfSpecimens(s.groups()).grandmean;
}

void morphospace(ActionContext& c, const MorphospaceRequest& request) {
  const AnalysisState& s = c.state;
  const PcaRun run = runPca(s);
  const ShapePca& pca = run.pca;
  const int components = static_cast<int>(pca.eigenvalues.size());
  for (const int pc : {request.pcX, request.pcY}) {
    if (pc > components) {
      throw Error("The morphospace has " + std::to_string(components) +
                  (components == 1 ? " component" : " components") +
                  " with variance; there is no PC" + std::to_string(pc));
    }
  }
  const int a = request.pcX - 1, b = request.pcY - 1;
  const double sx = request.flipX ? -1.0 : 1.0, sy = request.flipY ? -1.0 : 1.0;

  PlotAxes& axes = c.ui.figures().figure(3);
  axes.hold(false);
  axes.cla();
  bool first = true;
  const std::vector<std::string> names = s.names();
  for (std::size_t g = 0; g < names.size(); ++g) {
    std::vector<Eigen::Vector2d> points;
    for (std::size_t i = 0; i < pca.group.size(); ++i) {
      if (pca.group[i] != static_cast<int>(g)) continue;
      const auto row = static_cast<Eigen::Index>(i);
      points.emplace_back(sx * pca.scores(row, a), sy * pca.scores(row, b));
    }
    if (points.empty()) continue;
    const char style[2] = {kMarkers[g % (sizeof kMarkers - 1)], '\0'};
    addSeries(axes, points, style, g, names[g], SeriesRole::kSpecimens);
    if (first) {
      axes.hold(true);
      first = false;
    }
    if (request.hulls) {
      std::vector<Eigen::Vector2d> hull = convexHull(points);
      if (hull.size() >= 3) {
        hull.push_back(hull.front());
        addSeries(axes, hull, "-", g, "", SeriesRole::kOther);
      }
    }
    if (request.ellipses) {
      const std::vector<Eigen::Vector2d> ellipse = confidenceEllipse(points);
      if (!ellipse.empty()) addSeries(axes, ellipse, "--", g, "", SeriesRole::kOther);
    }
  }
  axes.setTitle("Morphospace");
  axes.setAxisLabels(componentLabel(pca, a, request.flipX), componentLabel(pca, b, request.flipY));
  axes.showLegend(true);
  axes.axisEqual();
  c.state.morphospace = std::make_shared<const ShapePca>(pca);
  c.ui.plotsChanged();
  c.report(shapePcaReport(pca, names, run.grandMeanUsed));
}

void exportMorphospace(ActionContext& c, const ExportMorphospaceRequest& request) {
  const PcaRun run = runPca(c.state);
  std::string loadings = request.loadings;
  if (loadings.empty()) {
    std::filesystem::path p(request.scores);
    loadings = (p.parent_path() / (p.stem().string() + "-loadings.csv")).string();
  }
  try {
    writeTextFile(request.scores, shapePcaScoresCsv(run.pca, c.state.names()));
    writeTextFile(loadings, shapePcaLoadingsCsv(run.pca));
  } catch (const Error& e) {
    c.ui.errordlg(e.what());
  }
}

void deformationGrid(ActionContext& c, const DeformationGridRequest& request) {
  const AnalysisState& s = c.state;
  std::string used;
  RowVector target;
  std::string what;
  RowVector grandmean;
  if (request.group > 0) {
    if (s.count == 0) throw Error("The deformation grid needs loaded groups; none is loaded");
    // Centred and of unit size, the frame the group's fits are in (a loaded
    // reference need not be).
    grandmean = centerref(grandMeanFor(s, used)).row(0);
    const Matrix& group = s.group(request.group);
    const Matrix fitted = getpsup(group, grandmean);
    target = fitted.colwise().mean().head(fitted.cols() - 1);
    what = "the mean of group " + std::to_string(request.group) + " (" + s.name(request.group) +
           ")";
  } else {
    const PcaRun run = runPca(s);
    const int components = static_cast<int>(run.pca.eigenvalues.size());
    if (request.pc > components) {
      throw Error("The morphospace has " + std::to_string(components) +
                  (components == 1 ? " component" : " components") +
                  " with variance; there is no PC" + std::to_string(request.pc));
    }
    grandmean = run.pca.grandmean;
    target = shapeAt(run.pca, request.pc - 1, request.score, request.pc - 1, 0.0);
    what = sprintf("the shape at %g on PC%i", {request.score, request.pc});
  }
  const Landmarks from = landmarksOfRow(grandmean);
  const Landmarks to = landmarksOfRow(target);
  const DeformationGrid grid = morvane::deformationGrid(from, to, request.magnification);

  PlotAxes& axes = c.ui.figures().figure(4);
  drawDeformationGrid(axes, grid,
                      request.magnification == 1.0
                          ? what
                          : what + sprintf(", differences x%g", {request.magnification}),
                      false);
  axes.setTitle("Deformation grid");
  axes.showLegend(true);
  c.ui.plotsChanged();
}

}  // namespace morvane::actions
