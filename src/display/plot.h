// SPDX-License-Identifier: GPL-3.0-or-later
// The plot model: what the axes show, with no drawing.
//
// Actions draw into a PlotAxes through plot(), hold, cla, axis and title, as on
// the numeric runtime's axes. The window renders the model with its plotting
// library; the session runner renders the same model to files. Nothing here
// knows how it is drawn.
#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace morvane {

// A plot style such as "bo", "k+", "g.", "r-", "m*": an optional colour letter
// (b g r c m y k w), an optional marker (o + . * x s d ^ v < > p h) and an
// optional line style (- -- : -.), in any order. With a marker and no line
// style, no line is drawn; with neither, a solid line. With no colour, blue.
// "-." is the dash-dot line style, so "r-." has no marker.
struct PlotStyle {
  std::array<double, 3> color{0.0, 0.0, 1.0};  // RGB in 0..1
  char marker = '\0';                          // '\0': no marker
  std::string lineStyle = "-";                 // "none" for markers only

  // Throws Error for a style text it cannot read.
  static PlotStyle parse(std::string_view text);
};

// What a series shows, for the window's legend, its landmark numbers and its
// drawing order; nothing is drawn differently for it.
enum class SeriesRole { kOther, kSpecimens, kMean, kGrandMean };

// One line object of the axes: points joined (or not) by a line, with markers.
struct Series {
  std::vector<double> x;
  std::vector<double> y;
  std::array<double, 3> color{0.0, 0.0, 1.0};
  char marker = '\0';
  std::string lineStyle = "none";
  double markerSize = 6.0;
  double lineWidth = 0.5;
  bool markerFilled = false;  // face filled with the series' own colour
  std::string label;          // the legend's name for it, empty for none
  SeriesRole role = SeriesRole::kOther;
  // A guide the window adds (the grand mean under a length protocol's lines):
  // drawn only with the View option "annotations" on, never counted in the
  // limits unless asked for.
  bool annotation = false;
};

// What the window names a figure by, besides the title the analyses set: a
// title of its own (shown when the figure has none) and axis labels. Drawn
// only with the View option "annotations" on.
struct FigureLabels {
  std::string title;
  std::string xLabel;
  std::string yLabel;
  bool operator==(const FigureLabels&) const = default;
};

struct Limits {
  double xmin = 0, xmax = 1, ymin = 0, ymax = 1;
};

class PlotAxes {
 public:
  // Adds a series of points x, y (same length) drawn with a style such as
  // "bo" and the given marker size. Unless hold is on the axes are replaced
  // first, as the runtime does: the series, the title, fixed limits and axis
  // equal go, and hidden axes are shown again. Throws Error for an unreadable
  // style, x and y of different lengths or a marker size that is not a
  // positive number; the axes are then unchanged.
  Series& plot(std::vector<double> x, std::vector<double> y, std::string_view style,
               double markerSize = 6.0);

  void hold(bool on) {
    hold_ = on;
    touch();
  }
  bool isHeld() const { return hold_; }

  // Removes every series, the title, the labels, reversed axes and any
  // panels; keeps hold, visibility, aspect and fixed limits.
  void cla();

  // axis auto: limits fitted to the data from now on.
  void axisAuto();
  // axis equal: one unit has the same length on both axes.
  void axisEqual();
  // axis off / on: hides or shows the box, ticks and background.
  void axisOff();
  void axisOn();
  // Fixed limits (axis([xmin xmax ymin ymax])). Throws Error unless all four
  // are finite and min < max on both axes.
  void setLimits(const Limits& limits);
  // The limits in force: the fixed ones, or the bounds of the points whose x
  // and y are both finite ({0, 1, 0, 1} for an empty plot). A coordinate with a
  // single value v is widened to v -+ max(1, |v| / 2). The window's guides
  // count only when withAnnotations is true.
  Limits limits(bool withAnnotations = false) const;
  bool hasFixedLimits() const { return fixed_.has_value(); }
  bool isEqual() const { return equal_; }
  bool isVisible() const { return visible_; }

