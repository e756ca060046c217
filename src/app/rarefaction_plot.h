// SPDX-License-Identifier: GPL-3.0-or-later
// The landmark rarefaction plot of one group, in figure 2.
#pragma once

#include <cstdint>

#include "disparity/bootstrap.h"
#include "display/plot.h"
#include "morphospace/one_group.h"
#include "platform/types.h"

namespace morvane {

// Draws r into axes under their present hold state, then holds: the
// leave-one-out disparities as "*" at x = 1 and each random stage's at
// x = rval, each stage's mean as a green square, and at x = 0 the observed
// value and the ends of its bootstrap range as black stars joined by a black
// line. The window's labels name the figure title and its axes.
void drawRarefaction(PlotAxes& axes, const Rarefaction& r, const std::string& title);

// onegrouprarify: the rarefaction of data (one group) with nboots bootstrap
// sets, drawn into figure 2, which stays the current figure. title: what the
// window calls the figure; again: as for rarefyOneGroup.
Rarefaction onegrouprarify(Figures& figures, const MatrixRef& data, int nboots,
                           std::uint64_t runSeed, const ReplicateProgress& progress = {},
                           const std::string& title = "Landmark rarefaction",
                           const Reestimate& again = {});

}  // namespace morvane
