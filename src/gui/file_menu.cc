// SPDX-License-Identifier: GPL-3.0-or-later
#include "gui/file_menu.h"

#include <QAction>
#include <QDialogButtonBox>
#include <QFileInfo>
#include <QInputDialog>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QSettings>
#include <QStringList>
#include <QUrl>

#include <cctype>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "app/session.h"
#include "files/landmark_import.h"
#include "gui/guide_window.h"
#include "gui/main_window.h"
#include "gui/qt_ui.h"
#include "gui/report_dialog.h"
#include "gui/script_replay.h"
#include "gui/step_recorder.h"
#include "gui/window_status.h"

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
    // The base call comes first: it shows the dialog and selects the text, and only after that can
    // the selection be undone.
    QInputDialog::setVisible(visible);
    auto* edit = findChild<QLineEdit*>();
    // Hiding the dialog also passes through here; the line edit is changed only when the dialog is
    // being shown.
    if (visible && edit != nullptr) {
      edit->deselect();
      // end(false) moves the cursor to the end without marking any text.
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
    // The old-style disconnect with a null slot cuts every connection from help's clicked to the
    // button box. That removes the path by which the box would report the click and end the
    // dialog, leaving only the connection below.
    QObject::disconnect(help, SIGNAL(clicked(bool)), buttons, nullptr);
  }
  // The lambda holds ask by reference; that is sound because ask is its context object, so the
  // connection goes when ask is destroyed.
  QObject::connect(help, &QAbstractButton::clicked, &ask, [&ask, page] { showGuide(&ask, page); });
}

// The landmarks a file's negative numbers would make missing, for the
// question: how many, and the first few specimens with their landmarks.
QString missingPreview(const std::vector<MissingInSpecimen>& missing) {
  // Only the first four specimens are spelled out; the others are just counted at the end.
  constexpr std::size_t kShown = 4;
  int landmarks = 0;
  // The total covers every specimen, not only the four shown.
  for (const MissingInSpecimen& s : missing) landmarks += static_cast<int>(s.landmarks.size());
  QStringList shown;
  for (std::size_t i = 0; i < missing.size() && i < kShown; ++i) {
    QStringList numbers;
    for (const int l : missing[i].landmarks) numbers << QString::number(l);
    // One specimen's part reads, for example, "S12: landmarks 3, 7", with "landmark" singular when
    // only one is missing.
    shown << QStringLiteral("%1: %2 %3")
                 .arg(qstr(missing[i].specimen),
                      missing[i].landmarks.size() == 1 ? QStringLiteral("landmark")
                                                       : QStringLiteral("landmarks"),
                      numbers.join(QStringLiteral(", ")));
  }
  // Worked case: 5 landmarks in 6 specimens give "Read as missing landmarks, they make 5 landmarks
  // of 6 specimens missing: " followed by four specimen parts joined by "; ", then "; and 2 more
  // specimens" and the final full stop.
  QString text =
      QStringLiteral("Read as missing landmarks, they make %1 %2 of %3 %4 missing: %5")
          .arg(landmarks)
          .arg(landmarks == 1 ? QStringLiteral("landmark") : QStringLiteral("landmarks"))
          .arg(missing.size())
          .arg(missing.size() == 1 ? QStringLiteral("specimen") : QStringLiteral("specimens"))
          .arg(shown.join(QStringLiteral("; ")));
  if (missing.size() > kShown) {
    const std::size_t more = missing.size() - kShown;
    text += QStringLiteral("; and %1 more %2")
                .arg(more)
                .arg(more == 1 ? QStringLiteral("specimen") : QStringLiteral("specimens"));
  }
  return text + QLatin1Char('.');
}

