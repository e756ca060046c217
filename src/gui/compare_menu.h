// SPDX-License-Identifier: GPL-3.0-or-later
// Which groups differ in disparity, and is it sample size: the Compare menu.
// Each entry asks its questions (the measure, the permutations or the draws
// and sizes), then runs as a step of the session, recorded as its script
// line; a long run shows its progress and can be cancelled, as every
// bootstrap can.
#pragma once

#include <QObject>
#include <QString>

#include "gui/comparison_dialog.h"

class QMenu;
class QMenuBar;

namespace morvane::gui {

class MainWindow;
class QtUi;
class StepRecorder;
class WindowStatus;

class CompareMenu {
 public:
  // Puts the menu in bar before the menu before (among the analyses, before
  // the Figure menu). The others must outlive this object.
  CompareMenu(QtUi& ui, StepRecorder& recorder, WindowStatus& status, QMenuBar* bar, QMenu* before);
  CompareMenu(const CompareMenu&) = delete;
  CompareMenu& operator=(const CompareMenu&) = delete;

 private:
  void createActions(QMenu* menu);
  // The entry's questions, then its step, named done in the status bar.
  void ask(ComparisonDialog::Kind kind, const QString& done);

  QtUi& ui_;
  StepRecorder& recorder_;
  WindowStatus& status_;
  MainWindow* window_;  // ui_'s
  // The connections to the entries end with this object.
  QObject context_;
};

}  // namespace morvane::gui
