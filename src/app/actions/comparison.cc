// Which groups differ in disparity, and is it sample size: the pairwise
// permutation tests and the rarefaction of specimens, both on the specimens
// fitted onto the grand mean in force (or on that of all specimens, computed
// for the run and not kept). Neither changes the groups or the grand mean.
#include <algorithm>
#include <limits>
#include <string>
#include <vector>

#include "app/actions/actions.h"
#include "disparity/permutation_tests.h"
#include "disparity/specimen_rarefaction.h"
#include "display/palette.h"
#include "platform/error.h"

namespace morvane::actions {
namespace {

// Maps the line's measure to the one the analyses take; the Procrustes variance and any value
// outside the three cases end at the return below.
DisparityMetric metricOf(ComparedMetric metric) {
  switch (metric) {
    case ComparedMetric::kSumOfVariances: return DisparityMetric::SumOfVariances;
    case ComparedMetric::kMeanPairwiseDistance: return DisparityMetric::MeanPairwiseDistance;
    case ComparedMetric::kProcrustesVariance: break;
  }
  return DisparityMetric::ProcrustesVariance;
}

std::string capitalised(std::string text) {
  // Only an ASCII a to z first letter is upper-cased, for the axis label; any other text passes
  // unchanged.
  if (!text.empty() && text[0] >= 'a' && text[0] <= 'z') text[0] = char(text[0] - 'a' + 'A');
  return text;
}

// Copies a row's coefficients into a plain vector, the form the plot calls take.
std::vector<double> valuesOf(const RowRef& v) { return {v.data(), v.data() + v.size()}; }

// Figure 5: each group's mean disparity against the number of specimens
// drawn, its 95 percent band dotted, and the common size marked.
void drawSpecimenRarefaction(PlotAxes& axes, const SpecimenRarefaction& r,
                             const std::vector<std::string>& names) {
  // Hold off and cla drop the previous run's series; hold goes on after the first plot, so every
  // later series adds to the axes.
  axes.hold(false);
  axes.cla();
  double low = std::numeric_limits<double>::infinity();
  double high = -low;
  for (std::size_t g = 0; g < r.curves.size(); ++g) {
    const RarefactionCurve& curve = r.curves[g];
    // A group without sizes draws nothing but keeps its index g, so colours and names stay those
    // of its group.
    if (curve.sizes.empty()) continue;
    const std::vector<double> sizes(curve.sizes.begin(), curve.sizes.end());
    Series& mean = axes.plot(sizes, valuesOf(curve.mean), "-o", 4.0);
    axes.hold(true);
    mean.color = groupColor(g);
    mean.label = g < names.size() ? names[g] : "group " + std::to_string(g + 1);
    mean.role = SeriesRole::kSpecimens;
    mean.lineWidth = 1.0;
    for (const RowVector* band : {&curve.lower, &curve.upper}) {
      Series& edge = axes.plot(sizes, valuesOf(*band), ":");
      edge.color = groupColor(g);
      // The band extremes across all groups give the height of the common-size line.
      low = std::min(low, band->minCoeff());
      high = std::max(high, band->maxCoeff());
    }
  }
  // With no curve drawn, low stays +infinity above high = -infinity, so no mark is drawn; a common
  // size of 0 draws none either.
  if (r.commonSize > 0 && low <= high) {
    Series& mark = axes.plot({double(r.commonSize), double(r.commonSize)}, {low, high}, "k--");
    mark.label = "common size, n = " + std::to_string(r.commonSize);
  }
  axes.setTitle("Specimen rarefaction");
  axes.setAxisLabels("Specimens drawn", capitalised(disparityMetricName(r.metric)));
  axes.showLegend(true);
}

}  // namespace

void compareDisparity(ActionContext& c, const CompareDisparityRequest& request) {
  const AnalysisState& s = c.state;
  // The check comes before busy, so the throw leaves the pointer unchanged.
  if (s.count == 0) throw Error("The comparison of disparity needs loaded groups; none is loaded");
  std::string used;
  // used names which grand mean was taken and goes into the report; the state is not changed.
  const RowVector grandmean = grandMeanFor(s, used);
  c.busy();
  const DisparityTests r =
      compareDisparities(s.groups(), grandmean, metricOf(request.metric), request.permutations,
                         c.runSeed(), c.progress(), c.pooledReestimation());
  // The range 1 to count makes the note on estimated landmarks cover every loaded group.
  c.reportReestimated(disparityTestsReport(r, s.names(), used), 1, s.count);
  c.showReplicates([&] { return disparityTestsReplicates(r, s.names()); });
  c.done();
}

void rarefySpecimens(ActionContext& c, const RarefySpecimensRequest& request) {
  const AnalysisState& s = c.state;
  if (s.count == 0) throw Error("The rarefaction of specimens needs loaded groups; none is loaded");
  std::string used;
  const RowVector grandmean = grandMeanFor(s, used);
  c.busy();
  const SpecimenRarefaction r =
      morvane::rarefySpecimens(s.groups(), grandmean, metricOf(request.metric), request.draws,
                               request.sizes, c.runSeed(), c.progress(), c.pooledReestimation());
  // The curves go to figure 5; the window is then told that the plots changed.
  drawSpecimenRarefaction(c.ui.figures().figure(5), r, s.names());
  c.ui.plotsChanged();
  c.reportReestimated(specimenRarefactionReport(r, s.names(), used), 1, s.count);
  c.showReplicates([&] { return specimenRarefactionReplicates(r, s.names()); });
  c.done();
}

}  // namespace morvane::actions
