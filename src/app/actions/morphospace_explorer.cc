// SPDX-License-Identifier: GPL-3.0-or-later
// The morphospace explorer: the principal components of shape of the loaded
// groups (report and figure 3), their scores and loadings as CSV files, and
// the deformation grid from the grand mean onto a group's mean or a shape of
// the morphospace (figure 4). Each is computed afresh from the groups and
// the grand mean in force, so nothing goes stale when the groups change.
#include "app/actions/morphospace_explorer.h"

#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <sstream>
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

namespace morvane {
namespace {

// Parses and formats the script lines for the morphospace, its CSV export and the deformation
// grid, and runs those three actions on the ActionContext. The morphospace and deformation-grid
// parsers walk key=value pairs and refuse unknown keys and bad numbers with messages quoting the
// text. export-morphospace instead takes a positional scores path and an optional loadings=
// option. The formatters write the fields back in the keys the parsers accept. Every action calls
// runPca or grandMeanFor, which records in words which grand mean it used. morphospace also stores
// the PCA in state and draws figure 3, while deformationGrid draws figure 4. onOff accepts only
// the words on and off.
bool onOff(const std::string& key, const std::string& value, const std::string& usage) {
  if (value == "on") return true;
  if (value == "off") return false;
  throw Error(usage + ", not \"" + key + "=" + value + "\"");
}

// The largest component or group number a line takes: six digits, far more
// than the components any morphospace has or the groups any session loads.
constexpr int kMostComponentNumber = 999'999;

// Digits only, for a number above kMostComponentNumber.
bool beyondMostComponent(const std::string& text) {
  // Non-digit text returns false here, so the caller's own parse reports it.
  if (text.empty() || text.find_first_not_of("0123456789") != std::string::npos) return false;
  const std::size_t first = text.find_first_not_of('0');
  // Leading zeros are skipped before counting: 0000012 counts as 2 digits, 1000000 as 7 and
  // beyond. All zeros gives npos and is not beyond.
  return first != std::string::npos && text.size() - first > 6;
}

// A number above kMostGridMagnification, infinity among them.
bool beyondMostMagnification(const std::string& text) {
  char* end = nullptr;
  // strtod must consume the whole text. "inf" parses to infinity and counts as beyond; nan
  // compares false and is left to finiteNumber.
  const double v = std::strtod(text.c_str(), &end);
  return !text.empty() && end != nullptr && *end == '\0' && v > kMostGridMagnification;
}

// A whole number from 1, as written (no sign, no fraction).
std::optional<int> componentNumber(const std::string& text) {
  // Six characters cap the value at 999999, so stoi on this digits-only text cannot overflow or
  // throw.
  if (text.empty() || text.size() > 6 ||
      text.find_first_not_of("0123456789") != std::string::npos) {
    return std::nullopt;
  }
  const int n = std::stoi(text);
  // Zero parses, e.g. "000", but is refused because numbering starts at 1.
  return n >= 1 ? std::optional<int>(n) : std::nullopt;
}

std::optional<double> finiteNumber(const std::string& text) {
  char* end = nullptr;
  // errno is cleared so only an ERANGE from this call, such as overflow on 1e999, refuses the
  // text.
  errno = 0;
  const double v = std::strtod(text.c_str(), &end);
  // isfinite also refuses inf and nan, which strtod accepts without setting errno.
  if (text.empty() || end == nullptr || *end != '\0' || errno != 0 || !std::isfinite(v)) {
    return std::nullopt;
  }
  return v;
}

std::string onOffText(bool on) { return on ? "on" : "off"; }

// The shortest text that reads back as the same number.
std::string exactText(double v) {
  char buffer[32];
  // to_chars without a format gives the shortest round-trip form, so 0.1 prints as "0.1", not
  // "0.100000". to_string is used only if 32 bytes did not suffice.
  const auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, v);
  return ec == std::errc() ? std::string(buffer, end) : std::to_string(v);
}

}  // namespace

