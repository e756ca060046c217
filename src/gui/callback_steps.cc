// SPDX-License-Identifier: GPL-3.0-or-later
#include "gui/callback_steps.h"

#include <QAbstractButton>
#include <QAction>

#include <utility>

#include "app/callback.h"
#include "app/control_tags.h"
#include "app/script_lines.h"
#include "app/session.h"
#include "app/step_table.h"
#include "gui/main_window.h"
#include "gui/qt_ui.h"
#include "gui/step_recorder.h"
#include "gui/window_status.h"
#include "platform/text.h"

namespace morvane::gui {

namespace {

// The action string of a callback MorvaneSwitch('X'), or empty.
std::string actionOf(const std::string& callback) {
  try {
    const CallExpr call = parseCallback(callback);
    if (call.function == "MorvaneSwitch" && call.args.size() == 1 &&
        call.args[0].kind == Argument::Kind::Literal) {
      if (const auto* action = std::get_if<std::string>(&call.args[0].literal)) return *action;
    }
  } catch (const std::exception&) {
  }
  return {};
}

// The session-script line of a window callback: an action string for
// MorvaneSwitch('X'), else a call line with the arguments as the runner reads
// them (gcbo becomes gcf, a nested call an empty argument).
std::string recordedLine(const std::string& callback) {
  if (std::string action = actionOf(callback); !action.empty()) return action;
  CallExpr call;
  try {
    call = parseCallback(callback);
  } catch (const std::exception&) {
    return "# not recorded: " + callback;
  }
  std::string line = "call " + call.function;
  for (const Argument& a : call.args) {
    line += ' ';
    switch (a.kind) {
      case Argument::Kind::Literal:
        if (const auto* t = std::get_if<std::string>(&a.literal)) {
          line += *t;
        } else if (const auto* d = std::get_if<double>(&a.literal)) {
          line += num2str(*d);
        } else {
          line += "[]";
        }
        break;
      case Argument::Kind::Name: line += a.name == "gca" ? "gca" : "gcf"; break;
      case Argument::Kind::Call: line += "[]"; break;
    }
  }
  return line;
}

// The commands of the Figure menus, which act on one figure.
bool isFigureCommand(const std::string& callback) {
  for (const char* name :
       {"CopyBigImage(", "CopyImageEPS(", "exportFigure(", "copyFigure", "setsymbolfill(",
        "incrementsymbolsize(", "incrementlinethickness(", "setlinethickness("}) {
    if (callback.rfind(name, 0) == 0) return true;
  }
  return false;
}

}  // namespace

CallbackSteps::CallbackSteps(QtUi& ui, Session& session, StepRecorder& recorder,
                             WindowStatus& status, Loaded loaded)
    : ui_(ui),
      session_(session),
      recorder_(recorder),
      status_(status),
      loaded_(std::move(loaded)),
      window_(ui.window()) {
  window_->setLossCheck([this] { return wouldLoseWork(); });
  window_->setCallbackHandler([this](const QString& text, const QString& sourceTag) {
    run(text.toStdString(), sourceTag.toStdString());
  });
}

CallbackSteps::~CallbackSteps() {
  window_->setCallbackHandler({});
  window_->setLossCheck({});
}

void CallbackSteps::fileChosen(const std::optional<FileChoice>& choice) {
  if (choice) lastChosen_ = choice;
}

void CallbackSteps::figureCommand(int figure, const std::string& callback) {
  window_->runGuarded([&] { run(callback, std::string(), figure); });
}

// One step from a control or menu entry of the window: asked first when it
// would clear the groups, recorded, then described in the status bar; a load
// is told to loaded_ (File > Open recent).
void CallbackSteps::run(std::string callback, const std::string& sourceTag, int figure) {
  const std::string action = actionOf(callback);
  // The entry that asked, for the status bar.
  const std::string entryCallback = callback;
  // The window's landmark rarefaction writes its numbers to the results box
  // too.
  if (action == "RarifyOne") callback = "landmarkRarefaction";
  // A figure command acts on the figure the user last clicked. The main
  // plot's EPS export and copy make its aspect equal, as a shape plot needs;
  // another figure is written as it shows.
  if (!isFigureCommand(callback)) {
    figure = 1;
  } else if (figure == 0) {
    figure = ui_.targetFigure();
  }
  if (figure != 1 && session_.ui().figures().all().count(figure) == 0) figure = 1;
  if (figure != 1) {
    if (callback == "CopyImageEPS(gcf)") callback = "exportFigure('eps')";
    if (callback == "CopyBigImage(gcf)") callback = "copyFigure";
  }
  if (action == "Clear" &&
      !window_->mayLose(QStringLiteral("Clear all groups? The loaded groups and the results "
                                       "that were not saved will be lost."))) {
    return;
  }
  const int countBefore = session_.switchyard().state().count;
  const WindowStatus::Tally before = status_.tally();
  lastChosen_.reset();
  if (callback == "CopyImageEPS(gcf)" || callback.rfind("exportFigure(", 0) == 0) {
    recorder_.view(window_->viewOptions());
  }
  if (figure != 1) recorder_.line(formatFigureLine({figure}));
  const StepRow* row = actionRow(action);
  const std::string_view unit = row != nullptr ? replicateUnit(*row) : std::string_view();
  ui_.setStepUnderWay(entryName(entryCallback),
                      QString::fromUtf8(unit.data(), qsizetype(unit.size())));
  StepOutcome outcome;
  recorder_.step(
      true,
      [&] {
        session_.setNextFigure(figure);
        outcome = session_.callback(callback, sourceTag);
      },
      [&] {
        return ScriptLine{recordedLine(callback), {}};
      },
      &outcome);
  ui_.plotsChanged();
  ui_.setStepUnderWay({}, {});
  Told told;
  told.cancelled = outcome.status == StepStatus::kCancelled;
  told.console = ui_.consoleLines() != before.consoleLines;
  told.message = ui_.messagesShown() != before.messages;
  if (ui_.failures() != before.failures) told.failure = ui_.lastFailure();
  showStatus(entryCallback, callback, action, countBefore, figure, told);
  status_.showActiveGroups();
  if ((action == "LoadData" || action == "LoadFileList") &&
      session_.switchyard().state().count > countBefore && lastChosen_ && loaded_) {
    loaded_(action, lastChosen_->path());
  }
}

// The words of the entry or button whose callback is entryCallback, without
// its keyboard letter and dots; empty for none.
QString CallbackSteps::entryName(const std::string& entryCallback) const {
  QString entry;
  for (QObject* object : window_->findChildren<QObject*>()) {
    if (object->property(MainWindow::callbackProperty()).toString().toStdString() !=
        entryCallback) {
      continue;
    }
    if (auto* action = qobject_cast<QAction*>(object)) entry = action->text();
    if (auto* button = qobject_cast<QAbstractButton*>(object)) entry = button->text();
    if (!entry.isEmpty()) break;
  }
  entry.remove(QLatin1Char('&'));
  if (entry.endsWith(QLatin1String("..."))) entry.chop(3);
  return entry;
}

// Groups are loaded, or the results box holds something.
bool CallbackSteps::wouldLoseWork() {
  if (session_.switchyard().state().count > 0) return true;
  for (const std::string& row : ui_.getString(tags::kResultsBox).rows) {
    if (row.find_first_not_of(" \t\r\n") != std::string::npos) return true;
  }
  return false;
}

// The status bar says what the step did, in the words of its menu entry: a
// step that ended in an error or was refused by a message box says so, never
// "done". The title names the loaded data.
void CallbackSteps::showStatus(const std::string& entryCallback, const std::string& callback,
                               const std::string& action, int countBefore, int figure,
                               const Told& told) {
  const AnalysisState& s = session_.switchyard().state();
  const QString entry = entryName(entryCallback);
  const QString chosen = lastChosen_ ? qstr(lastChosen_->name) : QString();
  // "Entry: what happened", or "What happened" for a step without an entry.
  auto about = [&entry](const QString& what) {
    return entry.isEmpty() ? what.left(1).toUpper() + what.mid(1)
                           : entry + QStringLiteral(": ") + what;
  };
  QString message;
  const int added = s.count - countBefore;
  const bool loaded = (action == "LoadData" || action == "LoadFileList") && added > 0;
  if (told.cancelled) {
    message = about(QStringLiteral("cancelled, nothing changed"));
  } else if (told.failure) {
    const QString text = qstr(*told.failure).trimmed();
    message = about(QStringLiteral("failed: ") + text.left(text.indexOf(QLatin1Char('\n'))));
  } else if (told.message && !loaded) {
    message = about(QStringLiteral("refused (see the message)"));
  } else if (told.console) {
    message = about(QStringLiteral("see the console"));
  } else if (loaded) {
    message = added == 1 ? QStringLiteral("Loaded %1").arg(QString::fromStdString(s.fname.back()))
                         : QStringLiteral("Loaded %1 groups from %2").arg(added).arg(chosen);
    // Some files of a chain file may not have loaded.
    if (told.message) message += QStringLiteral("; see the message");
  } else if (action == "ComputeGrand" && s.hasGrandMean()) {
    message = QStringLiteral("Grand mean of all specimens computed");
  } else if (action == "ComputeGrandGroup" && s.hasGrandMean()) {
    message = QStringLiteral("Grand mean of the group means computed");
  } else if ((action == "SaveResults" || action == "AppendResults") && !chosen.isEmpty()) {
    message = (action == "SaveResults" ? QStringLiteral("Results saved to %1")
                                       : QStringLiteral("Results appended to %1"))
                  .arg(chosen);
  } else if (action == "Clear") {
    message = QStringLiteral("All groups cleared");
  } else if (callback == "cla(gca)") {
    message = QStringLiteral("Plot cleared");
  } else if (callback == "CopyBigImage(gcf)") {
    message = QStringLiteral("Plot copied");
  } else if (callback == "CopyImageEPS(gcf)" && lastChosen_) {
    message = QStringLiteral("Plot saved as %1").arg(qstr(QtUi::epsFileName(lastChosen_->name)));
  } else if (callback.rfind("exportFigure(", 0) == 0 && lastChosen_) {
    message = QStringLiteral("Figure %1 saved as %2").arg(figure).arg(qstr(lastChosen_->name));
  } else if (callback == "copyFigure") {
    message = QStringLiteral("Figure %1 copied").arg(figure);
  } else if (!entry.isEmpty()) {
    message = entry + QStringLiteral(": done");
  }
  if (!message.isEmpty()) status_.say(message);
  status_.showTitle();
}

}  // namespace morvane::gui
