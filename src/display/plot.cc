// SPDX-License-Identifier: GPL-3.0-or-later
#include "display/plot.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>

#include "platform/error.h"

namespace morvane {
namespace {

// The runtime's colour letters and their RGB values.
bool colourOf(char letter, std::array<double, 3>& rgb) {
  // Returns false for any other letter, so parse can try it as a marker or refuse it.
  switch (letter) {
    case 'b': rgb = {0.0, 0.0, 1.0}; return true;
    case 'g': rgb = {0.0, 0.5, 0.0}; return true;
    case 'r': rgb = {1.0, 0.0, 0.0}; return true;
    case 'c': rgb = {0.0, 0.75, 0.75}; return true;
    case 'm': rgb = {0.75, 0.0, 0.75}; return true;
    case 'y': rgb = {0.75, 0.75, 0.0}; return true;
    case 'k': rgb = {0.0, 0.0, 0.0}; return true;
    case 'w': rgb = {1.0, 1.0, 1.0}; return true;
    default: return false;
  }
}

bool isMarker(char c) {
  // The letters parse accepts as point markers; a character that is neither a colour nor a line
  // style must be one of these.
  static constexpr std::string_view kMarkers = "o+.*xsd^v<>ph";
  return kMarkers.find(c) != std::string_view::npos;
}

// Never returns: parse relies on it to stop at the first unreadable character.
[[noreturn]] void badStyle(std::string_view text, const std::string& why) {
  throw Error("Unreadable plot style \"" + std::string(text) + "\": " + why);
}

// Range of one coordinate over the finite points, padded when it is a single
// value so that the limits still have min < max.
void fitRange(double lo, double hi, double& outLo, double& outHi) {
  // A single value is padded by the larger of 1 and half its size. For example, 4 gives limits 2
  // to 6, and 0 gives -1 to 1.
  if (lo < hi) {
    outLo = lo;
    outHi = hi;
    return;
  }
  const double pad = std::max(1.0, 0.5 * std::abs(lo));
  outLo = lo - pad;
  outHi = lo + pad;
}

}  // namespace

PlotStyle PlotStyle::parse(std::string_view text) {
  PlotStyle style;
  bool haveColour = false;
  bool haveLine = false;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (c == '-' || c == ':') {
      if (haveLine) badStyle(text, "it gives two line styles");
      haveLine = true;
      // "-." is dash-dot, so "r-." has no point marker; write ".-" for points
      // joined by a solid line.
      if (c == '-' && i + 1 < text.size() && (text[i + 1] == '-' || text[i + 1] == '.')) {
        // Both characters are taken and the second is skipped, so the '.' of "-." is never read as
        // a marker.
        style.lineStyle = std::string(text.substr(i, 2));
        ++i;
      } else {
        style.lineStyle = std::string(1, c);
      }
    } else if (std::array<double, 3> rgb{}; colourOf(c, rgb)) {
      // A second colour, marker or line style is refused rather than replacing the first.
      if (haveColour) badStyle(text, "it gives two colours");
      haveColour = true;
      style.color = rgb;
    } else if (isMarker(c)) {
      if (style.marker != '\0') badStyle(text, "it gives two markers");
      style.marker = c;
    } else {
      badStyle(text, std::string("\"") + c + "\" is not a colour, marker or line style");
    }
  }
  // With no line given, a marker alone means points only (so "o" draws no line), and otherwise the
  // line is solid (so "r" draws a red line).
  if (!haveLine) style.lineStyle = style.marker != '\0' ? "none" : "-";
  return style;
}

Series& PlotAxes::plot(std::vector<double> x, std::vector<double> y, std::string_view style,
                       double markerSize) {
  // Everything is checked before the axes change.
  const PlotStyle parsed = PlotStyle::parse(style);
  if (x.size() != y.size()) {
    throw Error("A plot needs as many y values as x values (" + std::to_string(x.size()) +
                " x values, " + std::to_string(y.size()) + " y values)");
  }
  if (!(markerSize > 0.0) || !std::isfinite(markerSize)) {
    throw Error("A marker size must be a positive number");
  }
  // hold_ keeps the earlier series and settings; without it, every setting listed is reset before
  // the new series is added.
  if (!hold_) {
    // Without hold the runtime replaces the axes: the series, the title and
    // the axis settings go, and the axes are shown again.
    series_.clear();
    title_.clear();
    labels_ = {};
    xLabel_.clear();
    yLabel_.clear();
    legend_ = false;
    xReversed_ = yReversed_ = false;
    fixed_.reset();
    equal_ = false;
    visible_ = true;
    panels_.clear();
  }
  Series s;
  s.x = std::move(x);
  s.y = std::move(y);
  s.color = parsed.color;
  s.marker = parsed.marker;
  s.lineStyle = parsed.lineStyle;
  s.markerSize = markerSize;
  // The returned reference points into series_, so the next push_back can invalidate it.
  series_.push_back(std::move(s));
  everDrawn_ = true;
  touch();
  return series_.back();
}