// Asks what the negative numbers of a TPS file are: true coordinates, false
// missing landmarks, nothing when the user cancels. asMissing: what they
// would make missing.
std::optional<bool> askNegativeNumbers(QWidget* parent, const std::string& file,
                                       const std::vector<MissingInSpecimen>& asMissing) {
  // Cancel is the only standard button; the two answers are added below as custom buttons.
  QMessageBox ask(QMessageBox::Question, QStringLiteral("Negative numbers in %1").arg(qstr(file)),
                  QStringLiteral("%1 has negative numbers. In a TPS file a negative number "
                                 "usually marks a landmark that could not be placed; in "
                                 "centred or superimposed data it is a coordinate.\n\n%2\n\n"
                                 "What are they in this file?")
                      .arg(qstr(file), missingPreview(asMissing)),
                  QMessageBox::Cancel, parent);
  ask.setObjectName(QStringLiteral("negativeNumbers"));
  addGuideButtonTo(ask, QStringLiteral("missing_landmarks.html"));
  QPushButton* coordinates = ask.addButton(QStringLiteral("&Coordinates"), QMessageBox::AcceptRole);
  QPushButton* missing =
      ask.addButton(QStringLiteral("&Missing landmarks"), QMessageBox::RejectRole);
  coordinates->setObjectName(QStringLiteral("coordinates"));
  missing->setObjectName(QStringLiteral("missing"));
  // Missing landmarks is the default button, so Enter reads the negatives as missing.
  ask.setDefaultButton(missing);
  ask.exec();
  // Only the two answer buttons give a value. Help keeps the box open, so anything else that ends
  // it, Cancel included, means no choice and the import stops.
  if (ask.clickedButton() == coordinates) return true;
  if (ask.clickedButton() == missing) return false;
  return std::nullopt;
}

// Asks how the missing landmarks of a file are to be estimated: "spline" or
// "regression", nothing when the user cancels (and nothing is imported).
std::optional<std::string> askEstimation(QWidget* parent, const std::string& file, int missing) {
  // The text states the regression's condition: it needs more complete specimens than twice the
  // known landmarks.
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
  // Both methods carry AcceptRole; the clicked button, not the role, decides the answer, and the
  // spline is what Enter picks.
  ask.setDefaultButton(spline);
  ask.exec();
  // The returned word is stored as-is in the request's estimate field.
  if (ask.clickedButton() == spline) return std::string("spline");
  if (ask.clickedButton() == regression) return std::string("regression");
  return std::nullopt;
}

// An imported file is remembered with how it was imported: "import|" and the
// request's fields, each percent-encoded (a path may hold '|').
const QString kImportEntry = QStringLiteral("import");

// The fields follow "import" in a fixed order: path, format, split, classifier, the
// negative-coordinates flag ("1" or empty), estimate and missingCode, so there are eight in all.
// importOfEntry reads them back by position, so the two orders must match.
QString importEntry(const ImportRequest& r) {
  QStringList fields = {kImportEntry};
  for (const std::string& field :
       {r.path, r.format, r.split, r.classifier, std::string(r.negativeCoordinates ? "1" : ""),
        r.estimate, r.missingCode}) {
    // Percent-encoding turns any '|' inside a field into an escape, so splitting on '|' later
    // recovers exactly these fields. The encoded bytes are ASCII, so fromLatin1 loses nothing.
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
  // The flag is true only for the exact text "1"; an empty field, as importEntry writes for false,
  // gives false.
  return ImportRequest{field(1), field(2), field(3), field(4), field(5) == "1", field(6), field(7)};
}

// Keeps the list most-recent-first, with no duplicate of the same exact entry text, and at most
// eight entries. Choosing the third entry again moves it to the front without growing the list.
void remember(const QString& entry) {
  QSettings settings;
  QStringList recent = settings.value(QStringLiteral("recentFiles")).toStringList();
  recent.removeAll(entry);
  recent.prepend(entry);
  while (recent.size() > 8) recent.removeLast();
  settings.setValue(QStringLiteral("recentFiles"), recent);
}

}  // namespace

FileMenu::FileMenu(QtUi& ui, Session& session, StepRecorder& recorder, WindowStatus& status,
                   QMenu* file, QMenu* tools)
    : ui_(ui), session_(session), recorder_(recorder), status_(status), window_(ui.window()) {
  // The actions are created before fillRecentMenu, which needs recent_ to exist.
  createActions(file, tools);
  fillRecentMenu();
}

