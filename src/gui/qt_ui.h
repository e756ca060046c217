// SPDX-License-Identifier: GPL-3.0-or-later
// The user interface of the desktop window: the switchyard's controls,
// dialogs, console, pointer and figures, shown with Qt widgets. What the
// window does around each step of its user (the record of the session, the
// status bar, its own menu entries) belongs to WindowSteps and the classes it
// puts together.
//
// Controls are found by tag (objectName) in the main window every time. A
// list's Value is the number of its entry (1 for the first), or the Value the
// entry carries when the list's entries carry theirs (the replicate list, see
// MainWindow::valueRole); setValue takes only a Value one of its entries has.
// The results box remembers the last String an action set and gives it back
// as it was set (one text or a list) until the user edits the box; from then
// on it gives the box's lines as a list. File dialogs are the real Qt dialogs,
// unless an answer was queued with queueDialogAnswer (tests answer dialogs that
// way).
#pragma once

#include <QPointer>
#include <QString>

#include <deque>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/user_interface.h"
#include "display/plot.h"
#include "gui/axes_view.h"

class QCustomPlot;
class QObject;
class QWidget;

namespace morvane::gui {

// A text of the core (UTF-8) for Qt.
inline QString qstr(const std::string& s) { return QString::fromStdString(s); }

class AxesView;
class FigureWindow;
class MainWindow;

class QtUi : public UserInterface {
 public:
  // Hears what the user does through this interface, for the record of the
  // session.
  class Listener {
   public:
    // A file dialog was answered: the file chosen, or std::nullopt (cancel).
    virtual void fileChosen(const std::optional<FileChoice>& choice) = 0;
    // The user typed in the results box.
    virtual void resultsEdited() = 0;
    // The user cancelled a run of replicates.
    virtual void replicatesCancelled() = 0;
    // A figure window's own menu asks for callback on its figure.
    virtual void figureCommand(int figure, const std::string& callback) = 0;

   protected:
    ~Listener() = default;
  };

  // Builds the main window (hidden until openMainWindow). A QApplication must
  // exist.
  QtUi();
  ~QtUi() override;

  // The one listener, or nullptr.
  void setListener(Listener* listener) { listener_ = listener; }

  ControlText getString(const std::string& tag) override;
  void setString(const std::string& tag, const ControlText& value) override;
  double getValue(const std::string& tag) override;
  // The String last set on the text box tagged tag (by an action or the
  // window), unless the user has typed in the box since.
  std::optional<ControlText> stringSet(const std::string& tag) const;
  void setValue(const std::string& tag, double value) override;

  void msgbox(const std::string& text) override;
  void showError(const std::string& text) override;

  std::optional<FileChoice> uigetfile(const std::vector<std::string>& filters,
                                      const std::string& title) override;
  std::optional<FileChoice> uiputfile(const std::vector<std::string>& filters,
                                      const std::string& title) override;

  void console(const std::string& line) override;
  void actionFailed(const std::string& message) override;

  void setPointer(Pointer p) override;
  Pointer pointer() const override { return pointer_; }

  Figures& figures() override { return figures_; }
  void plotsChanged() override;
  void openMainWindow() override;

  // A progress dialog with a Cancel button, shown once a run has taken more
  // than a moment. It is modal, so no other action can start; while it shows
  // the windows keep repainting.
  ReplicateProgress replicateProgress() override;
  // The step under way as its progress dialog names it ("Pairwise permutation
  // tests") and what its replicates are ("permutations"); empty: the
  // window's name and "replicates".
  void setStepUnderWay(const QString& name, const QString& unit) {
    stepName_ = name;
    stepUnit_ = unit;
  }

  void copyToClipboard(const PlotAxes& axes) override;
  void writeEps(const PlotAxes& axes, const std::string& path) override;
  void writeFigure(const PlotAxes& axes, const std::string& path, FigureFormat format) override;

  // Test hook: the next file dialog returns this path (split into folder and
  // name) without showing a dialog; std::nullopt answers "cancel". Answers
  // are used in the order queued.
  void queueDialogAnswer(std::optional<std::string> path);
  std::size_t queuedDialogAnswers() const { return answers_.size(); }
  void clearDialogAnswers() { answers_.clear(); }
  // The title of the last file dialog asked for.
  const std::string& lastDialogTitle() const { return lastDialogTitle_; }
  // The file types the last file dialog offered, as Qt's filter text.
  const std::string& lastDialogFilter() const { return lastDialogFilter_; }

  // Console lines are also written to standard output (the desktop program
  // runs in a terminal, as the console).
  void setEchoConsole(bool on) { echoConsole_ = on; }

  // The console lines written so far.
  int consoleLines() const { return consoleLines_; }
  // What the user was told went wrong so far: the message boxes shown
  // (errordlg and msgbox), and the errors that ended an action with the last
  // one's message as the console shows it.
  int messagesShown() const { return messagesShown_; }
  int failures() const { return failures_; }
  const std::string& lastFailure() const { return lastFailure_; }
  // The watch shows while a step of the window works (but not while a file
  // dialog waits for the user), whatever the step asks for itself.
  void setStepBusy(bool busy);

  // A name typed without an extension gets ".eps" (or the format's), as a
  // window user expects.
  static std::string epsFileName(const std::string& path);
  static std::string withExtension(const std::string& path, FigureFormat format);

  // The figure the Figure menu's commands act on: the one whose window the
  // user last clicked, or that was last drawn in front; figure 1 when that
  // figure is gone.
  int targetFigure() const;
  void setTargetFigure(int n) { lastFigure_ = n; }

  MainWindow* window() const { return window_.get(); }
  // The window of figure n (n >= 2), if it was ever shown.
  FigureWindow* figureWindow(int n) const;
  QCustomPlot* axesWidget(int figure) const;

 private:
  QWidget* control(const std::string& tag) const;
  std::optional<FileChoice> fileDialog(bool save, const std::vector<std::string>& filters,
                                       const std::string& title);
  void showMessage(const std::string& text, bool error);
  ViewOptions exportOptions() const;
  void applyCursor();
  void updateBusy();

  std::unique_ptr<MainWindow> window_;
  AxesView* mainView_ = nullptr;  // owned by the window's plot
  std::map<int, std::unique_ptr<FigureWindow>> figureWindows_;
  std::map<int, std::uint64_t> drawnRevision_;
  int lastFigure_ = 1;

  Figures figures_;
  Pointer pointer_ = Pointer::Arrow;
  bool overrideCursor_ = false;  // the watch is on
  bool stepBusy_ = false;        // a step of the window is working
  bool inDialog_ = false;        // a file dialog waits for the user

  // Text controls whose String was last set by an action and not edited since.
  std::map<std::string, ControlText> lastSet_;
  bool settingText_ = false;

  Listener* listener_ = nullptr;
  int consoleLines_ = 0;
  int messagesShown_ = 0;
  int failures_ = 0;
  std::string lastFailure_;
  QString stepName_, stepUnit_;
  bool restored_ = false;  // the window's size from the settings

  std::deque<std::optional<std::string>> answers_;
  std::string lastDialogTitle_;
  std::string lastDialogFilter_;
  bool echoConsole_ = false;
};

}  // namespace morvane::gui
