// SPDX-License-Identifier: GPL-3.0-or-later
// A deformation grid drawn into a plot: the grid's lines in grey, the grand
// mean's landmarks, and the target's (magnified as the grid is), each joined
// to its grand-mean landmark when asked.
#pragma once

#include <string>

#include "display/plot.h"
#include "splines/deformation_grid.h"

namespace morvane {

// Replaces what axes show (hold is left on), then axis equal and axis off.
// targetLabel: the legend's name for the target.
void drawDeformationGrid(PlotAxes& axes, const DeformationGrid& grid,
                         const std::string& targetLabel, bool joined);

// The landmarks of a row x1 y1 ... xk yk (a trailing number, if any, is not
// read: k is size / 2).
Landmarks landmarksOfRow(const RowRef& row);

}  // namespace morvane