MorphospaceRequest parseMorphospaceLine(const std::string& rest) {
  const std::string usage =
      "morphospace takes pcs=X,Y, hulls=, ellipses=, flip-x= and flip-y= (each on or off)";
  MorphospaceRequest r;
  for (const auto& [key, value] : keyValues(rest, usage)) {
    if (key == "pcs") {
      // Only the first comma splits: "1,2,3" sends "2,3" to componentNumber, which refuses it.
      const std::size_t comma = value.find(',');
      const std::optional<int> x =
          comma == std::string::npos ? std::nullopt : componentNumber(value.substr(0, comma));
      const std::optional<int> y =
          comma == std::string::npos ? std::nullopt : componentNumber(value.substr(comma + 1));
      // The range test comes first so an over-long number gets the message naming the upper limit:
      // pcs=1,1000000 fails here, pcs=0,2 below.
      if (comma != std::string::npos && (beyondMostComponent(value.substr(0, comma)) ||
                                         beyondMostComponent(value.substr(comma + 1)))) {
        throw Error("morphospace needs pcs= as two different component numbers from 1 to " +
                    std::to_string(kMostComponentNumber) +
                    " (and at most the components the morphospace has), not \"pcs=" + value + "\"");
      }
      // A missing comma, a malformed number or the same component twice, such as pcs=2,2, all end
      // here.
      if (!x || !y || *x == *y) {
        throw Error("morphospace needs pcs= as two different component numbers from 1, such as "
                    "pcs=1,2, not \"pcs=" +
                    value + "\"");
      }
      // Whether these components exist is only known once the PCA runs, in morphospace().
      r.pcX = *x;
      r.pcY = *y;
    } else if (key == "hulls") {
      r.hulls = onOff(key, value, usage);
    } else if (key == "ellipses") {
      r.ellipses = onOff(key, value, usage);
    } else if (key == "flip-x") {
      r.flipX = onOff(key, value, usage);
    } else if (key == "flip-y") {
      r.flipY = onOff(key, value, usage);
    } else {
      throw Error(usage + ", not \"" + key + "=" + value + "\"");
    }
  }
  return r;
}

ScriptLine formatMorphospaceLine(const MorphospaceRequest& r) {
  // Writes every field, defaults included, using the keys parseMorphospaceLine accepts.
  return {std::string(kMorphospaceLine) + " pcs=" + std::to_string(r.pcX) + "," +
              std::to_string(r.pcY) + " hulls=" + onOffText(r.hulls) +
              " ellipses=" + onOffText(r.ellipses) + " flip-x=" + onOffText(r.flipX) +
              " flip-y=" + onOffText(r.flipY),
          {}};
}

ExportMorphospaceRequest parseExportMorphospaceLine(const std::string& rest,
                                                    const PathResolver& resolve) {
  std::istringstream words(rest);
  std::string scores, option, extra;
  // The first word must hold no '=', so a line opening with loadings= is refused rather than taken
  // as the scores path.
  if (!(words >> scores) || scores.find('=') != std::string::npos) {
    throw Error("export-morphospace needs the path of the scores' CSV file first");
  }
  ExportMorphospaceRequest r{resolve(scores), {}};
  if (words >> option) {
    // rfind with position 0 tests the prefix; a size of 9 is "loadings=" with nothing after it.
    if (option.rfind("loadings=", 0) != 0 || option.size() == 9) {
      throw Error("export-morphospace takes the scores' path and loadings=PATH, not \"" + option +
                  "\"");
    }
    r.loadings = resolve(option.substr(9));
    if (words >> extra) throw Error("export-morphospace takes two paths at most");
  }
  return r;
}

ScriptLine formatExportMorphospaceLine(const ExportMorphospaceRequest& r) {
  // The text carries one {} for each path in the second member, in the same order.
  if (r.loadings.empty()) return {std::string(kExportMorphospaceLine) + " {}", {r.scores}};
  return {std::string(kExportMorphospaceLine) + " {} loadings={}", {r.scores, r.loadings}};
}

ExportMorphospaceRequest exportMorphospaceRequestOf(const std::vector<Value>& args) {
  ExportMorphospaceRequest r{
      asText(argumentAt(args, 0, kExportMorphospaceFunction), "exportMorphospace argument 1"),
      textArgument(args, 1, kExportMorphospaceFunction)};
  // An empty loadings argument is left for exportMorphospace, which then names the file beside the
  // scores.
  if (r.scores.empty()) throw Error("exportMorphospace needs the path of the scores' CSV file");
  return r;
}

