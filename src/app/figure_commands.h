// SPDX-License-Identifier: GPL-3.0-or-later
// The figure commands that the window calls by name: export of the plot and
// the mouse pointers.
#pragma once

#include <string>

#include "app/user_interface.h"

namespace morvane {

// The title of CopyImageEPS's save dialog.
inline constexpr const char* kEpsDialogTitle = "Enter File Name for EPS file (end with .EPS)";

// Puts the plot of the current axes on the clipboard with a margin of 3
// percent of each range on every side; the axes are refitted afterwards.
void CopyBigImage(UserInterface& ui);

// Asks for a file name and writes the plot of the current axes as an EPS file
// (limits fitted to the data); changes the working folder to the file's folder.
// A cancelled dialog writes nothing; the axes are refitted either way.
void CopyImageEPS(UserInterface& ui);

// The figure windows' own export, which any figure takes as it is: the file
// dialog's title and the extension a name typed without one gets.
const char* figureDialogTitle(FigureFormat format);
const char* figureExtension(FigureFormat format);  // ".eps", ".svg", ".png"
// "eps", "svg" or "png", in any case; anything else throws Error.
FigureFormat figureFormatNamed(const std::string& name);

// exportFigure: asks for a file name and writes the current figure as it
// shows (nothing about its axes changes), with the View options. A cancelled
// dialog writes nothing.
void exportFigure(UserInterface& ui, FigureFormat format);
// copyFigure: the current figure, as it shows, to the clipboard.
void copyFigure(UserInterface& ui);

// The fish pointer, and back to the arrow.
void spiffyfish(UserInterface& ui);
void boringcursor(UserInterface& ui);

}  // namespace morvane
