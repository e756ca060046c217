// SPDX-License-Identifier: GPL-3.0-or-later
// The File menu's entries of the window's own (besides the window file's
// loads and saves): File > Open recent, the landmark files of other programs
// (import as one group, by ID prefix or by classifier file, with the
// questions a file may raise; export as TPS, as loaded or superimposed; the
// report of the estimated landmarks), File > Open session script, Save
// session script and Open report, and Tools > Set random seed. Each import
// and export is a recorded step, described in the status bar and the title;
// an opened script's steps are recorded as the window runs them.
#pragma once

#include <QObject>

#include <string>

#include "app/step.h"

class QAction;
class QMenu;

namespace morvane {
class Session;
}

namespace morvane::gui {

class MainWindow;
class QtUi;
class StepRecorder;
class WindowStatus;

class FileMenu {
 public:
  // Adds the entries to file (the window's File menu, before its last entry)
  // and tools (its Tools menu, first). The others must outlive this object.
  FileMenu(QtUi& ui, Session& session, StepRecorder& recorder, WindowStatus& status, QMenu* file,
           QMenu* tools);
  FileMenu(const FileMenu&) = delete;
  FileMenu& operator=(const FileMenu&) = delete;

  // The separator after the entries added to the File menu, before its last
  // entry.
  QAction* entriesEnd() const { return end_; }

  // A data or chain file loaded by its action ("LoadData", "LoadFileList")
  // joins Open recent.
  void rememberLoaded(const std::string& action, const std::string& path);

  // Opens a file given to the program: a report (.html, .htm) in the Open
  // report dialog, any other file as a session script played into the window.
  void openFile(const std::string& path);

 private:
  void createActions(QMenu* file, QMenu* tools);
  void importWith(int grouping);
  void exportTps(bool superimposed, bool markMissing = false);
  void openSessionScript();
  void saveSessionScript();
  void setSeed();
  // An import or TPS export from the File menu (or Open recent), recorded as
  // its script line, then described in the status bar and the title.
  void runImport(const ImportRequest& request);
  void runExportTps(const ExportTpsRequest& request);
  // Open recent: the data and chain files loaded lately and the files
  // imported, newest first.
  void rememberImport(const ImportRequest& request);
  void fillRecentMenu();

  QtUi& ui_;
  Session& session_;
  StepRecorder& recorder_;
  WindowStatus& status_;
  MainWindow* window_;  // ui_'s
  QMenu* recent_ = nullptr;
  QAction* end_ = nullptr;
  // The connections to the entries end with this object.
  QObject context_;
};

}  // namespace morvane::gui
