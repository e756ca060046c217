// File > Export report... and Export report as PDF...: the session so far,
// replayed from its record with its seed in a folder of its own, written as
// one HTML page or PDF that morvane --verify-report checks. A replay that
// takes a while shows how far it is, and can be cancelled.
#include <QAction>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QProgressDialog>
#include <QVariant>

#include <filesystem>
#include <memory>
#include <sstream>

#include "batch/reports.h"
#include "gui/in_process_drawing.h"
#include "gui/main_window.h"
#include "gui/window_steps.h"
#include "platform/error.h"

namespace morvane::gui {
namespace {

// The replay's progress: a dialog shown once the replay has taken a moment,
// naming the line being replayed and counting its replicates, with a Cancel
// that stops the replay. A short replay shows nothing and handles no events.
class ReplayProgress {
 public:
  explicit ReplayProgress(QWidget* parent) : parent_(parent) {
    // The window's property replayProgressAfterMs, when set, says how soon
    // (the tests show it at once).
    const QVariant after = parent->property("replayProgressAfterMs");
    showAfterMs_ = after.isValid() ? after.toLongLong() : kShowAfterMs;
    started_.start();
  }

  PlayWatch watch() {
    return {[this](std::size_t played, std::size_t lines, const std::string& line) {
              played_ = static_cast<int>(played);
              lines_ = static_cast<int>(lines);
              line_ = QString::fromStdString(line);
              done_ = total_ = 0;
              return update(true);
            },
            [this](int done, int total) {
              done_ = done;
              total_ = total;
              return update(false);
            }};
  }

 private:
  static constexpr qint64 kShowAfterMs = 400;
  static constexpr qint64 kUpdateEveryMs = 50;

  bool update(bool newLine) {
    const qint64 now = started_.elapsed();
    const bool shown = !dialog_;
    if (shown) {
      if (now < showAfterMs_) return true;
      dialog_ = std::make_unique<QProgressDialog>(QString(), QStringLiteral("Cancel"), 0, lines_,
                                                  parent_);
      dialog_->setObjectName(QStringLiteral("ReportProgress"));
      dialog_->setWindowTitle(QStringLiteral("Morvane"));
      dialog_->setWindowModality(Qt::ApplicationModal);
      dialog_->setMinimumDuration(0);
      dialog_->setAutoClose(false);
      dialog_->setAutoReset(false);
      dialog_->show();
    }
    // Just shown, its first line and Cancel are handled at once.
    if (shown || newLine || now - updated_ >= kUpdateEveryMs) {
      updated_ = now;
      QString text = QStringLiteral("Replaying the session for its report: line %1 of %2\n%3")
                         .arg(played_ + 1)
                         .arg(lines_)
                         .arg(line_);
      if (total_ > 0) text += QStringLiteral("\nReplicates done: %1 of %2").arg(done_).arg(total_);
      dialog_->setLabelText(text);
      dialog_->setValue(played_);
      QCoreApplication::processEvents();
    }
    return !dialog_->wasCanceled();
  }

  QWidget* parent_;
  qint64 showAfterMs_;
  QElapsedTimer started_;
  qint64 updated_ = 0;
  std::unique_ptr<QProgressDialog> dialog_;
  int played_ = 0, lines_ = 0, done_ = 0, total_ = 0;
  QString line_;
};

}  // namespace

bool WindowSteps::exportReport(const std::string& path) {
  if (!record_ || record_->empty()) {
    throw Error("There is nothing to report yet: the session has no step");
  }
  if (const std::optional<std::string> why = cannotWrite(path)) {
    throw Error("Cannot write the report " + path + ": " + *why);
  }
  const std::filesystem::path p = std::filesystem::absolute(path);
  const std::string scriptName = p.stem().string() + ".morvane";
  const std::string script = record_->text(p.parent_path().string(), scriptName);
  SessionReport report = startReport(record_->seed());
  std::ostringstream problems;
  const BatchDrawing drawing = inProcessDrawing();
  ReplayProgress progress(window_);
  const int status = replayForReport(script, scriptName, p.parent_path().string(),
                                     record_->seed(), drawing, report, problems, progress.watch());
  if (status == kBatchStopped) return false;
  if (status == kBatchBadScript) {
    throw Error("The session's record cannot be replayed for a report: " + problems.str());
  }
  writeSessionReport(report, p.string(), drawing);
  return true;
}

void WindowSteps::connectReportEntries() {
  MainWindow* w = window_;
  const auto entry = [this, w](bool pdf) {
    w->runGuarded([this, pdf] {
      std::optional<FileChoice> file =
          pdf ? ui_.uiputfile({"*.pdf", "*.*"}, "Export report as PDF")
              : ui_.uiputfile({"*.html", "*.htm", "*.*"}, "Export report");
      if (!file) return;
      std::string path = file->path();
      if (std::filesystem::path(path).extension().empty()) path += pdf ? ".pdf" : ".html";
      const std::string name = std::filesystem::path(path).filename().string();
      ui_.setPointer(Pointer::Watch);
      try {
        if (exportReport(path)) {
          ui_.console("Report written to " + name + "; morvane --verify-report " + name +
                      " replays it and compares every result");
        } else {
          ui_.console("Cancelled: the report " + name + " was not written");
        }
      } catch (const std::exception& e) {
        ui_.errordlg(e.what());
      }
      ui_.setPointer(Pointer::Arrow);
    });
  };
  QObject::connect(w->exportReportAction(), &QAction::triggered, &context_,
                   [entry] { entry(false); });
  QObject::connect(w->exportReportPdfAction(), &QAction::triggered, &context_,
                   [entry] { entry(true); });
}

}  // namespace morvane::gui
