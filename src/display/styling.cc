// SPDX-License-Identifier: GPL-3.0-or-later
#include "display/styling.h"

#include <algorithm>

#include "platform/error.h"

namespace morvane {

void setsymbolfill(PlotAxes& axes, double isfilled) {
  // Any nonzero value fills, NaN included, since NaN compares unequal to 0; the non-const series()
  // bumps the revision even with no series.
  for (Series& s : axes.series()) s.markerFilled = isfilled != 0;
}

void incrementsymbolsize(PlotAxes& axes, double increment) {
  for (Series& s : axes.series()) s.markerSize = std::max(0.0, s.markerSize + increment);
}

void incrementlinethickness(PlotAxes& axes, double weight) {
  for (Series& s : axes.series()) {
    // A line style starting with 'n' is taken as "none"; an empty style counts as drawing a line,
    // so its width still changes.
    if (s.lineStyle.empty() || s.lineStyle[0] != 'n')
      s.lineWidth = std::max(0.0, s.lineWidth + weight);
  }
}

void setlinethickness(PlotAxes& axes, double vlinewidth) {
  // The negated test also refuses NaN, which fails every comparison.
  if (!(vlinewidth >= 0)) throw Error("A line width must be a number of at least 0");
  for (Series& s : axes.series()) s.lineWidth = vlinewidth;
}

}  // namespace morvane
