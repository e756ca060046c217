// SPDX-License-Identifier: GPL-3.0-or-later
// The window's user at work: every step taken in the main window, from its
// controls and the window file's entries or from the menus the window adds
// (the File menu's landmark files, Open recent, the session script and the
// seed; the morphospace explorer; the comparisons; the session report), is a
// step of the session, recorded for the session script and said in the
// status bar and the title.
//
// This object puts them together: the record (StepRecorder), what the window
// says (WindowStatus), its boxes naming the groups (GroupBoxes), the
// callbacks' steps (CallbackSteps) and each menu family's entries, and it
// hears for them what the user does through the window's dialogs.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "app/session_record.h"
#include "gui/callback_steps.h"
#include "gui/compare_menu.h"
#include "gui/file_menu.h"
#include "gui/group_boxes.h"
#include "gui/morphospace_menu.h"
#include "gui/qt_ui.h"
#include "gui/report_menu.h"
#include "gui/step_recorder.h"
#include "gui/window_status.h"

namespace morvane {
class Session;
}

namespace morvane::gui {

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
  const SessionRecord* record() const { return &recorder_.record(); }
  // Writes the record so far to path (atomically). Throws Error when it
  // cannot.
  void saveRecord(const std::string& path) { recorder_.save(path); }
  // A file given to the program (morvane FILE): a report opened in the Open
  // report dialog, a session script played into the window.
  void openFile(const std::string& path) { file_.openFile(path); }

 private:
  void fileChosen(const std::optional<FileChoice>& choice) override;
  void resultsEdited() override;
  void replicatesCancelled() override;
  void figureCommand(int figure, const std::string& callback) override;

  QtUi& ui_;
  StepRecorder recorder_;
  WindowStatus status_;
  GroupBoxes boxes_;
  FileMenu file_;
  ReportMenu report_;
  MorphospaceMenu morphospace_;
  CompareMenu compare_;
  CallbackSteps callbacks_;
};

}  // namespace morvane::gui
