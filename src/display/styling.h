// SPDX-License-Identifier: GPL-3.0-or-later
// The styling commands: they change the look of the line objects (the marker
// series) of a plot. Each acts on every series of the axes given; they are
// called with the main window's axes.
#pragma once

#include "display/plot.h"

namespace morvane {

// isfilled 0: hollow markers; anything else: markers filled with their own colour.
void setsymbolfill(PlotAxes& axes, double isfilled);

// Marker size + increment (a negative increment shrinks; never below 0).
void incrementsymbolsize(PlotAxes& axes, double increment);

// Line width + weight, only for series that draw a line (line style not "none");
// never below 0.
void incrementlinethickness(PlotAxes& axes, double weight);

// Line width set for every series, whatever its line style; negative throws Error.
void setlinethickness(PlotAxes& axes, double vlinewidth);

}  // namespace morvane