// Unlike plot without hold, cla leaves the fixed limits, the equal aspect and the visibility as
// they are.
void PlotAxes::cla() {
  series_.clear();
  title_.clear();
  labels_ = {};
  xLabel_.clear();
  yLabel_.clear();
  legend_ = false;
  xReversed_ = yReversed_ = false;
  panels_.clear();
  touch();
}

void PlotAxes::setPanels(std::vector<PlotAxes> panels, int columns) {
  // Checked before anything changes, so a refused call leaves the old panels; an empty list leaves
  // everDrawn_ as it was.
  if (columns < 1) throw Error("A figure of panels needs at least one column");
  panels_ = std::move(panels);
  panelColumns_ = columns;
  if (!panels_.empty()) everDrawn_ = true;
  touch();
}

// A setting that is already in force changes nothing, so a view has nothing
// to redraw.
void PlotAxes::axisAuto() {
  if (!fixed_) return;
  fixed_.reset();
  touch();
}

void PlotAxes::axisEqual() {
  if (equal_) return;
  equal_ = true;
  touch();
}

void PlotAxes::axisOff() {
  if (!visible_) return;
  visible_ = false;
  touch();
}

void PlotAxes::axisOn() {
  if (visible_) return;
  visible_ = true;
  touch();
}

// Every check runs before fixed_ is set, so a refused call keeps the old limits. A NaN fails
// isfinite before the ordering tests.
void PlotAxes::setLimits(const Limits& limits) {
  const bool finite = std::isfinite(limits.xmin) && std::isfinite(limits.xmax) &&
                      std::isfinite(limits.ymin) && std::isfinite(limits.ymax);
  if (!finite) throw Error("Axis limits must be finite numbers");
  if (!(limits.xmin < limits.xmax)) {
    throw Error("Axis limits need xmin < xmax (got " + std::to_string(limits.xmin) + " and " +
                std::to_string(limits.xmax) + ")");
  }
  if (!(limits.ymin < limits.ymax)) {
    throw Error("Axis limits need ymin < ymax (got " + std::to_string(limits.ymin) + " and " +
                std::to_string(limits.ymax) + ")");
  }
  fixed_ = limits;
  touch();
}

Limits PlotAxes::limits(bool withAnnotations) const {
  // Fixed limits take precedence; otherwise the limits come from the finite points of every
  // series, with annotations counted only when asked for.
  if (fixed_) return *fixed_;
  constexpr double kInf = std::numeric_limits<double>::infinity();
  double xlo = kInf, xhi = -kInf, ylo = kInf, yhi = -kInf;
  for (const Series& s : series_) {
    if (s.annotation && !withAnnotations) continue;
    for (std::size_t i = 0; i < s.x.size(); ++i) {
      // Only points that are drawn count: both coordinates finite.
      if (!std::isfinite(s.x[i]) || !std::isfinite(s.y[i])) continue;
      xlo = std::min(xlo, s.x[i]);
      xhi = std::max(xhi, s.x[i]);
      ylo = std::min(ylo, s.y[i]);
      yhi = std::max(yhi, s.y[i]);
    }
  }
  Limits fitted;  // {0, 1, 0, 1} when nothing is drawn
  // Only when no finite point was seen, so the starting infinities were never replaced.
  if (xlo > xhi) return fitted;
  fitRange(xlo, xhi, fitted.xmin, fitted.xmax);
  fitRange(ylo, yhi, fitted.ymin, fitted.ymax);
  return fitted;
}

PlotAxes& Figures::figure(int n) {
  if (n < 1) throw Error("Figure numbers start at 1, got " + std::to_string(n));
  current_ = n;
  // operator[] creates figure n with default axes the first time it is named, and returns the
  // existing axes after that.
  return figures_[n];
}

void Figures::close(int n) {
  // Figure 1 is never closed. Closing the current figure makes figure 1 current.
  if (n == 1) return;
  figures_.erase(n);
  if (current_ == n) current_ = 1;
}

}  // namespace morvane
