// SPDX-License-Identifier: GPL-3.0-or-later
// File > Export report...: the window's session, replayed from its record,
// written as a page that verifies, with what the window showed; refused when
// there is nothing to report or nowhere to write.
#include <QAction>
#include <QComboBox>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>
#include <string>

#include "batch/reports.h"
#include "gui/report_menu.h"
#include "gui/step_recorder.h"
#include "gui_fixture.h"
#include "report/report_html.h"
#include "scratch_dir.h"

namespace morvane::gui::testing {
namespace {

namespace fs = std::filesystem;

// The replicates of the session's bootstrap, in hundreds, as Other... in the
// replicate list takes them: a replay long enough to want its progress. The
// test shows the dialog at once and cancels it as it shows, so how long the
// replay would take does not matter.
constexpr const char* kLongBootBox = "100";

class ReportEntries : public WindowFixture<> {
 protected:
  void exportTo(const std::string& path, const char* entry = "actionExportReport") {
    ui_->queueDialogAnswer(path);
    window()->findChild<QAction*>(QString::fromLatin1(entry))->trigger();
    ASSERT_EQ(ui_->queuedDialogAnswers(), 0u);
  }
  std::string results() { return ui_->getString("ResultsBox").first(); }
};

TEST_F(ReportEntries, WritesWhatTheWindowShowedAndVerifies) {
  ScratchDir scratch{"morvane-window-report"};
  ui_->queueDialogAnswer(apesDir() + "groups.chain");
  fire("MorvaneSwitch('LoadFileList')");
  fire("MorvaneSwitch('ComputeGrand')");
  fire("MorvaneSwitch('BootMeantoGrandMean')");
  const std::string shown = results();
  ASSERT_NE(shown.find("95"), std::string::npos) << shown;

  exportTo(scratch.file("session"));  // no extension: .html is added
  const fs::path page = scratch.path() / "session.html";
  ASSERT_TRUE(fs::exists(page)) << consoleText().toStdString();
  EXPECT_TRUE(consoleText().contains(QStringLiteral("Report written to session.html")));
  const StoredReport stored = readReportHtml(readFile(page));
  ASSERT_EQ(stored.steps.size(), 3u);
  EXPECT_EQ(stored.steps[2].line, "BootMeantoGrandMean");
  EXPECT_NE(stored.steps[2].result.find(shown), std::string::npos) << stored.steps[2].result;
  EXPECT_EQ(stored.seed, steps_->record()->seed());
  ASSERT_EQ(stored.inputs.size(), 7u);
  EXPECT_EQ(fs::path(stored.inputs[0].key).filename(), "groups.chain");

  std::ostringstream out, err;
  EXPECT_EQ(verifyReport(page.string(), apesDir(), out, err, inProcessDrawing()), kVerifyIdentical)
      << out.str() << err.str();
  // The export is no step of the session, and the window's results stay.
  EXPECT_EQ(steps_->record()->text(".", "s.morvane").find("Export"), std::string::npos);
  EXPECT_EQ(results(), shown);

  exportTo(scratch.file("session.pdf"), "actionExportReportPdf");
  EXPECT_EQ(readFile(scratch.path() / "session.pdf").substr(0, 5), "%PDF-");
}

// A report written from the window names its inputs as the saved session
// script does: relative to the report's folder when they lie below it. The
// report and its data copied elsewhere then verify where they are.
TEST_F(ReportEntries, NamesItsInputsRelativeToItsFolderAndVerifiesWhenMoved) {
  ScratchDir scratch{"morvane-window-report"};
  const fs::path study = scratch.path() / "study";
  fs::create_directories(study);
  fs::copy(apesDir(), study / "data", fs::copy_options::recursive);
  ui_->queueDialogAnswer((study / "data" / "groups.chain").string());
  fire("MorvaneSwitch('LoadFileList')");
  fire("MorvaneSwitch('ComputeGrand')");
  fire("MorvaneSwitch('PairDistBet')");

  exportTo((study / "report.html").string());
  const fs::path page = study / "report.html";
  ASSERT_TRUE(fs::exists(page)) << consoleText().toStdString();
  const StoredReport stored = readReportHtml(readFile(page));
  ASSERT_EQ(stored.inputs.size(), 7u);
  EXPECT_EQ(stored.inputs[0].key, "data/groups.chain");
  for (const ReportInput& input : stored.inputs) {
    EXPECT_EQ(input.key.rfind("data/", 0), 0u) << input.key;
  }
  EXPECT_NE(stored.script.find("answer data/groups.chain\n"), std::string::npos) << stored.script;
  EXPECT_EQ(stored.script.find(study.string()), std::string::npos) << stored.script;

  // Moved: nothing is left where the session read its files.
  const fs::path moved = scratch.path() / "elsewhere";
  fs::copy(study, moved, fs::copy_options::recursive);
  fs::remove_all(study);
  std::ostringstream out, err;
  EXPECT_EQ(verifyReport((moved / "report.html").string(), {}, out, err, inProcessDrawing()),
            kVerifyIdentical)
      << out.str() << err.str();
}

// Only an HTML report can be verified: the console's advice after a PDF
// export says so instead of naming a command that would refuse the PDF.
TEST_F(ReportEntries, TheConsoleAdvisesVerifyingOnlyAnHtmlReport) {
  ScratchDir scratch{"morvane-window-report"};
  loadGroup("gorf.txt");
  loadGroup("gorm.txt");
  fire("MorvaneSwitch('ComputeGrand')");

  window()->console()->clear();
  exportTo(scratch.file("clean.pdf"), "actionExportReportPdf");
  ASSERT_TRUE(fs::exists(scratch.path() / "clean.pdf")) << consoleText().toStdString();
  EXPECT_FALSE(consoleText().contains(QStringLiteral("--verify-report clean.pdf")))
      << consoleText().toStdString();
  EXPECT_TRUE(consoleText().contains(
      QStringLiteral("Report written to clean.pdf; export the report as HTML to check it with "
                     "morvane --verify-report")))
      << consoleText().toStdString();
  std::ostringstream out, err;
  EXPECT_EQ(verifyReport(scratch.file("clean.pdf"), {}, out, err, inProcessDrawing()),
            kVerifyCannotReplay);

  window()->console()->clear();
  exportTo(scratch.file("clean.html"));
  // The inputs lie outside the report's folder: the advice names the --data
  // folder that finds them, and the command it gives verifies the report.
  std::string folder = apesDir();
  while (folder.size() > 1 && folder.back() == '/') folder.pop_back();
  EXPECT_TRUE(consoleText().contains(
      QString::fromStdString("Report written to clean.html; morvane --verify-report clean.html "
                             "--data " +
                             folder + " replays it and compares every result")))
      << consoleText().toStdString();
  EXPECT_EQ(verifyReport(scratch.file("clean.html"), folder, out, err, inProcessDrawing()),
            kVerifyIdentical)
      << out.str() << err.str();
}

// A replay that takes a while shows how far it is; cancelled, it writes
// nothing and leaves the session as it was.
TEST_F(ReportEntries, ALongReplayShowsItsProgressAndCanBeCancelled) {
  ScratchDir scratch{"morvane-window-report"};
  ui_->queueDialogAnswer(apesDir() + "groups.chain");
  fire("MorvaneSwitch('LoadFileList')");
  fire("MorvaneSwitch('ComputeGrand')");
  // A count the list does not hold, chosen as Other... takes it.
  QComboBox* list = window()->findChild<QComboBox*>(QStringLiteral("BootBox"));
  ModalAnswer reply([](QWidget* modal) {
    auto* edit = modal->findChild<QLineEdit*>(QStringLiteral("replicatesEdit"));
    edit->selectAll();
    QTest::keyClicks(edit, QString::fromLatin1(kLongBootBox));
    QTest::keyClick(edit, Qt::Key_Return);
  });
  list->setFocus();
  QTest::keyClick(list, Qt::Key_End);
  ASSERT_TRUE(reply.answered());
  fire("MorvaneSwitch('BootMeantoGrandMean')");
  const std::string shown = results();
  const std::string record = steps_->record()->text(".", "s.morvane");
  window()->console()->clear();
  {
    ProgressCanceller cancel(window(), QStringLiteral("ReportProgress"));
    exportTo(scratch.file("long.html"));
    EXPECT_TRUE(cancel.shown());
    EXPECT_TRUE(cancel.modal());
  }
  EXPECT_FALSE(fs::exists(scratch.path() / "long.html"));
  EXPECT_TRUE(
      consoleText().contains(QStringLiteral("Cancelled: the report long.html was not written")))
      << consoleText().toStdString();
  EXPECT_EQ(results(), shown);
  EXPECT_EQ(steps_->record()->text(".", "s.morvane"), record);
  EXPECT_EQ(ui_->pointer(), Pointer::Arrow);
}

// A record holding a line the runner cannot read (one of an older version)
// offers the report of the session up to that line: accepted, it is written
// and verifies; cancelled, nothing is written.
TEST_F(ReportEntries, ALineThatCannotBeReplayedOffersTheReportBeforeIt) {
  ScratchDir scratch{"morvane-window-report"};
  StepRecorder recorder(*ui_, *session_, 7);
  QMenu menu;
  ReportMenu entries(*ui_, recorder, &menu, nullptr);
  recorder.line({"answer {}", {apesDir() + "groups.chain"}});
  recorder.line({"LoadFileList", {}});
  recorder.line({"ComputeGrand", {}});
  recorder.line({"morphospace pcs=0,0 hulls=off ellipses=off flip-x=off flip-y=off", {}});
  recorder.line({"PairDistBet", {}});
  QAction* entry = menu.findChild<QAction*>(QStringLiteral("actionExportReport"));
  ASSERT_NE(entry, nullptr);
  // The record's header is lines 1 and 2: the unreadable line is line 6.
  const auto answer = [&](const char* button, const std::string& path) {
    QString asked;
    ModalAnswer reply([&](QWidget* modal) {
      auto* box = qobject_cast<QMessageBox*>(modal);
      ASSERT_NE(box, nullptr);
      asked = box->text();
      if (QPushButton* b = box->findChild<QPushButton*>(QString::fromLatin1(button))) {
        b->click();
      } else {
        box->button(QMessageBox::Cancel)->click();
      }
    });
    ui_->queueDialogAnswer(path);
    entry->trigger();
    EXPECT_TRUE(reply.answered());
    return asked;
  };

  const QString cancelled = answer("cancel", scratch.file("cancelled.html"));
  EXPECT_TRUE(cancelled.contains(QStringLiteral("Line 6 of the session's record cannot be "
                                                "replayed")))
      << cancelled.toStdString();
  EXPECT_TRUE(cancelled.contains(QStringLiteral("pcs=0,0"))) << cancelled.toStdString();
  EXPECT_FALSE(fs::exists(scratch.path() / "cancelled.html"));
  EXPECT_TRUE(consoleText().contains(
      QStringLiteral("Cancelled: the report cancelled.html was not written")))
      << consoleText().toStdString();

  answer("writeUpToLine", scratch.file("before.html"));
  const fs::path page = scratch.path() / "before.html";
  ASSERT_TRUE(fs::exists(page)) << consoleText().toStdString();
  const StoredReport stored = readReportHtml(readFile(page));
  ASSERT_EQ(stored.steps.size(), 2u);
  EXPECT_EQ(stored.steps[0].line, "LoadFileList");
  EXPECT_EQ(stored.steps[1].line, "ComputeGrand");
  EXPECT_EQ(stored.script.find("PairDistBet"), std::string::npos) << stored.script;
  std::ostringstream out, err;
  EXPECT_EQ(verifyReport(page.string(), apesDir(), out, err, inProcessDrawing()), kVerifyIdentical)
      << out.str() << err.str();
}

TEST_F(ReportEntries, RefusesWithNothingToReportOrNowhereToWrite) {
  ScratchDir scratch{"morvane-window-report"};
  exportTo(scratch.file("empty.html"));
  EXPECT_FALSE(fs::exists(scratch.path() / "empty.html"));
  loadGroup("gorf.txt");
  exportTo(scratch.file("no/such/folder/r.html"));
  EXPECT_FALSE(fs::exists(scratch.path() / "no"));
  const QList<QMessageBox*> boxes = messageBoxes();
  ASSERT_GE(boxes.size(), 2);
  EXPECT_TRUE(boxes[0]->text().contains(QStringLiteral("nothing to report")))
      << boxes[0]->text().toStdString();
  EXPECT_TRUE(boxes[1]->text().contains(QStringLiteral("does not exist")))
      << boxes[1]->text().toStdString();
}

// The report never takes the place of a file the session read, by its own
// name or another (a hard link): the replay names the inputs, and the file
// is refused before anything is written.
TEST_F(ReportEntries, RefusesToWriteOverTheData) {
  ScratchDir scratch{"morvane-window-report"};
  const fs::path data = scratch.path() / "gorf.txt";
  fs::copy_file(apesDir() + "gorf.txt", data);
  fs::create_hard_link(data, scratch.path() / "gorf_too.html");
  ui_->queueDialogAnswer(data.string());
  fire("MorvaneSwitch('LoadData')");
  const std::string before = readFile(data);
  ASSERT_FALSE(before.empty());
  for (const fs::path& path : {data, scratch.path() / "gorf_too.html"}) {
    SCOPED_TRACE(path.string());
    exportTo(path.string());
    EXPECT_EQ(readFile(path), before);
    const QList<QMessageBox*> boxes = messageBoxes();
    ASSERT_FALSE(boxes.isEmpty());
    const std::string said = boxes.back()->text().toStdString();
    EXPECT_NE(said.find("Cannot write the report " + path.string() + ": it is " + data.string() +
                        ", which the session read"),
              std::string::npos)
        << said;
  }
}

}  // namespace
}  // namespace morvane::gui::testing
