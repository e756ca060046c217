#include "gui/window_steps.h"

#include <QAbstractButton>
#include <QAction>
#include <QFileInfo>
#include <QLabel>
#include <QMenu>
#include <QSettings>
#include <QStatusBar>
#include <QStringList>
#include <QUrl>

#include <filesystem>

#include "app/control_tags.h"
#include "app/callback.h"
#include "app/script_lines.h"
#include "app/session.h"
#include "files/landmark_import.h"
#include "files/text_file.h"
#include "gui/active_group_tips.h"
#include "gui/main_window.h"
#include "platform/error.h"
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
      case Argument::Kind::Name:
        line += a.name == "gca" ? "gca" : "gcf";
        break;
      case Argument::Kind::Call:
        line += "[]";
        break;
    }
  }
  return line;
}

}  // namespace

WindowSteps::WindowSteps(QtUi& ui, Session& session, std::uint64_t seed)
    : ui_(ui), session_(session), window_(ui.window()) {
  ui_.setListener(this);
  window_->setLossCheck([this, &session] { return wouldLoseWork(session); });
  window_->setCallbackHandler([this, &session](const QString& text, const QString& sourceTag) {
    runWindowStep(session, text.toStdString(), sourceTag.toStdString());
  });
  startRecord(seed);
  fillRecentMenu();
  connectLandmarkFiles(session);
  connectRecordEntries(session);
  connectReportEntries();
  connectExplorer(session);
  connectComparison(session);
  // The entries on the active groups name them as the boxes change, whoever
  // changes them, and after every step (groups load and go).
  for (const char* tag : tags::kActiveGroupBoxes) {
    if (auto* box = window_->findChild<QLineEdit*>(QString::fromLatin1(tag))) {
      QObject::connect(box, &QLineEdit::textChanged, &context_,
                       [this, &session] { showActiveGroups(session); });
    }
  }
  showActiveGroups(session);
}

WindowSteps::~WindowSteps() {
  ui_.setListener(nullptr);
  window_->setCallbackHandler({});
  window_->setLossCheck({});
}

void WindowSteps::fileChosen(const std::optional<FileChoice>& choice) {
  if (choice) lastChosen_ = choice;
  if (recordingDialogs_ && record_) {
    record_->dialogAnswered(choice ? std::optional<std::string>(
                                         std::filesystem::absolute(choice->path()).string())
                                   : std::nullopt);
  }
}

void WindowSteps::resultsEdited() {
  if (record_) record_->resultsEdited();
}

void WindowSteps::replicatesCancelled() { cancelled_ = true; }

void WindowSteps::figureCommand(int figure, const std::string& callback) {
  window_->runGuarded([&] { runWindowStep(session_, callback, std::string(), figure); });
}

namespace {

// The commands of the Figure menus, which act on one figure.
bool isFigureCommand(const std::string& callback) {
  for (const char* name : {"CopyBigImage(", "CopyImageEPS(", "exportFigure(", "copyFigure",
                           "setsymbolfill(", "incrementsymbolsize(", "incrementlinethickness(",
                           "setlinethickness("}) {
    if (callback.rfind(name, 0) == 0) return true;
  }
  return false;
}

}  // namespace

