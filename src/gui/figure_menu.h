// SPDX-License-Identifier: GPL-3.0-or-later
// The Figure menu's exports as SVG and PNG, beside its export as EPS. These,
// like the menu's other commands, act on the figure the user last clicked;
// they write it as it shows.
#pragma once

class QAction;
class QMenu;

namespace morvane::gui {

class MainWindow;

// Adds the exports to menu (the window's Figure menu) after its entry eps,
// each a step of window's session like the window file's entries.
void addFigureExports(MainWindow* window, QMenu* menu, QAction* eps);

}  // namespace morvane::gui
