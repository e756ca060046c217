// SPDX-License-Identifier: GPL-3.0-or-later
#include "gui/report_dialog.h"

#include <QDialogButtonBox>
#include <QFontDatabase>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include <filesystem>
#include <sstream>

#include "batch/reports.h"
#include "files/text_file.h"
#include "gui/in_process_drawing.h"
#include "gui/main_window.h"
#include "gui/qt_ui.h"
#include "gui/replay_progress.h"
#include "platform/error.h"

namespace morvane::gui {
namespace {

namespace fs = std::filesystem;

// Builds the read-only listing: the seed, one line per input with its key, byte count and SHA-256,
// then the steps numbered from 1.
QString listing(const StoredReport& stored) {
  QString text = QStringLiteral("Seed: %1\n\nInputs (%2):\n")
                     .arg(QString::number(stored.seed))
                     .arg(stored.inputs.size());
  for (const ReportInput& in : stored.inputs) {
    text += QStringLiteral("  %1  %2 bytes  SHA-256 %3\n")
                .arg(QString::fromStdString(in.key))
                .arg(static_cast<qulonglong>(in.bytes))
                .arg(QString::fromStdString(in.sha256));
  }
  text += QStringLiteral("\nSteps (%1):\n").arg(stored.steps.size());
  int number = 0;
  for (const StoredStep& step : stored.steps) {
    text += QStringLiteral("  %1. %2\n").arg(++number).arg(QString::fromStdString(step.line));
  }
  return text;
}

}  // namespace

// path_ is kept for verify; openReport passes it absolute and normalized, so the report is found
// even while the replay changes the current folder.
ReportDialog::ReportDialog(const std::string& path, const StoredReport& stored, QWidget* parent)
    : QDialog(parent), path_(path) {
  setObjectName(QStringLiteral("reportDialog"));
  setWindowTitle(
      QStringLiteral("Report %1").arg(QString::fromStdString(fs::path(path).filename().string())));
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(new QLabel(
      QStringLiteral("The session of this report: its input files and its steps. Verify finds "
                     "the inputs beside the report, checks their checksums, replays the steps "
                     "with the report's seed and compares every result."),
      this));
  // The listing is fixed at construction, and verify only fills outcome_ and details_.
  contents_ = new QPlainTextEdit(listing(stored), this);
  contents_->setObjectName(QStringLiteral("reportContents"));
  contents_->setReadOnly(true);
  contents_->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
  layout->addWidget(contents_);
  outcome_ = new QLabel(this);
  outcome_->setObjectName(QStringLiteral("verifyOutcome"));
  outcome_->setWordWrap(true);
  layout->addWidget(outcome_);
  details_ = new QPlainTextEdit(this);
  details_->setObjectName(QStringLiteral("verifyDetails"));
  details_->setReadOnly(true);
  details_->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
  // The details box stays hidden until a verification produces some output.
  details_->hide();
  layout->addWidget(details_);
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Close, this);
  verify_ = buttons->addButton(QStringLiteral("&Verify"), QDialogButtonBox::ActionRole);
  verify_->setObjectName(QStringLiteral("verifyReport"));
  layout->addWidget(buttons);
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
  // The click discards verify's status, and the outcome label shows it instead.
  connect(verify_, &QPushButton::clicked, this, [this] { verify(); });
  resize(720, 520);
}

int ReportDialog::verify() {
  outcome_->setText(QStringLiteral("Verifying: replaying the report's session..."));
  setCursor(Qt::WaitCursor);
  // out and err collect verifyReport's messages, which are shown together in details_ afterwards.
  std::ostringstream out, err;
  // The replay works in a folder of its own; the window's stays as it was.
  std::error_code ec;
  // The working folder is remembered so it can be put back after the replay; if it cannot be read,
  // ec is set and nothing is restored.
  const fs::path here = fs::current_path(ec);
  // The window verifies reports where they were written: an input named by
  // its absolute path is looked for there too.
  VerifyOptions options;
  options.atAbsolutePaths = true;
  // This value is replaced by verifyReport's return.
  int status = kVerifyCannotReplay;
  {
    // The inner scope destroys the progress and its dialog before the outcome is written, so the
    // progress dialog does not stay over the result.
    ReplayProgress progress(this, QStringLiteral("Verifying the report: replaying line %1 of %2"),
                            QStringLiteral("VerifyProgress"));
    // The watch refers to progress, so verifyReport has to finish inside this scope.
    options.watch = progress.watch();
    status = verifyReport(path_, {}, out, err, inProcessDrawing(), options);
  }
  // The folder is restored only when it was read; a failure to restore is left in ec and not
  // reported.
  if (!ec) fs::current_path(here, ec);
  unsetCursor();
  // kVerifyTooLong and kVerifyReplayFailed share one message. Any status not named here,
  // kVerifyCannotReplay among them, falls to default, which blames the inputs or the report.
  switch (status) {
    case kVerifyStopped:
      outcome_->setText(QStringLiteral("Cancelled: the replay was stopped before its end, so the "
                                       "report was neither verified nor found to differ."));
      break;
    case kVerifyIdentical:
      outcome_->setText(QStringLiteral("Verified: every input file is the one the report names, "
                                       "and every result of the replay is identical to the "
                                       "report's."));
      break;
    case kVerifyDiffers:
      outcome_->setText(
          QStringLiteral("Not verified: the replay gave a result that differs from the report's "
                         "(see below)."));
      break;
    case kVerifyTooLong:
    case kVerifyReplayFailed:
      outcome_->setText(
          QStringLiteral("Not verified: the replay could not run here (see below); this says "
                         "nothing of the report's results."));
      break;
    default:
      outcome_->setText(QStringLiteral(
          "Not verified: an input file is missing or changed, or the report cannot be read; "
          "nothing was replayed (see below)."));
      break;
  }
  // Standard output comes before error output, and the box is shown only when their joined text is
  // not empty.
  details_->setPlainText(QString::fromStdString(out.str() + err.str()));
  details_->setVisible(!details_->toPlainText().isEmpty());
  return status;
}

QString ReportDialog::contents() const { return contents_->toPlainText(); }
QString ReportDialog::outcome() const { return outcome_->text(); }
QString ReportDialog::details() const { return details_->toPlainText(); }

// There are three outcomes: an unreadable file, text that readReportHtml rejects with Error, or
// the dialog shown modally.
void openReport(QtUi& ui, const std::string& path) {
  const std::optional<std::string> html = readTextFile(path);
  if (!html) {
    ui.errordlg("Cannot read the report " + path);
    return;
  }
  StoredReport stored;
  try {
    // Only Error is caught here, and any other exception passes to the caller.
    stored = readReportHtml(*html);
  } catch (const Error& e) {
    ui.errordlg("Cannot open " + fs::path(path).filename().string() +
                " as a Morvane report: " + e.what());
    return;
  }
  // The path is made absolute and normalized: "a/../r.html" read from /data becomes /data/r.html,
  // which later folder changes during verify do not affect.
  ReportDialog dialog(fs::absolute(path).lexically_normal().string(), stored, ui.window());
  // exec blocks until the dialog is closed, and the dialog lives on the stack only for that time.
  dialog.exec();
}

}  // namespace morvane::gui
