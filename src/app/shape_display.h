// The shape display: landmarks drawn as markers.
#pragma once

#include <string>

#include "display/plot.h"
#include "platform/types.h"

namespace morvane {

// showshape(x, style): draws every landmark of every row of x as one marker
// (x1 y1 ... xk yk and one trailing value that is not drawn) in the axes,
// with hold on, marker size 3, then axis auto and axis equal. Returns 1.
// The series drawn carries label and role (what it shows, for the window).
double showshape(PlotAxes& axes, const MatrixRef& x, const std::string& style = "k.",
                 std::string label = {}, SeriesRole role = SeriesRole::kOther);

}  // namespace morvane
