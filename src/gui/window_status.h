// SPDX-License-Identifier: GPL-3.0-or-later
// What the main window says about the session around its steps: the status
// bar's message after a step and its random seed, the title naming the loaded
// data, and the status tips of the entries on the active groups naming those
// groups, kept up as the group boxes change, whoever changes them.
#pragma once

#include <QObject>
#include <QString>

#include <cstdint>

class QLabel;

namespace morvane {
class Session;
}

namespace morvane::gui {

class MainWindow;
class QtUi;

class WindowStatus {
 public:
  // What ui had told the user when a step began: console lines, message
  // boxes (errordlg and msgbox) and errors that ended an action.
  struct Tally {
    int consoleLines = 0;
    int messages = 0;
    int failures = 0;
  };

  // window, ui and session must outlive this object.
  WindowStatus(MainWindow* window, const QtUi& ui, Session& session);
  WindowStatus(const WindowStatus&) = delete;
  WindowStatus& operator=(const WindowStatus&) = delete;

  // The status bar's message, for ten seconds.
  void say(const QString& message);
  Tally tally() const;
  // After a step named done that may end in a message box or an error: done
  // when it did its work, else what stopped it. before: tally() as the step
  // began.
  // A step its user cancelled says so, not that it failed.
  void sayEnded(const QString& done, const Tally& before, bool cancelled = false);
  // The title names the loaded data.
  void showTitle();
  // The status tips of the entries on the active groups name those groups.
  void showActiveGroups();
  // The status bar's note of the seed of the random numbers.
  void showSeed(std::uint64_t seed);

 private:
  MainWindow* window_;
  const QtUi& ui_;
  Session& session_;
  QLabel* seed_ = nullptr;
  // The connections to the group boxes end with this object.
  QObject context_;
};

}  // namespace morvane::gui
