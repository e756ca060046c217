// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/rarefaction_plot.h"

#include <vector>

namespace morvane {
namespace {

// The x coordinates of one stage: n copies of x, so that every value of the stage lies on one
// vertical column of points.
std::vector<double> repeated(double x, Eigen::Index n) {
  return std::vector<double>(static_cast<std::size_t>(n), x);
}

// Copies the row's v.size() coefficients, read from its data pointer, into a vector for the plot
// calls.
std::vector<double> values(const RowRef& v) { return {v.data(), v.data() + v.size()}; }

}  // namespace

void drawRarefaction(PlotAxes& axes, const Rarefaction& r, const std::string& title) {
  const Eigen::Index numlm = r.leaveOneOut.size();
  axes.plot(repeated(1, numlm), values(r.leaveOneOut), "*").label = "disparity of each subset";
  axes.hold(true);
  axes.plot({1}, {r.leaveOneOut.mean()}, "gs").label = "mean at each stage";
  // Stage k pairs row k of rdist2 with x = rval[k], so rdist2 needs at least rval.size() rows.
  for (std::size_t k = 0; k < r.rval.size(); ++k) {
    const RowVector stage = r.rdist2.row(static_cast<Eigen::Index>(k));
    const double x = r.rval[k];
    axes.plot(repeated(x, stage.size()), values(stage), "*").label = "disparity of each subset";
    axes.plot({x}, {stage.mean()}, "gs").label = "mean at each stage";
  }
  axes.plot({0}, {r.observed}, "k*").label = "all landmarks, with the bootstrap 95% range";
  axes.plot({0, 0}, {r.upper, r.lower}, "k*").label = "all landmarks, with the bootstrap 95% range";
  // The same two ends again as a plain black line without a label, joining them.
  axes.plot({0, 0}, {r.upper, r.lower}, "k");
  axes.setLabels({title, "Landmarks left out", "Disparity"});
}

// Computes first and draws afterwards into figure 2; the result is returned as computed.
Rarefaction onegrouprarify(Figures& figures, const MatrixRef& data, int nboots,
                           std::uint64_t runSeed, const ReplicateProgress& progress,
                           const std::string& title, const Reestimate& again) {
  Rarefaction r = rarefyOneGroup(data, nboots, runSeed, progress, again);
  drawRarefaction(figures.figure(2), r, title);
  return r;
}

}  // namespace morvane
