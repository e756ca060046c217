// SPDX-License-Identifier: GPL-3.0-or-later
#include "gui/report_menu.h"

#include <QAction>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QMenu>
#include <QMessageBox>
#include <QProgressDialog>
#include <QPushButton>
#include <QVariant>

#include <filesystem>
#include <memory>
#include <optional>
#include <sstream>

#include "batch/reports.h"
#include "gui/guide_window.h"
#include "gui/in_process_drawing.h"
#include "gui/main_window.h"
#include "gui/qt_ui.h"
#include "gui/replay_progress.h"
#include "gui/step_recorder.h"
#include "platform/error.h"

namespace morvane::gui {
namespace {

// A file name that writeSessionReport writes as a PDF: ending in .pdf, in
// any letter case.
bool isPdfName(const std::string& name) {
  QString ext = QString::fromStdString(std::filesystem::path(name).extension().string());
  return ext.compare(QStringLiteral(".pdf"), Qt::CaseInsensitive) == 0;
}

// The first line of a script that the runner cannot read: its number (from
// 1), its text and what the runner says of it.
struct UnreadableLine {
  int number = 0;
  std::string text;
  std::string why;
};

// The first line of script the runner cannot read, read as the runner reads
// a script (readScript), or nothing when it reads every line.
std::optional<UnreadableLine> firstUnreadableLine(const std::string& script,
                                                  const std::string& scriptName,
                                                  const std::string& folder) {
  try {
    readScript(script, scriptName, folder, folder);
    return std::nullopt;
  } catch (const Error& e) {
    // The runner reads each line by itself: the first it cannot read alone
    // is the one it stopped at.
    std::istringstream lines(script);
    std::string line;
    for (int number = 1; std::getline(lines, line); ++number) {
      try {
        readScript(line, scriptName, folder, folder);
      } catch (const Error&) {
        return UnreadableLine{number, line, e.what()};
      }
    }
    return UnreadableLine{0, {}, e.what()};
  }
}

// The script's lines before line number (from 1), then a note of the line
// the report stops at.
std::string linesBefore(const std::string& script, const UnreadableLine& stop) {
  std::istringstream lines(script);
  std::string kept, line;
  for (int number = 1; number < stop.number && std::getline(lines, line); ++number) {
    kept += line + "\n";
  }
  return kept +
         "# The report stops here; the window's record went on with a line that cannot "
         "be replayed: " +
         stop.text + "\n";
}

// Asks whether to write the report of the session up to the line that cannot
// be replayed.
bool askReportBefore(QWidget* parent, const UnreadableLine& stop) {
  QMessageBox ask(QMessageBox::Question, QStringLiteral("Morvane"),
                  QStringLiteral("Line %1 of the session's record cannot be replayed:\n%2\n\n"
                                 "The report can hold the session up to that line, lines 1 to "
                                 "%3 of its script.")
                      .arg(stop.number)
                      .arg(QString::fromStdString(stop.why))
                      .arg(stop.number - 1),
                  QMessageBox::Cancel, parent);
  ask.setObjectName(QStringLiteral("reportUpToLine"));
  QPushButton* write =
      ask.addButton(QStringLiteral("&Write the report up to line %1").arg(stop.number - 1),
                    QMessageBox::AcceptRole);
  write->setObjectName(QStringLiteral("writeUpToLine"));
  ask.setDefaultButton(write);
  ask.exec();
  return ask.clickedButton() == write;
}

}  // namespace

ReportMenu::ReportMenu(QtUi& ui, const StepRecorder& recorder, QMenu* menu, QAction* before)
    : ui_(ui), recorder_(recorder), window_(ui.window()) {
  createActions(menu, before);
}

void ReportMenu::createActions(QMenu* menu, QAction* before) {
  auto add = [&](const QString& text, const QString& name, const QString& tip) {
    auto* action = new QAction(text, menu);
    action->setObjectName(name);
    action->setToolTip(tip);
    action->setStatusTip(tip);
    menu->insertAction(before, action);
    linkToGuide(action, QStringLiteral("session_reports.html"));
    return action;
  };
  QAction* html =
      add(QStringLiteral("Export report as &HTML..."), QStringLiteral("actionExportReport"),
          QStringLiteral("The session as one HTML page: inputs with checksums, every step's "
                         "result and figures, a methods paragraph and the script, which morvane "
                         "--verify-report replays"));
  QAction* pdf = add(QStringLiteral("Export report as a printa&ble PDF..."),
                     QStringLiteral("actionExportReportPdf"),
                     QStringLiteral("The same report as a PDF, its figures as vectors"));
  QObject::connect(html, &QAction::triggered, &context_, [this] { exportAs(false); });
  QObject::connect(pdf, &QAction::triggered, &context_, [this] { exportAs(true); });
}

namespace {

// The --data folder that finds every input of report named by an absolute
// path (the verifier looks for such an input by its name there, or below
// --data at its whole path): their common folder when they share one, else
// the root. Empty when every input lies below the report's folder.
std::string dataFolderFor(const SessionReport& report) {
  std::optional<std::filesystem::path> common;
  bool shared = true;
  for (const ReportInput& input : report.inputs) {
    const std::filesystem::path key(input.key);
    if (!key.is_absolute()) continue;
    if (!common) common = key.parent_path();
    shared = shared && key.parent_path() == *common;
  }
  if (!common) return {};
  return shared ? common->string() : std::string("/");
}

// A path as a POSIX shell reads it back: quoted when it holds anything but
// the characters of a plain word.
std::string shellWord(const std::string& path) {
  const bool plain = !path.empty() &&
                     path.find_first_not_of("abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ"
                                            "0123456789/._-+,:@%") == std::string::npos;
  if (plain) return path;
  std::string quoted = "'";
  for (char c : path) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return quoted + "'";
}

}  // namespace

void ReportMenu::exportAs(bool pdf) {
  window_->runGuarded([this, pdf] {
    std::optional<FileChoice> file =
        pdf ? ui_.uiputfile({"*.pdf", "*.*"}, "Export report as PDF")
            : ui_.uiputfile({"*.html", "*.htm", "*.*"}, "Export report");
    if (!file) return;
    std::string path = file->path();
    if (std::filesystem::path(path).extension().empty()) path += pdf ? ".pdf" : ".html";
    const std::string name = std::filesystem::path(path).filename().string();
    try {
      std::string dataFolder;
      if (exportReport(path, dataFolder)) {
        // --verify-report reads the script and results back from an HTML
        // page only: a PDF is for reading. The file's name decides which was
        // written, whichever entry asked.
        ui_.console(
            isPdfName(name)
                ? "Report written to " + name +
                      "; export the report as HTML to check it with morvane "
                      "--verify-report"
                : "Report written to " + name + "; morvane --verify-report " + shellWord(name) +
                      (dataFolder.empty() ? std::string() : " --data " + shellWord(dataFolder)) +
                      " replays it and compares every result");
      } else {
        ui_.console("Cancelled: the report " + name + " was not written");
      }
    } catch (const std::exception& e) {
      ui_.errordlg(e.what());
    }
    ui_.setPointer(Pointer::Arrow);
  });
}

bool ReportMenu::exportReport(const std::string& path, std::string& dataFolder) {
  const SessionRecord& record = recorder_.record();
  if (record.empty()) throw Error("There is nothing to report yet: the session has no step");
  if (const std::optional<std::string> why = cannotWrite(path)) {
    throw Error("Cannot write the report " + path + ": " + *why);
  }
  const std::filesystem::path p = std::filesystem::absolute(path);
  const std::string scriptName = p.stem().string() + ".morvane";
  std::string script = record.text(p.parent_path().string(), scriptName);
  // A line the runner cannot read (from a record of an older version) would
  // stop the whole replay: the report can still hold the session before it.
  if (const std::optional<UnreadableLine> stop =
          firstUnreadableLine(script, scriptName, p.parent_path().string())) {
    const std::string before = stop->number > 0 ? linesBefore(script, *stop) : std::string();
    if (before.empty() ||
        readScript(before, scriptName, p.parent_path().string(), p.parent_path().string()) == 0) {
      throw Error("The session's record cannot be replayed for a report: " + stop->why);
    }
    if (!askReportBefore(window_, *stop)) return false;
    script = before;
  }
  // The watch for the replay, once any question is answered.
  ui_.setPointer(Pointer::Watch);
  SessionReport report = startReport(record.seed());
  std::ostringstream problems;
  const BatchDrawing drawing = inProcessDrawing();
  ReplayProgress progress(window_,
                          QStringLiteral("Replaying the session for its report: line %1 of %2"),
                          QStringLiteral("ReportProgress"));
  const int status = replayForReport(script, scriptName, p.parent_path().string(), record.seed(),
                                     drawing, report, problems, progress.watch());
  if (status == kBatchStopped) return false;
  if (status == kBatchBadScript) {
    throw Error("The session's record cannot be replayed for a report: " + problems.str());
  }
  writeSessionReport(report, p.string(), drawing);
  dataFolder = dataFolderFor(report);
  return true;
}

}  // namespace morvane::gui
