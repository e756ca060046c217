#include "app/rarefaction_plot.h"

#include <vector>

namespace morvane {
namespace {

std::vector<double> repeated(double x, Eigen::Index n) {
  return std::vector<double>(static_cast<std::size_t>(n), x);
}

std::vector<double> values(const RowRef& v) { return {v.data(), v.data() + v.size()}; }

}  // namespace

void drawRarefaction(PlotAxes& axes, const Rarefaction& r) {
  const Eigen::Index numlm = r.leaveOneOut.size();
  axes.plot(repeated(1, numlm), values(r.leaveOneOut), "*");
  axes.hold(true);
  axes.plot({1}, {r.leaveOneOut.mean()}, "gs");
  for (std::size_t k = 0; k < r.rval.size(); ++k) {
    const RowVector stage = r.rdist2.row(static_cast<Eigen::Index>(k));
    const double x = r.rval[k];
    axes.plot(repeated(x, stage.size()), values(stage), "*");
    axes.plot({x}, {stage.mean()}, "gs");
  }
  axes.plot({0}, {r.observed}, "k*");
  axes.plot({0, 0}, {r.upper, r.lower}, "k*");
  axes.plot({0, 0}, {r.upper, r.lower}, "k");
}

void onegrouprarify(Figures& figures, const MatrixRef& data, int nboots, std::uint64_t runSeed,
                    const ReplicateProgress& progress) {
  const Rarefaction r = rarefyOneGroup(data, nboots, runSeed, progress);
  drawRarefaction(figures.figure(2), r);
}

}  // namespace morvane
