// SPDX-License-Identifier: GPL-3.0-or-later
// Help > User guide: the guide's contents; Help > What is this analysis?
// (F1): the page of the menu entry last highlighted. Help > About: the
// version, the licence, and where the README is.
#pragma once

class QMainWindow;
class QMenu;

namespace morvane::gui {

// Adds the Help menu at the end of window's menu bar, and returns it.
QMenu* addHelpMenu(QMainWindow* window);

}  // namespace morvane::gui
