// SPDX-License-Identifier: GPL-3.0-or-later
// The morphospace explorer in the window: the Morphospace menu's entries for
// the principal components of shape, the deformation grid of the first
// active group and the CSV files, and the panel beside figure 3 whose changes
// are steps of the session. Each step is recorded as its script line and
// said in the status bar.
#pragma once

#include <QObject>
#include <QPointer>
#include <QString>

#include <string>
#include <utility>
#include <vector>

#include "app/step.h"

class QMenu;

namespace morvane {
class Session;
}

namespace morvane::gui {

class ExplorerPanel;
class MainWindow;
class QtUi;
class StepRecorder;
class WindowStatus;

class MorphospaceMenu {
 public:
  // Adds the entries at the end of menu (the window's Morphospace menu). The
  // others must outlive this object.
  MorphospaceMenu(QtUi& ui, Session& session, StepRecorder& recorder, WindowStatus& status,
                  QMenu* menu);
  MorphospaceMenu(const MorphospaceMenu&) = delete;
  MorphospaceMenu& operator=(const MorphospaceMenu&) = delete;

  // After every step: when the loaded groups are no longer those the
  // explorer's morphospace was computed from, its panel is marked stale.
  void stepEnded();

 private:
  void createActions(QMenu* menu);
  void runMorphospace(const MorphospaceRequest& request);
  // A step of the explorer: recorded and run, then said in the status bar
  // (done names it).
  void runSaid(const Step& step, const QString& done);
  // The panel beside figure 3, made when the figure first shows the
  // morphospace, its shape following the pointer.
  void attachPanel();

  QtUi& ui_;
  Session& session_;
  StepRecorder& recorder_;
  WindowStatus& status_;
  MainWindow* window_;  // ui_'s
  // Beside figure 3, which owns it: gone with the figure's window (closed, or
  // its groups cleared), when the menu entry runs the first two components
  // again.
  QPointer<ExplorerPanel> panel_;
  // The loaded groups the panel's morphospace was computed from: each
  // group's name and number of specimens.
  std::vector<std::pair<std::string, int>> explored_;
  // The connections to the entries end with this object.
  QObject context_;
};

}  // namespace morvane::gui
