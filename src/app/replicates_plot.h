// SPDX-License-Identifier: GPL-3.0-or-later
// The figure of replicates: after a run that resamples, simulates or permutes,
// a histogram of every reported quantity's replicate values, with the value
// the report gives and its 95 percent range marked.
#pragma once

#include <span>
#include <vector>

#include "disparity/replicate_panels.h"
#include "display/plot.h"

namespace morvane {

// The figure the replicates are drawn in.
inline constexpr int kReplicatesFigure = 6;

// Counts of the finite values over equal bins from the smallest to the
// largest: ceil(2 n^(1/3)) bins (Rice's rule), from 5 to 50, for n finite
// values. Bin i holds the values v with from + i width <= v < from + (i + 1)
// width, the last bin its upper edge too. Values that are all equal (v) give
// one bin around v, no values none.
struct Histogram {
  double from = 0.0;
  double width = 0.0;
  std::vector<int> counts;
  int notFinite = 0;  // NaN or infinite values, in no bin
};
Histogram histogram(std::span<const double> values);

// Replaces what axes shows by a figure of panels, one per quantity of r,
// about sqrt(count) to a row: each the outline of the histogram of its
// values, the reported value as a red line and the ends of the reported
// range as dashed black lines (only what the report gives). The figure's
// title names the run.
void drawReplicates(PlotAxes& axes, const ReplicatePanels& r);

}  // namespace morvane