// The entries, after those that load and save the program's own files, and
// Open recent first.
void FileMenu::createActions(QMenu* file, QMenu* tools) {
  // before is the File menu's last entry at this point, and the new entries go ahead of it.
  // QList::value gives null when the menu is empty, and insertAction then appends.
  QAction* before = file->actions().value(file->actions().size() - 1);
  auto add = [&](const QString& text, const QString& name, const QString& tip,
                 const QString& page) {
    auto* action = new QAction(text, file);
    action->setObjectName(name);
    action->setToolTip(tip);
    action->setStatusTip(tip);
    file->insertAction(before, action);
    linkToGuide(action, page);
    return action;
  };
  const QString files = QStringLiteral("files.html");
  // Every File entry has an accelerator of its own. Their names hold fewer
  // letters than the menu has entries, so a few take a mark of their name
  // instead: the comma of the marked export, the dots of Open session script,
  // the hyphen of Save size-corrected lengths (Morvane.ui).
  file->insertSeparator(before);
  recent_ = new QMenu(QStringLiteral("&Open recent"), file);
  recent_->setObjectName(QStringLiteral("menuRecent"));
  // Open recent goes before the first existing entry, making it the menu's top item.
  file->insertMenu(file->actions().value(0), recent_);
  // After that insertion index 0 is the submenu itself, so index 1 is the entry that was first,
  // and the separator falls between them.
  file->insertSeparator(file->actions().value(1));
  watchMenuForGuide(recent_, window_);
  QAction* import = add(QStringLiteral("&Import landmarks..."),
                        QStringLiteral("actionImportLandmarks"),
                        QStringLiteral("A TPS, NTS or MorphoJ text file as one group"), files);
  QAction* importByPrefix = add(
      QStringLiteral("Import landmarks by I&D prefix..."), QStringLiteral("actionImportByPrefix"),
      QStringLiteral("One group per ID prefix, up to a separator you give"), files);
  QAction* importByClassifier =
      add(QStringLiteral("Import landmarks with a classifier &file..."),
          QStringLiteral("actionImportByClassifier"),
          QStringLiteral("One group per group of a second file of ID,group lines"), files);
  QAction* exportGroups =
      add(QStringLiteral("E&xport groups as TPS..."), QStringLiteral("actionExportTps"),
          QStringLiteral("Every loaded group in one TPS file, as loaded"), files);
  QAction* exportMarked = add(
      QStringLiteral("Export groups as TPS&, estimates marked missing..."),
      QStringLiteral("actionExportTpsMarked"),
      QStringLiteral("Every loaded group in one TPS file, as loaded, the landmarks estimated when "
                     "they were loaded written as missing again"),
      files);
  QAction* exportSuperimposed =
      add(QStringLiteral("Export superimposed groups as TPS (&without sizes)..."),
          QStringLiteral("actionExportSuperimposedTps"),
          QStringLiteral("Every loaded group in one TPS file, fitted onto the grand mean (centred, "
                         "of unit size)"),
          files);
  QAction* estimationReport =
      add(QStringLiteral("Report estimated landmar&ks"), QStringLiteral("actionEstimationReport"),
          QStringLiteral("Every landmark estimated when the groups were loaded, by group, "
                         "specimen and number, with the method, in the results box"),
          QStringLiteral("missing_landmarks.html"));
  QAction* openScript =
      add(QStringLiteral("Open session script&..."), QStringLiteral("actionOpenSessionScript"),
          QStringLiteral("Run a session script's steps in this window, which goes on from where "
                         "the script ends"),
          QStringLiteral("session_reports.html"));
  QAction* saveSession =
      add(QStringLiteral("Save sessio&n script..."), QStringLiteral("actionSaveSessionScript"),
          QStringLiteral("Every step of this session as a script that morvane --batch replays"),
          QStringLiteral("session_reports.html"));
  QAction* openReportEntry =
      add(QStringLiteral("Open repor&t..."), QStringLiteral("actionOpenReport"),
          QStringLiteral("A session report's inputs and steps, and a check that replaying it "
                         "gives every result again"),
          QStringLiteral("session_reports.html"));
  // end_ keeps the separator that closes this block of entries.
  end_ = file->insertSeparator(before);

  auto* seed = new QAction(QStringLiteral("Set random &seed..."), tools);
  seed->setObjectName(QStringLiteral("actionSetSeed"));
  seed->setToolTip(QStringLiteral("Fix the seed of the random numbers"));
  // The seed entry becomes the first item of the Tools menu.
  tools->insertAction(tools->actions().value(0), seed);
  linkToGuide(seed, QStringLiteral("bootstraps.html"));

  // Each connection uses context_ as its context object, so every one of them is dropped when
  // context_ is destroyed.
  QObject::connect(import, &QAction::triggered, &context_, [this] { importWith(0); });
  QObject::connect(importByPrefix, &QAction::triggered, &context_, [this] { importWith(1); });
  QObject::connect(importByClassifier, &QAction::triggered, &context_, [this] { importWith(2); });
  QObject::connect(exportGroups, &QAction::triggered, &context_, [this] { exportTps(false); });
  QObject::connect(exportMarked, &QAction::triggered, &context_,
                   [this] { exportTps(false, true); });
  QObject::connect(exportSuperimposed, &QAction::triggered, &context_, [this] { exportTps(true); });
  QObject::connect(estimationReport, &QAction::triggered, &context_, [this] {
    // The report goes through the recorder like the other steps, inside runGuarded.
    window_->runGuarded([&] { recorder_.run(EstimationReportRequest{}); });
  });
  QObject::connect(openScript, &QAction::triggered, &context_, [this] { openSessionScript(); });
  QObject::connect(saveSession, &QAction::triggered, &context_, [this] { saveSessionScript(); });
  QObject::connect(openReportEntry, &QAction::triggered, &context_, [this] {
    window_->runGuarded([this] {
      // A cancelled dialog gives nothing, and no report is opened.
      if (const std::optional<FileChoice> file =
              ui_.uigetfile({"*.html", "*.htm", "*.*"}, "Open report")) {
        openReport(ui_, file->path());
      }
    });
  });
  QObject::connect(seed, &QAction::triggered, &context_, [this] { setSeed(); });
}