  void setTitle(std::string title) {
    title_ = std::move(title);
    touch();
  }
  const std::string& title() const { return title_; }

  // The window's labels of the figure; a plot without hold clears them, as it
  // clears the title.
  void setLabels(FigureLabels labels) {
    labels_ = std::move(labels);
    touch();
  }
  const FigureLabels& labels() const { return labels_; }

  // A figure of the window's own (the morphospace, the deformation grid)
  // names its axes and shows its legend whatever the View options; cla and a
  // plot without hold clear both.
  void setAxisLabels(std::string x, std::string y) {
    xLabel_ = std::move(x);
    yLabel_ = std::move(y);
    touch();
  }
  const std::string& xLabel() const { return xLabel_; }
  const std::string& yLabel() const { return yLabel_; }
  // Axes that run high to low: a reversed x axis has its highest value at the
  // left, a reversed y axis at the bottom. The series keep their true values;
  // only the direction they are drawn in turns round. cla and a plot without
  // hold set both back to low to high.
  void reverseAxes(bool x, bool y) {
    if (x == xReversed_ && y == yReversed_) return;
    xReversed_ = x;
    yReversed_ = y;
    touch();
  }
  bool isXReversed() const { return xReversed_; }
  bool isYReversed() const { return yReversed_; }
  void showLegend(bool on) {
    legend_ = on;
    touch();
  }
  bool showsLegend() const { return legend_; }

  // Small multiples: the figure drawn as a grid of panels, columns to a row,
  // row by row, each an axes of its own (series, title, axis labels, limits,
  // legend); the figure's own title heads the grid and its own series are not
  // drawn. cla and a plot without hold remove them. Throws Error for fewer
  // than one column.
  void setPanels(std::vector<PlotAxes> panels, int columns);
  const std::vector<PlotAxes>& panels() const { return panels_; }
  int panelColumns() const { return panelColumns_; }

  const std::vector<Series>& series() const { return series_; }
  std::vector<Series>& series() {
    touch();
    return series_;
  }

  // Bumped by every change (a setting already in force is none), so a view
  // knows when to redraw.
  std::uint64_t revision() const { return revision_; }
  // True once anything was drawn since the model was created.
  bool everDrawn() const { return everDrawn_; }

 private:
  void touch() { ++revision_; }
  std::vector<Series> series_;
  std::string title_;
  FigureLabels labels_;
  std::string xLabel_, yLabel_;
  bool legend_ = false;
  bool xReversed_ = false;
  bool yReversed_ = false;
  bool hold_ = false;
  bool equal_ = false;
  bool visible_ = true;
  bool everDrawn_ = false;
  std::optional<Limits> fixed_;
  std::vector<PlotAxes> panels_;
  int panelColumns_ = 1;
  std::uint64_t revision_ = 0;
};

// The file formats a figure is written in.
enum class FigureFormat { kEps, kSvg, kPng };

// The figures of the session: figure 1 is the main window's axes, others
// (figure 2 for the rarefaction plot) open as separate windows.
class Figures {
 public:
  Figures() { figures_[1]; }
  // Makes figure n current, creating it if needed. Throws Error for n < 1.
  PlotAxes& figure(int n);
  PlotAxes& current() { return figures_[current_]; }
  // The main window's axes, figure 1, without making it current.
  PlotAxes& main() { return figures_[1]; }
  // Closes figure n (its content and hold state go); the main window's figure
  // stays. When n was current, figure 1 becomes current.
  void close(int n);
  int currentNumber() const { return current_; }
  const std::map<int, PlotAxes>& all() const { return figures_; }
  std::map<int, PlotAxes>& all() { return figures_; }

  // Whether every run with replicates (a bootstrap, a simulation, permutation
  // tests, a rarefaction) draws them in the figure of replicates (off unless
  // asked for: the window's View menu, a script's replicates line).
  void showReplicates(bool on) { replicates_ = on; }
  bool showsReplicates() const { return replicates_; }

 private:
  std::map<int, PlotAxes> figures_;
  int current_ = 1;
  bool replicates_ = false;
};

}  // namespace morvane
