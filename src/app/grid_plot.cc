// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/grid_plot.h"

#include <utility>
#include <vector>

namespace morvane {

Landmarks landmarksOfRow(const RowRef& row) {
  // k counts whole pairs only: a row of 7 numbers gives k = 3, so out is 2 by 3 with columns
  // (x1,y1), (x2,y2), (x3,y3), and the seventh number is not read.
  const Eigen::Index k = row.size() / 2;
  Landmarks out(2, k);
  for (Eigen::Index i = 0; i < k; ++i) out.col(i) << row(2 * i), row(2 * i + 1);
  return out;
}

void drawDeformationGrid(PlotAxes& axes, const DeformationGrid& grid,
                         const std::string& targetLabel, bool joined) {
  // The first grey line is drawn with hold off so that it replaces the old plot; hold is turned on
  // after it, so the other lines, the joins and the landmarks are added to it.
  axes.hold(false);
  axes.cla();
  bool first = true;
  for (const std::vector<Eigen::Vector2d>& line : grid.lines) {
    std::vector<double> x, y;
    for (const Eigen::Vector2d& p : line) {
      x.push_back(p.x());
      y.push_back(p.y());
    }
    axes.plot(std::move(x), std::move(y), "-").color = {0.6, 0.6, 0.6};
    if (first) axes.hold(true);
    first = false;
  }
  const Landmarks& from = grid.from;
  if (joined) {
    // Joins grand-mean landmark i to target landmark i, so grid.to needs at least as many columns
    // as grid.from.
    for (Eigen::Index i = 0; i < from.cols(); ++i) {
      axes.plot({from(0, i), grid.to(0, i)}, {from(1, i), grid.to(1, i)}, "b-");
    }
  }
  Series& mean = axes.plot(std::vector<double>(from.row(0).begin(), from.row(0).end()),
                           std::vector<double>(from.row(1).begin(), from.row(1).end()), "m+");
  mean.label = "grand mean";
  mean.role = SeriesRole::kGrandMean;
  Series& target = axes.plot(std::vector<double>(grid.to.row(0).begin(), grid.to.row(0).end()),
                             std::vector<double>(grid.to.row(1).begin(), grid.to.row(1).end()),
                             "bo");
  target.markerFilled = true;
  target.markerSize = 4;
  target.label = targetLabel;
  target.role = SeriesRole::kMean;
  axes.hold(true);
  axes.axisEqual();
  axes.axisOff();
}

}  // namespace morvane
