// SPDX-License-Identifier: GPL-3.0-or-later
// The window's boxes that name the loaded groups keep up with them, whoever
// changes the groups or the group numbers: each name box (NameBox1,
// NameBox2) names the group its number box (Active1Box, Active2Box) picks,
// as the arrows beside it do, and is empty (its placeholder shows) when the
// number picks no loaded group; and the group list in the results box names
// the grand mean in force once a step has changed its kind without listing
// the groups again (the grand-mean actions write no report of their own).
//
// Only the window does this: the actions and the session runner write these
// boxes as they always have.
#pragma once

#include <QObject>

namespace morvane {
class Session;
}

namespace morvane::gui {

class QtUi;

class GroupBoxes {
 public:
  // ui and session must outlive this object.
  GroupBoxes(QtUi& ui, Session& session);
  GroupBoxes(const GroupBoxes&) = delete;
  GroupBoxes& operator=(const GroupBoxes&) = delete;

  // After a step; typeBefore: the analysis state's grandmeantype before it.
  void stepEnded(int typeBefore);

 private:
  void showActiveGroups();
  void showGrandMean(int typeBefore);

  QtUi& ui_;
  Session& session_;
  // The connections to the number boxes end with this object.
  QObject context_;
};

}  // namespace morvane::gui
