// SPDX-License-Identifier: GPL-3.0-or-later
// The shape display: landmarks drawn as markers.
#pragma once

#include <string>
#include <vector>

#include "display/plot.h"
#include "platform/types.h"

namespace morvane {

// showshape(x, style): draws every landmark of every row of x as one marker
// (x1 y1 ... xk yk and one trailing value that is not drawn) in the axes,
// with hold on, marker size 3, then axis auto and axis equal. Returns 1.
// The series drawn carries label and role (what it shows, for the window).
double showshape(PlotAxes& axes, const MatrixRef& x, const std::string& style = "k.",
                 std::string label = {}, SeriesRole role = SeriesRole::kOther);

// showshape for specimens some of whose landmarks were estimated
// (estimated[i]: row i's, 1-based; rows beyond the list have none): the
// measured landmarks as showshape draws them, the estimated ones apart, as
// hollow circles of the style's colour at twice the size, in a second series
// of the same label and role (so a legend names the group once). With nothing
// estimated, exactly showshape.
double showshapeMarkingEstimates(PlotAxes& axes, const MatrixRef& x,
                                 const std::vector<std::vector<int>>& estimated,
                                 const std::string& style, std::string label, SeriesRole role);

}  // namespace morvane