// grouping: 0 one group, 1 by ID prefix, 2 by classifier file.
void FileMenu::importWith(int grouping) {
  static const std::vector<std::string> kFormats = {"*.tps", "*.nts", "*.txt", "*.csv", "*.*"};
  MainWindow* w = window_;
  // Each early return inside this lambda is a cancelled question: runImport is never reached, so
  // the recorder does not run and the recent list is untouched.
  w->runGuarded([&] {
    std::optional<FileChoice> file = ui_.uigetfile(kFormats, "Import landmarks");
    if (!file) return;
    ImportRequest request;
    request.path = file->path();
    if (grouping == 1) {
      PrefixDialog ask(w);
      ask.setObjectName(QStringLiteral("prefixDialog"));
      ask.setWindowTitle(QStringLiteral("Import landmarks by ID prefix"));
      ask.setLabelText(QStringLiteral("One group per ID prefix, up to the first:"));
      ask.setTextValue(QStringLiteral("_"));
      // Cancelling, or clearing the separator, abandons the whole import.
      if (ask.exec() != QDialog::Accepted || ask.textValue().isEmpty()) return;
      request.split = ask.textValue().toStdString();
    } else if (grouping == 2) {
      std::optional<FileChoice> classes =
          ui_.uigetfile({"*.csv", "*.txt", "*.*"}, "Classifier file (ID,group lines)");
      if (!classes) return;
      request.classifier = classes->path();
    }
    // The questions come in a fixed order. The negative-numbers answer is stored in the request
    // before missingLandmarkCount is called, so the count asked about reflects that answer.
    if (negativeNumbersAreAChoice(request)) {
      std::optional<bool> coordinates =
          askNegativeNumbers(w, file->name, missingLandmarks(request));
      if (!coordinates) return;
      request.negativeCoordinates = *coordinates;
    }
    // The method is asked only when at least one landmark is missing; otherwise request.estimate
    // stays empty.
    if (const int missing = missingLandmarkCount(request); missing > 0) {
      std::optional<std::string> how = askEstimation(w, file->name, missing);
      if (!how) return;
      request.estimate = *how;
    }
    runImport(request);
  });
}