DeformationGridRequest parseDeformationGridLine(const std::string& rest) {
  const std::string usage =
      "deformation-grid takes group=N, or pc=K with score=S, and magnification=M";
  DeformationGridRequest r;
  // These flags record which keys appeared, since r.group already defaults to 1 and cannot tell.
  bool group = false, pc = false, score = false;
  for (const auto& [key, value] : keyValues(rest, usage)) {
    if (key == "group" || key == "pc") {
      const std::optional<int> n = componentNumber(value);
      // group= and pc= share the number rules; an over-long value gets the range message before
      // the generic one.
      if (beyondMostComponent(value)) {
        throw Error(key + "= needs a whole number from 1 to " +
                    std::to_string(kMostComponentNumber) + ", not \"" + value + "\"");
      }
      if (!n) throw Error(key + "= needs a whole number from 1, not \"" + value + "\"");
      (key == "group" ? r.group : r.pc) = *n;
      (key == "group" ? group : pc) = true;
    } else if (key == "score" || key == "magnification") {
      const std::optional<double> v = finiteNumber(value);
      // Only magnification has a ceiling; score may be any finite number, negative included.
      if (key == "magnification" && beyondMostMagnification(value)) {
        throw Error(sprintf("magnification= needs a number above 0 and at most %g, not \"",
                            {kMostGridMagnification}) +
                    value + "\"");
      }
      // v is already finite here, and !(*v > 0.0) further refuses zero and negatives for
      // magnification.
      if (!v || (key == "magnification" && !(*v > 0.0))) {
        throw Error(key + (key == "score" ? "= needs a number" : "= needs a number above 0") +
                    ", not \"" + value + "\"");
      }
      (key == "score" ? r.score : r.magnification) = *v;
      // Only score is tracked, because magnification may appear on either form of the line.
      score = score || key == "score";
    } else {
      throw Error(usage + ", not \"" + key + "=" + value + "\"");
    }
  }
  // Example: group=2 pc=1 score=0.5 is refused here, while pc=1 alone fails the next check.
  if (group && (pc || score)) throw Error(usage + ": a group or a component, not both");
  if (pc != score) throw Error(usage + ": pc= and score= go together");
  // Clearing the default group 1 marks the component form; formatDeformationGridLine and
  // deformationGrid both branch on group > 0.
  if (pc) r.group = 0;
  return r;
}

ScriptLine formatDeformationGridLine(const DeformationGridRequest& r) {
  std::string line(kDeformationGridLine);
  if (r.group > 0) {
    line += " group=" + std::to_string(r.group);
  } else {
    // exactText keeps the score as written, so 0.05 goes back out as 0.05.
    line += " pc=" + std::to_string(r.pc) + " score=" + exactText(r.score);
  }
  line += " magnification=" + exactText(r.magnification);
  return {line, {}};
}

}  // namespace morvane

