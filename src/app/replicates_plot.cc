// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/replicates_plot.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <string>
#include <utility>

namespace morvane {
namespace {

// Bounds for the Rice-rule bin count, and the most panels a row of the replicates figure holds.
constexpr int kFewestBins = 5;
constexpr int kMostBins = 50;
constexpr int kMostColumns = 8;
// The RGB color given to each histogram outline.
constexpr std::array<double, 3> kBars{0.30, 0.40, 0.55};

}  // namespace

Histogram histogram(std::span<const double> values) {
  Histogram h;
  // Starting at plus and minus infinity lets the first finite value set both ends.
  double low = std::numeric_limits<double>::infinity();
  double high = -low;
  int n = 0;
  for (const double v : values) {
    if (!std::isfinite(v)) {
      ++h.notFinite;
      continue;
    }
    low = std::min(low, v);
    high = std::max(high, v);
    ++n;
  }
  // With no finite value the histogram keeps no bins and zero width, and only notFinite is set.
  if (n == 0) return h;
  // A span so narrow that its bins would not tell the values apart is one
  // value, shown as one bar around it.
  if (!(high - low > 1e-12 * std::max(std::abs(low), std::abs(high)))) {
    // All values 50 give width 1 and from 49.5; all values 0 give width 1 and from -0.5, since 2
    // percent of 0 would be no width.
    h.width = low == 0.0 ? 1.0 : 0.02 * std::abs(low);
    h.from = low - h.width / 2.0;
    h.counts.assign(1, n);
    return h;
  }
  // For n = 100 this is ceil(2 * 4.64) = 10 bins; n = 8 gives ceil(4) = 4, raised to 5.
  const int bins =
      std::clamp(static_cast<int>(std::ceil(2.0 * std::cbrt(n))), kFewestBins, kMostBins);
  h.from = low;
  h.width = (high - low) / bins;
  h.counts.assign(static_cast<std::size_t>(bins), 0);
  for (const double v : values) {
    if (!std::isfinite(v)) continue;
    // The largest value divides out to exactly bins, and rounding can push a value past either
    // edge, so the index is clamped into the last or first bin.
    const int bin = std::clamp(static_cast<int>((v - low) / h.width), 0, bins - 1);
    ++h.counts[static_cast<std::size_t>(bin)];
  }
  return h;
}

void drawReplicates(PlotAxes& axes, const ReplicatePanels& r) {
  std::vector<PlotAxes> panels;
  panels.reserve(r.panels.size());
  const int count = static_cast<int>(r.panels.size());
  // Count 5 gives ceil(sqrt 5) = 3 columns, at most 8; count 0 would give 0 and is raised to 1.
  const int columns = std::clamp(static_cast<int>(std::ceil(std::sqrt(static_cast<double>(count)))),
                                 1, kMostColumns);
  for (int i = 0; i < count; ++i) {
    const ReplicatePanel& quantity = r.panels[static_cast<std::size_t>(i)];
    PlotAxes panel;
    const Histogram h = histogram(quantity.values);
    // The outline of the bars, as one line.
    std::vector<double> x{h.from};
    std::vector<double> y{0.0};
    int tallest = 0;
    // Each bin adds its top-left and top-right corners at its count, between a first point at
    // (from, 0) and a last one at the right edge, height 0. One bin of 3 from 49.5, width 1, gives
    // (49.5,0) (49.5,3) (50.5,3) (50.5,0).
    for (std::size_t b = 0; b < h.counts.size(); ++b) {
      const double left = h.from + static_cast<double>(b) * h.width;
      x.insert(x.end(), {left, left + h.width});
      y.insert(y.end(), {double(h.counts[b]), double(h.counts[b])});
      tallest = std::max(tallest, h.counts[b]);
    }
    x.push_back(h.from + static_cast<double>(h.counts.size()) * h.width);
    y.push_back(0.0);
    Series& bars = panel.plot(std::move(x), std::move(y), "-");
    panel.hold(true);
    bars.color = kBars;
    bars.lineWidth = 1.0;
    bars.label = "replicates";
    // At least 1, so the marker lines keep a height when every count is 0.
    const double top = std::max(1.0, 1.05 * tallest);
    auto mark = [&](double at, const char* style, const char* label) {
      // A position that is NaN or infinite draws no line, so a quantity without a reported range
      // shows only its reported value.
      if (!std::isfinite(at)) return;
      Series& line = panel.plot({at, at}, {0.0, top}, style);
      line.lineWidth = 1.5;
      line.label = label;
    };
    mark(quantity.reported, "r-", "reported value");
    mark(quantity.lower, "k--", "reported 95% range");
    mark(quantity.upper, "k--", "reported 95% range");
    std::string title = quantity.quantity;
    if (h.notFinite > 0) title += " (" + std::to_string(h.notFinite) + " not finite)";
    panel.setTitle(std::move(title));
    // Only panels at the start of a row name the vertical axis.
    panel.setAxisLabels("", i % columns == 0 ? "Replicates" : "");
    // The legend appears only on the first panel.
    panel.showLegend(i == 0);
    panels.push_back(std::move(panel));
  }
  // Hold is turned off and the axes cleared before the panels are set, so what the axes held
  // before does not stay under them.
  axes.hold(false);
  axes.cla();
  axes.setTitle("Replicates: " + r.run);
  axes.setPanels(std::move(panels), columns);
}

}  // namespace morvane
