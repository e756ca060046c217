// SPDX-License-Identifier: GPL-3.0-or-later
// "ComputeGrand" and "ComputeGrandGroup".
#include <string>
#include <vector>

#include "app/actions/actions.h"
#include "app/shape_display.h"
#include "disparity/grand_mean.h"

namespace morvane::actions {
namespace {

// The legend's name for the superimposed specimens of every group.
std::string allGroupsLabel(int count) {
  return count == 1 ? "the group, superimposed"
                    : "all " + std::to_string(count) + " groups, superimposed";
}

// Everything is computed before the state changes, so a failure leaves the
// groups as they were.
void adoptGrandMean(ActionContext& c, GrandMean g, int type) {
  AnalysisState& s = c.state;
  s.grandmean = g.grandmean;
  for (int i = 0; i < s.count; ++i) s.data[i] = std::move(g.groups[i]);
  PlotAxes& axes = c.ui.gca();
  axes.cla();
  // The groups' rows one after the other, as fitted holds them when it holds
  // the specimens (not the group means).
  std::vector<std::vector<int>> estimated;
  for (int i = 0; type == 1 && i < s.count; ++i) {
    const auto at = static_cast<std::size_t>(i);
    const auto rows = static_cast<std::size_t>(s.data[at].rows());
    for (std::size_t r = 0; r < rows; ++r) {
      estimated.push_back(at < s.estimated.size() && r < s.estimated[at].size()
                              ? s.estimated[at][r]
                              : std::vector<int>());
    }
  }
  showshapeMarkingEstimates(axes, g.fitted, estimated, "g.", allGroupsLabel(s.count),
                            SeriesRole::kSpecimens);
  showshape(axes, s.grandmean, "m+", "grand mean", SeriesRole::kGrandMean);
  axes.setTitle("GrandMean");
  c.ui.plotsChanged();
  s.grandmeantype = type;
}

}  // namespace

void ComputeGrand(ActionContext& c) {
  adoptGrandMean(c, grandMeanOfSpecimens(c.state.groups()), 1);
}

void ComputeGrandGroup(ActionContext& c) {
  adoptGrandMean(c, grandMeanOfGroupMeans(c.state.groups()), 2);
}

}  // namespace morvane::actions
