// Landmark files of other programs from the File menu: import (one group,
// by ID prefix or by classifier file), with the questions a file may raise
// (what its negative numbers are, how its missing landmarks are estimated),
// and the TPS export; each a recorded step, described in the status bar.
#include <QAction>
#include <QDialogButtonBox>
#include <QFileInfo>
#include <QInputDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QStatusBar>

#include <filesystem>
#include <optional>
#include <string>

#include "app/script_lines.h"
#include "app/session.h"
#include "files/landmark_import.h"
#include "gui/guide_window.h"
#include "gui/main_window.h"
#include "gui/qt_ui.h"
#include "gui/window_steps.h"

namespace morvane::gui {
namespace {

// The ID-prefix question. Its default separator shows unselected, with the
// cursor after it: selected (as a text dialog opens), a lone "_" is hard to
// see.
class PrefixDialog : public QInputDialog {
 public:
  using QInputDialog::QInputDialog;

  // A text dialog selects its text as it opens; this one then puts the
  // cursor after it.
  void setVisible(bool visible) override {
    QInputDialog::setVisible(visible);
    auto* edit = findChild<QLineEdit*>();
    if (visible && edit != nullptr) {
      edit->deselect();
      edit->end(false);
    }
  }
};

// A Help button on a question: it opens the guide's page and leaves the
// question open (a message box otherwise closes on any of its buttons).
void addGuideButtonTo(QMessageBox& ask, const QString& page) {
  QAbstractButton* help = ask.addButton(QMessageBox::Help);
  help->setObjectName(QStringLiteral("help"));
  if (auto* buttons = ask.findChild<QDialogButtonBox*>()) {
    QObject::disconnect(help, SIGNAL(clicked(bool)), buttons, nullptr);
  }
  QObject::connect(help, &QAbstractButton::clicked, &ask, [&ask, page] { showGuide(&ask, page); });
}

// Asks what the negative numbers of a TPS file are: true coordinates, false
// missing landmarks, nothing when the user cancels.
std::optional<bool> askNegativeNumbers(QWidget* parent, const std::string& file) {
  QMessageBox ask(QMessageBox::Question, QStringLiteral("Negative numbers in %1").arg(qstr(file)),
                  QStringLiteral("%1 has negative numbers. In a TPS file a negative number "
                                 "usually marks a landmark that could not be placed; in "
                                 "centred or superimposed data it is a coordinate.\n\n"
                                 "What are they in this file?")
                      .arg(qstr(file)),
                  QMessageBox::Cancel, parent);
  ask.setObjectName(QStringLiteral("negativeNumbers"));
  addGuideButtonTo(ask, QStringLiteral("missing_landmarks.html"));
  QPushButton* coordinates =
      ask.addButton(QStringLiteral("&Coordinates"), QMessageBox::AcceptRole);
  QPushButton* missing =
      ask.addButton(QStringLiteral("&Missing landmarks"), QMessageBox::RejectRole);
  coordinates->setObjectName(QStringLiteral("coordinates"));
  missing->setObjectName(QStringLiteral("missing"));
  ask.setDefaultButton(missing);
  ask.exec();
  if (ask.clickedButton() == coordinates) return true;
  if (ask.clickedButton() == missing) return false;
  return std::nullopt;
}

// Asks how the missing landmarks of a file are to be estimated: "spline" or
// "regression", nothing when the user cancels (and nothing is imported).
std::optional<std::string> askEstimation(QWidget* parent, const std::string& file, int missing) {
  QMessageBox ask(
      QMessageBox::Question, QStringLiteral("Missing landmarks in %1").arg(qstr(file)),
      QStringLiteral("%1 has %2 missing %3. They can be estimated from the group's complete "
                     "specimens: by a thin-plate spline from their mean shape (the safer choice "
                     "when the complete specimens are few), or by regression on their known "
                     "landmarks (often closer when several landmarks of a specimen are missing "
                     "and the complete specimens far outnumber the landmarks; it needs more "
                     "of them than twice the known landmarks).\n\nThe console lists every "
                     "landmark estimated.")
          .arg(qstr(file))
          .arg(missing)
          .arg(missing == 1 ? QStringLiteral("landmark") : QStringLiteral("landmarks")),
      QMessageBox::Cancel, parent);
  ask.setObjectName(QStringLiteral("estimateMissing"));
  addGuideButtonTo(ask, QStringLiteral("missing_landmarks.html"));
  QPushButton* spline =
      ask.addButton(QStringLiteral("Thin-plate &spline"), QMessageBox::AcceptRole);
  QPushButton* regression = ask.addButton(QStringLiteral("&Regression"), QMessageBox::AcceptRole);
  spline->setObjectName(QStringLiteral("spline"));
  regression->setObjectName(QStringLiteral("regression"));
  ask.setDefaultButton(spline);
  ask.exec();
  if (ask.clickedButton() == spline) return std::string("spline");
  if (ask.clickedButton() == regression) return std::string("regression");
  return std::nullopt;
}

}  // namespace

void WindowSteps::connectLandmarkFiles(Session& session) {
  MainWindow* w = window_;
  const std::vector<std::string> formats = {"*.tps", "*.nts", "*.txt", "*.csv", "*.*"};
  auto importWith = [this, &session, w, formats](int grouping) {
    w->runGuarded([&] {
      std::optional<FileChoice> file = ui_.uigetfile(formats, "Import landmarks");
      if (!file) return;
      ImportRequest request;
      request.path = file->path();
      if (grouping == 1) {
        PrefixDialog ask(w);
        ask.setObjectName(QStringLiteral("prefixDialog"));
        ask.setWindowTitle(QStringLiteral("Import landmarks by ID prefix"));
        ask.setLabelText(QStringLiteral("One group per ID prefix, up to the first:"));
        ask.setTextValue(QStringLiteral("_"));
        if (ask.exec() != QDialog::Accepted || ask.textValue().isEmpty()) return;
        request.split = ask.textValue().toStdString();
      } else if (grouping == 2) {
        std::optional<FileChoice> classes =
            ui_.uigetfile({"*.csv", "*.txt", "*.*"}, "Classifier file (ID,group lines)");
        if (!classes) return;
        request.classifier = classes->path();
      }
      if (negativeNumbersAreAChoice(request)) {
        std::optional<bool> coordinates = askNegativeNumbers(w, file->name);
        if (!coordinates) return;
        request.negativeCoordinates = *coordinates;
      }
      if (const int missing = missingLandmarkCount(request); missing > 0) {
        std::optional<std::string> how = askEstimation(w, file->name, missing);
        if (!how) return;
        request.estimate = *how;
      }
      runImport(session, request);
    });
  };
  QObject::connect(w->importAction(), &QAction::triggered, &context_,
                   [importWith] { importWith(0); });
  QObject::connect(w->importByPrefixAction(), &QAction::triggered, &context_,
                   [importWith] { importWith(1); });
  QObject::connect(w->importByClassifierAction(), &QAction::triggered, &context_,
                   [importWith] { importWith(2); });
  auto exportWith = [this, &session, w](bool superimposed) {
    w->runGuarded([&] {
      std::optional<FileChoice> file = ui_.uiputfile(
          {"*.tps", "*.*"},
          superimposed ? "Export superimposed groups as TPS" : "Export groups as TPS");
      if (!file) return;
      std::string path = file->path();
      if (std::filesystem::path(path).extension().empty()) path += ".tps";
      runExportTps(session, {path, superimposed});
    });
  };
  QObject::connect(w->exportTpsAction(), &QAction::triggered, &context_,
                   [exportWith] { exportWith(false); });
  QObject::connect(w->exportSuperimposedTpsAction(), &QAction::triggered, &context_,
                   [exportWith] { exportWith(true); });
  QObject::connect(w->estimationReportAction(), &QAction::triggered, &context_, [this, &session, w] {
    w->runGuarded([&] {
      runStep(session, EstimationReportRequest{});
    });
  });
}

void WindowSteps::runImport(Session& session, const ImportRequest& request) {
  const int countBefore = session.switchyard().state().count;
  const int linesBefore = ui_.consoleLines();
  runStep(session, request);
  ui_.plotsChanged();
  const AnalysisState& s = session.switchyard().state();
  const int added = s.count - countBefore;
  const QString file = QFileInfo(qstr(request.path)).fileName();
  QString message;
  if (added <= 0) {
    message = QStringLiteral("Import of %1: not imported").arg(file);
  } else if (added == 1) {
    message = QStringLiteral("Imported %1 from %2").arg(qstr(s.fname.back()), file);
  } else {
    message = QStringLiteral("Imported %1 groups from %2").arg(added).arg(file);
  }
  if (added > 0 && ui_.consoleLines() != linesBefore) message += QStringLiteral("; see the console");
  window_->statusBar()->showMessage(message, 10000);
  showTitle(session);
  showActiveGroups(session);
  if (added > 0) rememberImport(request);
}

void WindowSteps::runExportTps(Session& session, const ExportTpsRequest& request) {
  const int messagesBefore = ui_.messagesShown();
  const int failuresBefore = ui_.failures();
  runStep(session, request);
  // A refusal is an error dialog; a coordinate that cannot be written ends
  // the step with an error.
  const bool written = ui_.messagesShown() == messagesBefore && ui_.failures() == failuresBefore;
  const QString file = QFileInfo(qstr(request.path)).fileName();
  window_->statusBar()->showMessage(written
                                        ? QStringLiteral("Groups exported to %1").arg(file)
                                        : QStringLiteral("Export to %1: not written").arg(file),
                                    10000);
}

}  // namespace morvane::gui
