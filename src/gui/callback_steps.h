// SPDX-License-Identifier: GPL-3.0-or-later
// The steps of the window's callbacks: a control or menu entry of the window
// file (or another that runs a callback string), or a command of a figure
// window's own menu. Each is asked first when it would clear the loaded
// groups, recorded with the controls that changed before it and the answers
// of the dialogs it opened, then said in the status bar in the words of its
// entry; the title and the active groups' tips follow.
#pragma once

#include <functional>
#include <optional>
#include <string>

#include "app/user_interface.h"

namespace morvane {
class Session;
}

namespace morvane::gui {

class MainWindow;
class QtUi;
class StepRecorder;
class WindowStatus;

class CallbackSteps {
 public:
  // A data or chain file loaded by its action ("LoadData", "LoadFileList").
  using Loaded = std::function<void(const std::string& action, const std::string& path)>;

  // Routes every callback of ui's window to session. The others must outlive
  // this object.
  CallbackSteps(QtUi& ui, Session& session, StepRecorder& recorder, WindowStatus& status,
                Loaded loaded);
  ~CallbackSteps();
  CallbackSteps(const CallbackSteps&) = delete;
  CallbackSteps& operator=(const CallbackSteps&) = delete;

  // A file dialog was answered (the status bar names the file).
  void fileChosen(const std::optional<FileChoice>& choice);
  // A figure window's menu asks for callback on its figure.
  void figureCommand(int figure, const std::string& callback);

 private:
  // figure: the figure a command of the Figure menu acts on (0: the one the
  // user last clicked).
  void run(std::string callback, const std::string& sourceTag, int figure = 0);
  bool wouldLoseWork();
  // What the user was told during a step, besides its report.
  struct Told {
    bool cancelled = false;              // its user stopped its replicates
    bool console = false;                // a console line
    bool message = false;                // a message box (a guard's refusal, an error)
    std::optional<std::string> failure;  // the error that ended the step
  };
  QString entryName(const std::string& entryCallback) const;
  // entryCallback: the callback of the entry that asked; callback: what ran.
  void showStatus(const std::string& entryCallback, const std::string& callback,
                  const std::string& action, int countBefore, int figure, const Told& told);

  QtUi& ui_;
  Session& session_;
  StepRecorder& recorder_;
  WindowStatus& status_;
  Loaded loaded_;
  MainWindow* window_;                    // ui_'s
  std::optional<FileChoice> lastChosen_;  // the last dialog's file, for the status bar
};

}  // namespace morvane::gui
