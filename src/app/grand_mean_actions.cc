// "ComputeGrand" and "ComputeGrandGroup".
#include <vector>

#include "app/switchyard.h"
#include "disparity/grand_mean.h"

namespace morvane {
namespace {

std::vector<Matrix> loadedGroups(const AnalysisState& s) {
  return std::vector<Matrix>(s.data.begin(), s.data.begin() + s.count);
}

}  // namespace

void MorvaneSwitch::ComputeGrand() { adoptGrandMean(grandMeanOfSpecimens(loadedGroups(s_)), 1); }

void MorvaneSwitch::ComputeGrandGroup() {
  adoptGrandMean(grandMeanOfGroupMeans(loadedGroups(s_)), 2);
}

// Everything is computed before the state changes, so a failure leaves the
// groups as they were.
void MorvaneSwitch::adoptGrandMean(GrandMean g, int type) {
  s_.grandmean = g.grandmean;
  for (int i = 0; i < s_.count; ++i) s_.data[i] = std::move(g.groups[i]);
  PlotAxes& axes = ui_.gca();
  axes.cla();
  showshape(axes, g.fitted, "g.");
  showshape(axes, s_.grandmean, "m+");
  axes.setTitle("GrandMean");
  ui_.plotsChanged();
  s_.grandmeantype = type;
}

}  // namespace morvane
