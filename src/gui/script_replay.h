// SPDX-License-Identifier: GPL-3.0-or-later
// File > Open session script: a session script played into the window. The
// script is read as the runner reads it, every line first, so a line it
// cannot read opens nothing; then each line runs through the window's own
// session and record, as if the user had taken the step: `answer` lines are
// queued to the window's file dialogs, `set` lines change its controls, a
// `seed` line (or the seed the script's header names for its replay) seeds
// its random numbers. The record goes on from the script's last line, so
// Save session script gives the script's steps and what the user did next.
#pragma once

#include <string>

class QWidget;

namespace morvane {
class Session;
}

namespace morvane::gui {

class QtUi;
class StepRecorder;
class WindowStatus;

// How a play ended.
enum class ScriptReplayEnd {
  kPlayed,      // every line ran (whatever each step made of its data)
  kUnreadable,  // the file or one of its lines cannot be read: nothing ran
  kStopped,     // Cancel in the progress dialog: the lines before it ran
};

// Plays the script at path into the window of ui, with a progress dialog
// (named "ScriptProgress") and its Cancel. What happened is said on the
// console and in the status bar; a script that cannot be read, in an error
// dialog.
ScriptReplayEnd replayScript(QtUi& ui, Session& session, StepRecorder& recorder,
                             WindowStatus& status, const std::string& path);

}  // namespace morvane::gui
