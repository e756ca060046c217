// SPDX-License-Identifier: GPL-3.0-or-later
// File > Export report as HTML... and as a printable PDF...: the session so
// far, replayed from its record with its seed in a folder of its own, written
// as one HTML page or PDF that morvane --verify-report checks. A replay that
// takes a while shows how far it is, and can be cancelled. A record with a
// line the runner cannot read offers the report of the session before it.
#pragma once

#include <QObject>

#include <string>

class QAction;
class QMenu;

namespace morvane::gui {

class MainWindow;
class QtUi;
class StepRecorder;

class ReportMenu {
 public:
  // Adds the entries to menu (the window's File menu) before the entry
  // before. ui and recorder must outlive this object.
  ReportMenu(QtUi& ui, const StepRecorder& recorder, QMenu* menu, QAction* before);
  ReportMenu(const ReportMenu&) = delete;
  ReportMenu& operator=(const ReportMenu&) = delete;

 private:
  void createActions(QMenu* menu, QAction* before);
  void exportAs(bool pdf);
  // False when the replay was cancelled from its progress dialog, or the
  // report up to a line that cannot be replayed was declined: nothing is
  // written then. Throws Error when there is nothing to report or the report
  // cannot be written. dataFolder is set to the folder the command line's
  // --data must name for the report's inputs outside its own folder (empty
  // when every input lies below it).
  bool exportReport(const std::string& path, std::string& dataFolder);

  QtUi& ui_;
  const StepRecorder& recorder_;
  MainWindow* window_;  // ui_'s
  // The connections to the entries end with this object.
  QObject context_;
};

}  // namespace morvane::gui