namespace morvane::actions {
namespace {

// A marker of its own for each group, with its colour.
constexpr char kMarkers[] = "osd^v<>ph";

// Carries the PCA together with the text grandMeanFor wrote, which the report quotes.
struct PcaRun {
  ShapePca pca;
  std::string grandMeanUsed;
};

PcaRun runPca(const AnalysisState& s) {
  // No groups is refused here, before grandMeanFor or shapePca run.
  if (s.count == 0) throw Error("The morphospace needs loaded groups; none is loaded");
  PcaRun run;
  const RowVector grandmean = grandMeanFor(s, run.grandMeanUsed);
  run.pca = shapePca(s.groups(), grandmean);
  return run;
}

std::string componentLabel(const ShapePca& pca, int pc, bool flipped) {
  // pc is 0-based and shown 1-based: index 0 prints as PC1 with its percentage to one decimal.
  return sprintf(flipped ? "PC%i (%.1f %%, reversed)" : "PC%i (%.1f %%)",
                 {pc + 1, pca.percent(pc)});
}

void addSeries(PlotAxes& axes, const std::vector<Eigen::Vector2d>& points, const char* style,
               std::size_t group, const std::string& label, SeriesRole role) {
  // Splits the points into the x and y vectors plot takes. Colour follows the group index, so
  // hulls and ellipses match their specimens.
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
  // With a grand mean present, grandmeantype only chooses the wording; any type but 2 or 3 is
  // described as of all specimens.
  if (s.hasGrandMean()) {
    switch (s.grandmeantype) {
      case 2: used = "the current grand mean, of the group means"; break;
      case 3: used = "the current grand mean, loaded from a file"; break;
      default: used = "the current grand mean, of all specimens"; break;
    }
    return s.grandmean;
  }
  used = "the grand mean of all specimens, computed for this analysis (none was current)";
  // Computed for this call only; nothing is written back into the state.
  return grandMeanOfSpecimens(s.groups()).grandmean;
}

void morphospace(ActionContext& c, const MorphospaceRequest& request) {
  const AnalysisState& s = c.state;
  const PcaRun run = runPca(s);
  const ShapePca& pca = run.pca;
  const int components = static_cast<int>(pca.eigenvalues.size());
  // The parser already guarantees at least 1, so only the upper bound is checked, against the
  // eigenvalues the PCA returned.
  for (const int pc : {request.pcX, request.pcY}) {
    if (pc > components) {
      throw Error("The morphospace has " + std::to_string(components) +
                  (components == 1 ? " component" : " components") +
                  " with variance; there is no PC" + std::to_string(pc));
    }
  }
  const int a = request.pcX - 1, b = request.pcY - 1;

  PlotAxes& axes = c.ui.figures().figure(3);
  // The axes are cleared with hold off; hold goes on after the first group that has specimens, so
  // later series add to it.
  axes.hold(false);
  axes.cla();
  bool first = true;
  const std::vector<std::string> names = s.names();
  for (std::size_t g = 0; g < names.size(); ++g) {
    std::vector<Eigen::Vector2d> points;
    for (std::size_t i = 0; i < pca.group.size(); ++i) {
      // pca.group gives each score row its group index, 0-based like g.
      if (pca.group[i] != static_cast<int>(g)) continue;
      const auto row = static_cast<Eigen::Index>(i);
      points.emplace_back(pca.scores(row, a), pca.scores(row, b));
    }
    // A group with no rows draws nothing, not even a legend entry.
    if (points.empty()) continue;
    // The group index selects a one-character marker: g = 9, the tenth group, wraps to 'o' again.
    const char style[2] = {kMarkers[g % (sizeof kMarkers - 1)], '\0'};
    addSeries(axes, points, style, g, names[g], SeriesRole::kSpecimens);
    if (first) {
      axes.hold(true);
      first = false;
    }
    if (request.hulls) {
      std::vector<Eigen::Vector2d> hull = convexHull(points);
      // A hull with fewer than three points is not drawn; the first point is appended to close the
      // outline.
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
  // The scores stay true; a reversed axis only runs the other way.
  axes.reverseAxes(request.flipX, request.flipY);
  axes.showLegend(true);
  axes.axisEqual();
  // Stored only once everything above has run. exportMorphospace does not read this copy and runs
  // its own PCA.
  c.state.morphospace = std::make_shared<const ShapePca>(pca);
  c.ui.plotsChanged();
  c.report(shapePcaReport(pca, names, run.grandMeanUsed));
}

void exportMorphospace(ActionContext& c, const ExportMorphospaceRequest& request) {
  const PcaRun run = runPca(c.state);
  // Without a loadings path, the file goes beside the scores: out/run.csv gives
  // out/run-loadings.csv.
  std::string loadings = request.loadings;
  if (loadings.empty()) {
    std::filesystem::path p(request.scores);
    loadings = (p.parent_path() / (p.stem().string() + "-loadings.csv")).string();
  }
  // Write failures become an error dialog, not an exception; if the scores fail, the loadings are
  // never attempted.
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
    // The fitted specimens are averaged column by column and the last column dropped, so target
    // has one value fewer than fitted has columns.
    target = fitted.colwise().mean().head(fitted.cols() - 1);
    what =
        "the mean of group " + std::to_string(request.group) + " (" + s.name(request.group) + ")";
  } else {
    const PcaRun run = runPca(s);
    const int components = static_cast<int>(run.pca.eigenvalues.size());
    if (request.pc > components) {
      throw Error("The morphospace has " + std::to_string(components) +
                  (components == 1 ? " component" : " components") +
                  " with variance; there is no PC" + std::to_string(request.pc));
    }
    grandmean = run.pca.grandmean;
    // The component index goes in twice, first with the score and then with 0.0.
    target = shapeAt(run.pca, request.pc - 1, request.score, request.pc - 1, 0.0);
    what = sprintf("the shape at %g on PC%i", {request.score, request.pc});
  }
  const Landmarks from = landmarksOfRow(grandmean);
  const Landmarks to = landmarksOfRow(target);
  // The morvane:: qualifier reaches the namespace-level function rather than this action of the
  // same name.
  const DeformationGrid grid = morvane::deformationGrid(from, to, request.magnification);

  PlotAxes& axes = c.ui.figures().figure(4);
  // The caption notes magnification only when it is not exactly 1: magnification=3 adds ",
  // differences x3".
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
