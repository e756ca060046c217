// SPDX-License-Identifier: GPL-3.0-or-later
// File > Open report...: a session report's inputs (with their sizes and
// SHA-256) and steps, as the page stores them for its replay, in a dialog
// that offers to verify it: find the inputs beside the report, check them,
// replay the script with its seed in a folder of its own and compare every
// step's result (what morvane --verify-report does), its outcome said in the
// dialog. The replay shows its progress (a dialog named "VerifyProgress") with
// a Cancel that stops it.
#pragma once

#include <QDialog>

#include <string>

#include "report/report_html.h"

class QLabel;
class QPlainTextEdit;
class QPushButton;

namespace morvane::gui {

class QtUi;

class ReportDialog : public QDialog {
 public:
  // The report at path, already read (readReportHtml) into stored.
  ReportDialog(const std::string& path, const StoredReport& stored, QWidget* parent);

  // Verifies the report, says the outcome in the dialog and returns
  // verifyReport's status (VerifyStatus; kVerifyStopped after a Cancel).
  int verify();

  // What the dialog shows: the report's inputs and steps; the verification's
  // outcome (empty before Verify) and what it found.
  QString contents() const;
  QString outcome() const;
  QString details() const;

 private:
  std::string path_;
  QPlainTextEdit* contents_;
  QLabel* outcome_;
  QPlainTextEdit* details_;
  QPushButton* verify_;
};

// Reads the report at path and shows it in a ReportDialog over ui's window
// until it is closed. A file that is no report says why in an error dialog.
void openReport(QtUi& ui, const std::string& path);

}  // namespace morvane::gui
