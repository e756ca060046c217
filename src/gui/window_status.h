// SPDX-License-Identifier: GPL-3.0-or-later
// What the main window says about the session around its steps: the status
// bar's message after a step, its random seed and which grand mean is
// current, the title naming the loaded data, and the status tips of the
// entries on the active groups naming those groups, kept up as the group
// boxes change, whoever changes them.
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
struct GrandMeanStep;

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
  // The status bar's note of the grand mean the analyses measure against,
  // after step: of all specimens, of the group means, loaded from a file, or
  // replaced by a step that put the consensus of its group means in its place
  // (the group list goes on naming the kind it was computed as). None
  // before any.
  void showGrandMean(const GrandMeanStep& step);

 private:
  MainWindow* window_;
  const QtUi& ui_;
  Session& session_;
  QLabel* seed_ = nullptr;
  QLabel* grandMean_ = nullptr;
  QString meanFile_;    // the file the loaded grand mean came from
  QString replacedBy_;  // the step that last replaced the grand mean, if any
  // The connections to the group boxes end with this object.
  QObject context_;
};

}  // namespace morvane::gui