// One step from a control or menu entry of the window: asked first when it
// would clear the groups, recorded, then described in the status bar; a load
// joins File > Open recent.
void WindowSteps::runWindowStep(Session& session, std::string callback,
                                const std::string& sourceTag, int figure) {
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
  if (figure != 1 && session.ui().figures().all().count(figure) == 0) figure = 1;
  if (figure != 1) {
    if (callback == "CopyImageEPS(gcf)") callback = "exportFigure('eps')";
    if (callback == "CopyBigImage(gcf)") callback = "copyFigure";
  }
  if (action == "Clear" &&
      !window_->mayLose(QStringLiteral("Clear all groups? The loaded groups and the results "
                                       "that were not saved will be lost."))) {
    return;
  }
  const int countBefore = session.switchyard().state().count;
  const int linesBefore = ui_.consoleLines();
  const int messagesBefore = ui_.messagesShown();
  const int failuresBefore = ui_.failures();
  lastChosen_.reset();
  if (callback == "CopyImageEPS(gcf)" || callback.rfind("exportFigure(", 0) == 0) {
    recordView(session);
  }
  if (figure != 1) {
    recordStep(
        session, false, [] {},
        [&] { return std::make_pair(formatFigureLine({figure}).text, std::vector<std::string>()); });
  }
  recordStep(
      session, true,
      [&] {
        session.setNextFigure(figure);
        session.callback(callback, sourceTag);
      },
      [&] { return std::make_pair(recordedLine(callback), std::vector<std::string>()); });
  ui_.plotsChanged();
  Told told;
  told.console = ui_.consoleLines() != linesBefore;
  told.message = ui_.messagesShown() != messagesBefore;
  if (ui_.failures() != failuresBefore) told.failure = ui_.lastFailure();
  showStatus(session, entryCallback, callback, action, countBefore, figure, told);
  showActiveGroups(session);
  if ((action == "LoadData" || action == "LoadFileList") &&
      session.switchyard().state().count > countBefore && lastChosen_) {
    rememberLoaded(action, lastChosen_->path());
  }
}

// Groups are loaded, or the results box holds something.
bool WindowSteps::wouldLoseWork(Session& session) {
  if (session.switchyard().state().count > 0) return true;
  for (const std::string& row : ui_.getString(tags::kResultsBox).rows) {
    if (row.find_first_not_of(" \t\r\n") != std::string::npos) return true;
  }
  return false;
}