void FileMenu::exportTps(bool superimposed, bool markMissing) {
  window_->runGuarded([&] {
    std::optional<FileChoice> file =
        ui_.uiputfile({"*.tps", "*.*"}, superimposed  ? "Export superimposed groups as TPS"
                                        : markMissing ? "Export groups as TPS, estimates missing"
                                                      : "Export groups as TPS");
    if (!file) return;
    std::string path = file->path();
    // A name with no extension gets ".tps", so "groups" becomes "groups.tps". A name with any
    // extension, even ".txt", keeps it.
    if (std::filesystem::path(path).extension().empty()) path += ".tps";
    runExportTps({path, superimposed, markMissing});
  });
}

void FileMenu::saveSessionScript() {
  window_->runGuarded([&] {
    std::optional<FileChoice> file = ui_.uiputfile({"*.morvane", "*.*"}, "Save session script");
    if (!file) return;
    std::string path = file->path();
    // The same rule as the TPS export, here with ".morvane".
    if (std::filesystem::path(path).extension().empty()) path += ".morvane";
    // A failed save shows an error dialog here instead of escaping to runGuarded; the console line
    // is printed only after a successful save.
    try {
      recorder_.save(path);
      ui_.console("Session script saved to " + std::filesystem::path(path).filename().string());
    } catch (const std::exception& e) {
      ui_.errordlg(e.what());
    }
  });
}

void FileMenu::openSessionScript() {
  window_->runGuarded([this] {
    // The file chosen is no step of the session: the script's steps are.
    const std::optional<FileChoice> file =
        ui_.uigetfile({"*.morvane", "*.*"}, "Open session script");
    if (file) replayScript(ui_, session_, recorder_, status_, file->path());
  });
}

void FileMenu::openFile(const std::string& path) {
  window_->runGuarded([&] {
    // The extension is compared in lower case, so "Report.HTML" opens as a report. Any other file,
    // with any extension or none, is replayed as a session script.
    std::string extension = std::filesystem::path(path).extension().string();
    // The cast to unsigned char keeps std::tolower defined for bytes above 127.
    for (char& c : extension) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    if (extension == ".html" || extension == ".htm") {
      openReport(ui_, path);
    } else {
      replayScript(ui_, session_, recorder_, status_, path);
    }
  });
}

void FileMenu::setSeed() {
  MainWindow* w = window_;
  w->runGuarded([&] {
    bool ok = false;
    const QString text =
        QInputDialog::getText(w, QStringLiteral("Set random seed"),
                              QStringLiteral("Seed of the random numbers (a whole number from 0):"),
                              QLineEdit::Normal, QString::number(recorder_.record().seed()), &ok);
    if (!ok) return;
    // Surrounding spaces are dropped. Empty text, or text that is not a whole number within the
    // 64-bit unsigned range, clears ok and leads to the error dialog below.
    const std::uint64_t seed = text.trimmed().toULongLong(&ok);
    if (!ok) {
      ui_.errordlg("A seed is a whole number from 0 to 18446744073709551615, not \"" +
                   text.toStdString() + "\"");
      return;
    }
    // The session's generator is seeded, then the recorder notes the seed, then the status shows
    // it; a rejected entry changes none of them.
    session_.random().seed(seed);
    recorder_.seedSet(seed);
    status_.showSeed(seed);
  });
}

void FileMenu::runImport(const ImportRequest& request) {
  // The group count and the tally are taken before the step, so the number of groups added and any
  // new console output are found by difference.
  const int countBefore = session_.switchyard().state().count;
  const WindowStatus::Tally before = status_.tally();
  recorder_.run(request);
  ui_.plotsChanged();
  const AnalysisState& s = session_.switchyard().state();
  const int added = s.count - countBefore;
  const QString file = QFileInfo(qstr(request.path)).fileName();
  QString message;
  // Zero or fewer groups added counts as not imported, whatever the step printed.
  if (added <= 0) {
    message = QStringLiteral("Import of %1: not imported").arg(file);
  } else if (added == 1) {
    // With one group added, its name is the last entry of fname, giving for example "Imported
    // wings from wings.tps".
    message = QStringLiteral("Imported %1 from %2").arg(qstr(s.fname.back()), file);
  } else {
    message = QStringLiteral("Imported %1 groups from %2").arg(added).arg(file);
  }
  // The console hint is added only when groups were added and the console gained lines during the
  // step.
  if (added > 0 && ui_.consoleLines() != before.consoleLines) {
    message += QStringLiteral("; see the console");
  }
  status_.say(message);
  status_.showTitle();
  status_.showActiveGroups();
  // Only an import that added groups enters the recent list.
  if (added > 0) rememberImport(request);
}

