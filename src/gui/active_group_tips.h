// SPDX-License-Identifier: GPL-3.0-or-later
// The status tips of the window's entries that work on the active groups say
// which loaded groups those are now. The window file marks such an entry with
// the property "activeGroups": "1" for the first active group (the box
// Active1Box), "2" for the second (Active2Box), "1 2" for both.
#pragma once

#include <string>
#include <vector>

class QWidget;

namespace morvane::gui {

// Sets the status tip of every marked entry of window to its own tip, as the
// window file gives it, followed by the groups its boxes hold now: "...: now
// group 4 (panm.txt)", "group 9 (not loaded)" for a number beyond the loaded
// groups, and then the guide's note when the entry has one. With no group loaded, the entry's own tip alone. loaded: the file
// names of the loaded groups, group 1 first.
void showActiveGroupTips(QWidget* window, const std::vector<std::string>& loaded);

}  // namespace morvane::gui
