// SPDX-License-Identifier: GPL-3.0-or-later
#include "gui/window_steps.h"

#include <QMenuBar>

#include "gui/main_window.h"

namespace morvane::gui {

// Members are built in their declaration order from the header: recorder_ and status_ first, file_
// before report_. So report_ can take file_.entriesEnd(), and the later menus get a recorder_ and
// status_ that already exist.
WindowSteps::WindowSteps(QtUi& ui, Session& session, std::uint64_t seed)
    : ui_(ui),
      recorder_(ui, session, seed),
      status_(ui.window(), ui, session),
      boxes_(ui, session),
      file_(ui, session, recorder_, status_, ui.window()->fileMenu(), ui.window()->toolsMenu()),
      report_(ui, recorder_, ui.window()->fileMenu(), file_.entriesEnd()),
      morphospace_(ui, session, recorder_, status_, ui.window()->morphospaceMenu()),
      compare_(ui, recorder_, status_, ui.window()->menuBar(), ui.window()->figureMenu()),
      callbacks_(ui, session, recorder_, status_,
                 [this](const std::string& action, const std::string& path) {
                   file_.rememberLoaded(action, path);
                 }) {
  // This object hears ui's dialog events until the destructor clears the listener, so ui never
  // calls a destroyed object.
  ui_.setListener(this);
  // After each recorded step, three views update: the grand mean label, the group boxes (given the
  // type before the step) and the morphospace menu.
  recorder_.setStepEnded([this](const GrandMeanStep& step) {
    status_.showGrandMean(step);
    boxes_.stepEnded(step.typeBefore);
    morphospace_.stepEnded();
  });
  status_.showSeed(seed);
  // A default GrandMeanStep gives the starting label before any step.
  status_.showGrandMean({});
  status_.showActiveGroups();
}

WindowSteps::~WindowSteps() { ui_.setListener(nullptr); }

void WindowSteps::fileChosen(const std::optional<FileChoice>& choice) {
  callbacks_.fileChosen(choice);
  // The callbacks act on the choice before the recorder records it.
  recorder_.fileChosen(choice);
}

void WindowSteps::resultsEdited() { recorder_.resultsEdited(); }

void WindowSteps::replicatesCancelled() { recorder_.replicatesCancelled(); }

void WindowSteps::figureCommand(int figure, const std::string& callback) {
  callbacks_.figureCommand(figure, callback);
}

}  // namespace morvane::gui
