// SPDX-License-Identifier: GPL-3.0-or-later
// Where the legend of a plot goes: where it hides nothing drawn.
//
// The legend sits in the first corner of the axis rectangle (top right, top
// left, bottom right, bottom left) where it covers no marker and no line
// piece of any curve, hidden curves included (an export lays the plot out
// with its curves hidden, and must place the legend as the window does).
// When every corner would hide something, it goes outside the rectangle:
// above it, in as many columns as its width holds, or beside it at its
// right in one column, wherever the rectangle keeps the larger area (above
// on a tie).
//
// Each function works on plot's own legend and own axis rectangle, for the
// ranges and the layout in force.
#pragma once

#include <qcustomplot.h>

namespace morvane::gui {

// Moves the legend, if it shows and sits in the axis rectangle, into the
// first corner where it hides nothing drawn. Returns true when every corner
// would hide something (the legend is left in the last one tried), false
// when a corner did or the legend is not shown there.
bool putLegendInCorner(QCustomPlot* plot);

// Takes the legend out of the axis rectangle and puts it above or beside
// it, in a grid of its own that the plot's layout holds; returns that grid.
// rightMargin: the pixels kept free at the right of a legend beside the
// rectangle, clear of the widget's edge. The plot is to be laid out again.
QCPLayoutGrid* putLegendOutside(QCustomPlot* plot, int rightMargin);

// Puts the legend back from outside, the grid putLegendOutside returned
// (which this removes), into the top right corner of the axis rectangle, in
// one column.
void bringLegendInside(QCustomPlot* plot, QCPLayoutGrid* outside);

// The row of layout that holds element in its first column, or the row
// after the last when none does.
int rowOf(QCPLayoutGrid* layout, QCPLayoutElement* element);

}  // namespace morvane::gui