// The status bar says what the step did, in the words of its menu entry: a
// step that ended in an error or was refused by a message box says so, never
// "done". The title names the loaded data.
void WindowSteps::showStatus(Session& session, const std::string& entryCallback,
                             const std::string& callback, const std::string& action,
                             int countBefore, int figure, const Told& told) {
  const AnalysisState& s = session.switchyard().state();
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
  const QString chosen = lastChosen_ ? qstr(lastChosen_->name) : QString();
  // "Entry: what happened", or "What happened" for a step without an entry.
  auto about = [&entry](const QString& what) {
    return entry.isEmpty() ? what.left(1).toUpper() + what.mid(1)
                           : entry + QStringLiteral(": ") + what;
  };
  QString message;
  const int added = s.count - countBefore;
  const bool loaded = (action == "LoadData" || action == "LoadFileList") && added > 0;
  if (told.failure) {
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
  if (!message.isEmpty()) window_->statusBar()->showMessage(message, 10000);
  showTitle(session);
}

// The title names the loaded data.
void WindowSteps::showTitle(Session& session) {
  const AnalysisState& s = session.switchyard().state();
  QStringList names;
  for (int g = 0; g < s.count && g < 3; ++g) names << QString::fromStdString(s.fname[g]);
  if (s.count > 3) names << QStringLiteral("%1 more").arg(s.count - 3);
  window_->setWindowTitle(s.count == 0 ? QStringLiteral("Morvane")
                                       : QStringLiteral("Morvane - %1").arg(names.join(", ")));
}

void WindowSteps::showActiveGroups(Session& session) {
  showActiveGroupTips(window_, session.switchyard().state().names());
}

// An imported file is remembered with how it was imported: "import|" and the
// request's fields, each percent-encoded (a path may hold '|').
namespace {

const QString kImportEntry = QStringLiteral("import");

QString importEntry(const ImportRequest& r) {
  QStringList fields = {kImportEntry};
  for (const std::string& field : {r.path, r.format, r.split, r.classifier,
                                   std::string(r.negativeCoordinates ? "1" : ""), r.estimate,
                                   r.missingCode}) {
    fields << QString::fromLatin1(QUrl::toPercentEncoding(qstr(field)));
  }
  return fields.join(QLatin1Char('|'));
}

std::optional<ImportRequest> importOfEntry(const QString& entry) {
  const QStringList fields = entry.split(QLatin1Char('|'));
  // Entries of before the estimates have six fields.
  if ((fields.size() != 6 && fields.size() != 8) || fields[0] != kImportEntry) {
    return std::nullopt;
  }
  auto field = [&](int i) {
    return i < fields.size() ? QUrl::fromPercentEncoding(fields[i].toLatin1()).toStdString()
                             : std::string();
  };
  return ImportRequest{field(1), field(2), field(3), field(4), field(5) == "1", field(6),
                       field(7)};
}

void remember(const QString& entry) {
  QSettings settings;
  QStringList recent = settings.value(QStringLiteral("recentFiles")).toStringList();
  recent.removeAll(entry);
  recent.prepend(entry);
  while (recent.size() > 8) recent.removeLast();
  settings.setValue(QStringLiteral("recentFiles"), recent);
}

}  // namespace

void WindowSteps::rememberLoaded(const std::string& action, const std::string& path) {
  remember(qstr(action) + QLatin1Char('|') + qstr(path));
  fillRecentMenu();
}

void WindowSteps::rememberImport(const ImportRequest& request) {
  remember(importEntry(request));
  fillRecentMenu();
}

void WindowSteps::fillRecentMenu() {
  QMenu* menu = window_->recentMenu();
  menu->clear();
  const QStringList recent = QSettings().value(QStringLiteral("recentFiles")).toStringList();
  int n = 0;
  for (const QString& entry : recent) {
    if (std::optional<ImportRequest> request = importOfEntry(entry)) {
      const QString path = qstr(request->path);
      QString how = QStringLiteral("imported");
      if (!request->split.empty()) how += QStringLiteral(" by ID prefix");
      if (!request->classifier.empty()) how += QStringLiteral(" with a classifier file");
      QAction* item = menu->addAction(QStringLiteral("&%1 %2 (%3)")
                                          .arg(++n)
                                          .arg(QFileInfo(path).fileName(), how));
      item->setToolTip(path);
      item->setStatusTip(path);
      QObject::connect(item, &QAction::triggered, &context_, [this, request = *request] {
        window_->runGuarded([&] { runImport(session_, request); });
      });
      continue;
    }
    const qsizetype bar = entry.indexOf(QLatin1Char('|'));
    if (bar < 0) continue;
    const QString action = entry.left(bar);
    const QString path = entry.mid(bar + 1);
    QAction* item = menu->addAction(
        QStringLiteral("&%1 %2").arg(++n).arg(QFileInfo(path).fileName()));
    item->setToolTip(path);
    item->setStatusTip(path);
    QObject::connect(item, &QAction::triggered, &context_, [this, action, path] {
      // As if the file had been chosen in the dialog: the answer is recorded.
      ui_.queueDialogAnswer(path.toStdString());
      window_->runCallback(QStringLiteral("MorvaneSwitch('%1')").arg(action), QString());
      ui_.clearDialogAnswers();
    });
  }
  menu->setEnabled(n > 0);
}

void WindowSteps::recordView(Session& session) {
  const ViewOptions now = window_->viewOptions();
  if (!record_ || now == recordedView_) return;
  recordStep(
      session, false, [] {},
      [&] {
        const ScriptLine line = formatViewLine(now);
        return std::make_pair(line.text, line.paths);
      });
  recordedView_ = now;
}

void WindowSteps::startRecord(std::uint64_t seed) {
  record_ = std::make_unique<SessionRecord>(seed);
  recordedView_ = {};
  recordedReplicates_ = false;
  showSeed(seed);
}

void WindowSteps::showSeed(std::uint64_t seed) {
  auto* label = window_->findChild<QLabel*>(QStringLiteral("SeedLabel"));
  if (label == nullptr) {
    label = new QLabel(window_);
    label->setObjectName(QStringLiteral("SeedLabel"));
    label->setToolTip(QStringLiteral(
        "The seed of the random numbers: a saved session script replays with it"));
    window_->statusBar()->addPermanentWidget(label);
  }
  label->setText(QStringLiteral("Random seed %1").arg(seed));
}

SessionRecord::Controls WindowSteps::recordedControls() {
  SessionRecord::Controls c;
  for (const char* tag : tags::kActiveGroupBoxes) c.texts[tag] = ui_.getString(tag).first();
  for (const char* tag : tags::kValueControls) {
    c.values[tag] = ui_.getValue(tag);
  }
  return c;
}

void WindowSteps::recordStep(
    Session& session, bool dialogs, const std::function<void()>& work,
    const std::function<std::pair<std::string, std::vector<std::string>>()>& line) {
  // The watch shows while the step works (loads and exports of a large study
  // take a while), whatever the step asks for itself.
  struct Busy {
    QtUi& ui;
    explicit Busy(QtUi& u) : ui(u) { ui.setStepBusy(true); }
    ~Busy() { ui.setStepBusy(false); }
  } busy(ui_);
  if (!record_) {
    work();
    return;
  }
  // View > Replicate histograms decides what the steps draw: a replay hears
  // of every change before the step that follows it.
  const bool replicates = session.ui().figures().showsReplicates();
  if (replicates != recordedReplicates_) {
    record_->step(formatReplicatesLine({replicates}).text);
    recordedReplicates_ = replicates;
  }
  record_->beginStep(recordedControls());
  recordingDialogs_ = dialogs;
  cancelled_ = false;
  work();
  recordingDialogs_ = false;
  const auto [text, paths] = line();
  if (cancelled_) {
    // The cancelled run took a draw from the random source that a replay,
    // which runs no such step, would not: both go on from a fresh seed.
    const std::uint64_t fresh = session.random().bits();
    session.random().seed(fresh);
    record_->step("# cancelled in the window: " + text);
    record_->reseeded(fresh);
  } else {
    record_->step(text, paths);
  }
  record_->endStep(recordedControls());
}

void WindowSteps::saveRecord(const std::string& path) {
  if (!record_) throw Error("No session is being recorded");
  const std::filesystem::path p = std::filesystem::absolute(path);
  writeTextFile(p.string(),
                record_->text(p.parent_path().string(), p.filename().string()));
}

// File > Save session script... and Tools > Set random seed...
void WindowSteps::connectRecordEntries(Session& session) {
  MainWindow* w = window_;
  QObject::connect(w->saveSessionAction(), &QAction::triggered, &context_, [this, w] {
    w->runGuarded([&] {
      std::optional<FileChoice> file = ui_.uiputfile({"*.morvane", "*.*"}, "Save session script");
      if (!file) return;
      std::string path = file->path();
      if (std::filesystem::path(path).extension().empty()) path += ".morvane";
      try {
        saveRecord(path);
        ui_.console("Session script saved to " + std::filesystem::path(path).filename().string());
      } catch (const std::exception& e) {
        ui_.errordlg(e.what());
      }
    });
  });
  QObject::connect(w->setSeedAction(), &QAction::triggered, &context_, [this, &session, w] {
    w->runGuarded([&] {
      bool ok = false;
      const QString text = QInputDialog::getText(
          w, QStringLiteral("Set random seed"),
          QStringLiteral("Seed of the random numbers (a whole number from 0):"),
          QLineEdit::Normal, QString::number(record_ ? record_->seed() : 0), &ok);
      if (!ok) return;
      const std::uint64_t seed = text.trimmed().toULongLong(&ok);
      if (!ok) {
        ui_.errordlg("A seed is a whole number from 0 to 18446744073709551615, not \"" +
                 text.toStdString() + "\"");
        return;
      }
      session.random().seed(seed);
      if (record_) record_->seedSet(seed);
      showSeed(seed);
    });
  });
}

// The landmark-file entries of the File menu: their dialogs, then the
// function of the table, one at a time like every callback. Paths go to the
// functions as values, never into a callback text.
}  // namespace morvane::gui
