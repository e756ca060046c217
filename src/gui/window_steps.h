// What the window does around each step of its user: the step recorded for
// the session script, the status bar and title after it, File > Open recent,
// the status tips that name the active groups, and the entries the window
// adds to the File and Tools menus (landmark files, the session script, the
// random seed).
//
// A step is a callback of the window (a menu entry or a control) or one of
// those entries. Each is recorded with the controls that changed before it
// and the answers of the dialogs it opened; the watch shows while it works. A
// step that would clear the loaded groups asks first.
#pragma once

#include <QObject>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "app/script_lines.h"
#include "app/session_record.h"
#include "app/step.h"
#include "app/user_interface.h"
#include "gui/qt_ui.h"

class QAction;
class QMenu;

namespace morvane {
class Session;
}

namespace morvane::gui {

class ExplorerPanel;
class MainWindow;

class WindowSteps : private QtUi::Listener {
 public:
  // Routes every callback of ui's window to session and starts the record of
  // the session with seed, the seed of the session's random source. ui and
  // session must outlive this object.
  WindowSteps(QtUi& ui, Session& session, std::uint64_t seed = 0);
  ~WindowSteps();
  WindowSteps(const WindowSteps&) = delete;
  WindowSteps& operator=(const WindowSteps&) = delete;

  // The record of the session as a session script (File > Save session
  // script...).
  const SessionRecord* record() const { return record_.get(); }
  // Writes the record so far to path (atomically). Throws Error when it
  // cannot.
  void saveRecord(const std::string& path);

 private:
  void fileChosen(const std::optional<FileChoice>& choice) override;
  void resultsEdited() override;
  void replicatesCancelled() override;
  void figureCommand(int figure, const std::string& callback) override;

  void startRecord(std::uint64_t seed);
  void connectLandmarkFiles(Session& session);
  void connectRecordEntries(Session& session);
  // File > Export report... and Export report as PDF... (window_report.cc).
  void connectReportEntries();
  // False when the replay was cancelled from its progress dialog: nothing is
  // written then.
  bool exportReport(const std::string& path);
  SessionRecord::Controls recordedControls();
  // A recorded step: the controls before it, the dialogs it opens (when
  // dialogs is true), then its line; a cancelled step gives a fresh seed.
  void recordStep(Session& session, bool dialogs, const std::function<void()>& work,
                  const std::function<std::pair<std::string, std::vector<std::string>>()>& line);
  void showSeed(std::uint64_t seed);
  // File > Open recent: the data and chain files loaded lately, newest first.
  void rememberLoaded(const std::string& action, const std::string& path);
  void rememberImport(const ImportRequest& request);
  void fillRecentMenu();
  // An import or TPS export from the File menu (or Open recent), recorded as
  // its script line, then described in the status bar and the title
  // (window_landmark_files.cc, with the File menu's entries for them).
  void runImport(Session& session, const ImportRequest& request);
  void runExportTps(Session& session, const ExportTpsRequest& request);
  // The morphospace explorer (window_explorer.cc): its menu entries, and its
  // steps, each recorded as its script line.
  void connectExplorer(Session& session);
  void runMorphospace(Session& session, const MorphospaceRequest& request);
  void runExportMorphospace(Session& session, const ExportMorphospaceRequest& request);
  void runDeformationGrid(Session& session, const DeformationGridRequest& request);
  // An entry at the end of menu, named for tests and scripts, its tip also
  // the status bar's.
  static QAction* addEntry(QMenu* menu, const QString& text, const QString& name,
                           const QString& tip);
  // Which groups differ (window_comparison.cc): the Compare menu's entries,
  // each asking its questions, then a step recorded as its script line.
  void connectComparison(Session& session);
  // A typed step, recorded as its script line (formatStep), then run.
  StepOutcome runStep(Session& session, const Step& step);
  // A step of the explorer or the comparisons: runStep, then said in the
  // status bar (done names it).
  void runExplorerStep(Session& session, const Step& step, const QString& done);
  void showTitle(Session& session);
  // Before an EPS export: a view line when the View options differ from what
  // the record last said (a replay starts with all off).
  void recordView(Session& session);
  // The status tips of the entries on the active groups name those groups.
  void showActiveGroups(Session& session);
  // figure: the figure a command of the Figure menu acts on (0: the one the
  // user last clicked).
  void runWindowStep(Session& session, std::string callback, const std::string& sourceTag,
                     int figure = 0);
  bool wouldLoseWork(Session& session);
  // What the user was told during a step, besides its report.
  struct Told {
    bool console = false;  // a console line
    bool message = false;  // a message box (a guard's refusal, an error)
    std::optional<std::string> failure;  // the error that ended the step
  };
  // entryCallback: the callback of the entry that asked; callback: what ran.
  void showStatus(Session& session, const std::string& entryCallback,
                  const std::string& callback, const std::string& action, int countBefore,
                  int figure, const Told& told);

  QtUi& ui_;
  Session& session_;
  MainWindow* window_;  // ui_'s
  // The connections to the window's entries end with this object.
  QObject context_;

  std::unique_ptr<SessionRecord> record_;
  bool recordingDialogs_ = false;
  bool cancelled_ = false;
  ViewOptions recordedView_;
  bool recordedReplicates_ = false;  // what the record's last replicates line said
  std::optional<FileChoice> lastChosen_;  // the last dialog's file, for the status bar
  ExplorerPanel* explorerPanel_ = nullptr;  // beside figure 3, which owns it
};

}  // namespace morvane::gui