void FileMenu::runExportTps(const ExportTpsRequest& request) {
  const WindowStatus::Tally before = status_.tally();
  recorder_.run(request);
  // A refusal is an error dialog; a coordinate that cannot be written ends
  // the step with an error.
  const bool written = ui_.messagesShown() == before.messages && ui_.failures() == before.failures;
  const QString file = QFileInfo(qstr(request.path)).fileName();
  status_.say(written ? QStringLiteral("Groups exported to %1").arg(file)
                      : QStringLiteral("Export to %1: not written").arg(file));
}

void FileMenu::rememberLoaded(const std::string& action, const std::string& path) {
  // This entry form is not encoded. fillRecentMenu splits it at the first '|', so the path may
  // hold '|' but the action text must not.
  remember(qstr(action) + QLatin1Char('|') + qstr(path));
  fillRecentMenu();
}

void FileMenu::rememberImport(const ImportRequest& request) {
  remember(importEntry(request));
  fillRecentMenu();
}

void FileMenu::fillRecentMenu() {
  QMenu* menu = recent_;
  // The entry being chosen may be among these, its slot still running (an
  // import from the list refills it): each goes once control is back in the
  // event loop, not here.
  for (QAction* old : menu->actions()) {
    menu->removeAction(old);
    old->deleteLater();
  }
  // n counts only the entries shown, so the accelerators &1, &2 and so on stay in sequence even
  // when unreadable entries are skipped.
  const QStringList recent = QSettings().value(QStringLiteral("recentFiles")).toStringList();
  int n = 0;
  for (const QString& entry : recent) {
    // Import entries are tried first; anything that is not a six- or eight-field "import" entry
    // falls through to the action|path form.
    if (std::optional<ImportRequest> request = importOfEntry(entry)) {
      const QString path = qstr(request->path);
      QString how = QStringLiteral("imported");
      if (!request->split.empty()) how += QStringLiteral(" by ID prefix");
      if (!request->classifier.empty()) how += QStringLiteral(" with a classifier file");
      QAction* item = menu->addAction(
          QStringLiteral("&%1 %2 (%3)").arg(++n).arg(QFileInfo(path).fileName(), how));
      item->setToolTip(path);
      item->setStatusTip(path);
      // The request is copied into the lambda, so later changes to the settings do not alter what
      // this item imports.
      QObject::connect(item, &QAction::triggered, &context_, [this, request = *request] {
        // The stored answers are reused and no question is asked again. runImport then calls
        // rememberImport, which refills this menu while this slot is still running; that is why
        // the old items are only scheduled for deletion above.
        window_->runGuarded([&] { runImport(request); });
      });
      continue;
    }
    const qsizetype bar = entry.indexOf(QLatin1Char('|'));
    // An entry with no '|' is skipped and takes no number.
    if (bar < 0) continue;
    const QString action = entry.left(bar);
    const QString path = entry.mid(bar + 1);
    QAction* item =
        menu->addAction(QStringLiteral("&%1 %2").arg(++n).arg(QFileInfo(path).fileName()));
    item->setToolTip(path);
    item->setStatusTip(path);
    QObject::connect(item, &QAction::triggered, &context_, [this, action, path] {
      // As if the file had been chosen in the dialog: the answer is recorded.
      ui_.queueDialogAnswer(path.toStdString());
      // The text before the bar becomes the callback's argument.
      window_->runCallback(QStringLiteral("MorvaneSwitch('%1')").arg(action), QString());
      // The queued answer is cleared after the callback whether or not it was used, so it cannot
      // answer some later dialog.
      ui_.clearDialogAnswers();
    });
  }
  // With no usable entries the Open recent submenu is disabled.
  menu->setEnabled(n > 0);
}

}  // namespace morvane::gui
