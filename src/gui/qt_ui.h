// The user interface of the desktop window: the switchyard's controls,
// dialogs, console, pointer and figures, shown with Qt widgets.
//
// Controls are found by tag (objectName) in the main window every time. The
// results box remembers the last String an action set and gives it back as it
// was set (one text or a list) until the user edits the box; from then on it
// gives the box's lines as a list. File dialogs are the real Qt dialogs,
// unless an answer was queued with queueDialogAnswer (tests answer dialogs that
// way).
#pragma once

#include <QPointer>

#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/session_record.h"
#include "app/user_interface.h"
#include "display/plot.h"
#include "gui/axes_view.h"

class QCustomPlot;
class QObject;
class QWidget;

namespace morvane {
class Session;
}

namespace morvane::gui {

class AxesView;
class FigureWindow;
class MainWindow;

class QtUi : public UserInterface {
 public:
  // Builds the main window (hidden until openMainWindow). A QApplication must
  // exist.
  QtUi();
  ~QtUi() override;

  // Routes every callback string of the window to session.callback, then
  // redraws what changed.
  void attach(Session& session);

  ControlText getString(const std::string& tag) override;
  void setString(const std::string& tag, const ControlText& value) override;
  double getValue(const std::string& tag) override;
  void setValue(const std::string& tag, double value) override;

  void msgbox(const std::string& text) override;
  void errordlg(const std::string& text) override;

  std::optional<FileChoice> uigetfile(const std::vector<std::string>& filters,
                                      const std::string& title) override;
  std::optional<FileChoice> uiputfile(const std::vector<std::string>& filters,
                                      const std::string& title) override;

  void console(const std::string& line) override;

  void setPointer(Pointer p) override;
  Pointer pointer() const override { return pointer_; }

  Figures& figures() override { return figures_; }
  void plotsChanged() override;
  void openMainWindow() override;

  // A progress dialog with a Cancel button, shown once a run has taken more
  // than a moment. It is modal, so no other action can start; while it shows
  // the windows keep repainting.
  ReplicateProgress replicateProgress() override;

  void copyToClipboard(const PlotAxes& axes) override;
  void writeEps(const PlotAxes& axes, const std::string& path) override;

  // Test hook: the next file dialog returns this path (split into folder and
  // name) without showing a dialog; std::nullopt answers "cancel". Answers
  // are used in the order queued.
  void queueDialogAnswer(std::optional<std::string> path);
  std::size_t queuedDialogAnswers() const { return answers_.size(); }
  // The title of the last file dialog asked for.
  const std::string& lastDialogTitle() const { return lastDialogTitle_; }

  // Console lines are also written to standard output (the desktop program
  // runs in a terminal, as the console).
  void setEchoConsole(bool on) { echoConsole_ = on; }

  // The record of the session as a session script (File > Save session
  // script...): started with the seed of the session's random source.
  void startRecord(std::uint64_t seed);
  const SessionRecord* record() const { return record_.get(); }
  // Writes the record so far to path (atomically). Throws Error when it
  // cannot.
  void saveRecord(const std::string& path);

  MainWindow* window() const { return window_.get(); }
  // The window of figure n (n >= 2), if it was ever shown.
  FigureWindow* figureWindow(int n) const;
  QCustomPlot* axesWidget(int figure) const;

 private:
  void connectLandmarkFiles(Session& session);
  void connectRecordEntries(Session& session);
  SessionRecord::Controls recordedControls();
  // A recorded step: the controls before it, the dialogs it opens (when
  // dialogs is true), then its line; a cancelled step gives a fresh seed.
  void recordStep(Session& session, bool dialogs, const std::function<void()>& work,
                  const std::function<std::pair<std::string, std::vector<std::string>>()>& line);
  void showSeed(std::uint64_t seed);
  // File > Open recent: the data and chain files loaded lately, newest first.
  void rememberLoaded(const std::string& action, const std::string& path);
  void fillRecentMenu();
  QWidget* control(const std::string& tag) const;
  std::optional<FileChoice> fileDialog(bool save, const std::vector<std::string>& filters,
                                       const std::string& title);
  void showMessage(const std::string& text, bool error);
  ViewOptions exportOptions(const PlotAxes& axes) const;
  static std::string epsFileName(const std::string& path);
  void applyCursor();
  void updateBusy();

  std::unique_ptr<MainWindow> window_;
  AxesView* mainView_ = nullptr;  // owned by the window's plot
  std::map<int, std::unique_ptr<FigureWindow>> figureWindows_;
  std::map<int, std::uint64_t> drawnRevision_;

  Figures figures_;
  Pointer pointer_ = Pointer::Arrow;
  bool overrideCursor_ = false;  // the watch is on
  bool stepBusy_ = false;        // a step of the window is working
  bool inDialog_ = false;        // a file dialog waits for the user

  // Text controls whose String was last set by an action and not edited since.
  std::map<std::string, ControlText> lastSet_;
  bool settingText_ = false;

  std::unique_ptr<SessionRecord> record_;
  bool recordingDialogs_ = false;
  int consoleLines_ = 0;       // written so far, so a step knows it wrote some
  std::optional<FileChoice> lastChosen_;  // the last dialog's file, for the status bar
  bool restored_ = false;      // the window's size from the settings
  // qt_ui_steps.cc: what happens around each step of the user.
  void runWindowStep(Session& session, const std::string& callback,
                     const std::string& sourceTag);
  bool wouldLoseWork(Session& session);
  void showStatus(Session& session, const std::string& callback, const std::string& action,
                  int countBefore, bool wroteConsole);
  bool cancelled_ = false;

  std::deque<std::optional<std::string>> answers_;
  std::string lastDialogTitle_;
  bool echoConsole_ = false;
};

}  // namespace morvane::gui
