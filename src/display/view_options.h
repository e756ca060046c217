// SPDX-License-Identifier: GPL-3.0-or-later
// The window's View options: additions to what the plot model draws, never
// changes to it. All off is the model as it is. The window draws its main
// plot with them and exports it so; a session script sets them for its EPS
// files with a `view` line.
#pragma once

namespace morvane {

struct ViewOptions {
  bool scale = false;            // axes with tick marks and numbers, even with the axes hidden
  bool legend = false;           // a legend naming every series that has a label
  bool landmarkNumbers = false;  // the number of each landmark beside the grand mean's points
  bool meansOnTop = false;       // means and grand means drawn after every other series
  bool annotations = false;      // the window's titles, axis labels and guides (FigureLabels,
                                 // Series::annotation)
  bool operator==(const ViewOptions&) const = default;
};

}  // namespace morvane
