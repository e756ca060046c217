// SPDX-License-Identifier: GPL-3.0-or-later
// File > Open report...: a report's inputs and steps, and its verification
// said in the window's words: identical, differing or not replayable; a file
// that is no report is refused with why.
#include <QAction>
#include <QMessageBox>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "batch/reports.h"
#include "gui/report_dialog.h"
#include "gui_fixture.h"
#include "report/report_html.h"
#include "scratch_dir.h"

namespace morvane::gui::testing {
namespace {

namespace fs = std::filesystem;

class OpenReport : public WindowFixture<> {
 protected:
  // A report of a short session, exported by the window as scratch/name.
  fs::path exportReport(const ScratchDir& scratch, const char* name) {
    ui_->queueDialogAnswer(apesDir() + "groups.chain");
    fire("MorvaneSwitch('LoadFileList')");
    fire("MorvaneSwitch('ComputeGrand')");
    const fs::path page = scratch.path() / name;
    ui_->queueDialogAnswer(page.string());
    menuEntry("actionExportReport")->trigger();
    return page;
  }

  // What the Open report dialog showed for page, and what Verify said.
  struct Shown {
    bool opened = false;
    QString contents, outcome, details;
    int status = -1;
    bool progressShown = false, progressModal = false;  // the progress dialog, when cancelled
  };
  // cancel: Cancel pressed in the verification's progress dialog as it shows,
  // at the replay's first line; then Verify is pressed again, to its end.
  Shown openAndVerify(const fs::path& page, bool cancel = false, Shown* again = nullptr) {
    Shown shown;
    ModalAnswer verify([&shown, cancel, again](QWidget* modal) {
      auto* dialog = dynamic_cast<ReportDialog*>(modal);
      if (dialog == nullptr) return;
      auto take = [dialog](Shown& into) {
        into.opened = true;
        into.contents = dialog->contents();
        into.status = dialog->verify();
        into.outcome = dialog->outcome();
        into.details = dialog->details();
      };
      if (cancel) {
        ProgressCanceller canceller(dialog, QStringLiteral("VerifyProgress"));
        take(shown);
        shown.progressShown = canceller.shown();
        shown.progressModal = canceller.modal();
      } else {
        take(shown);
      }
      if (again != nullptr) take(*again);
      dialog->reject();
    });
    ui_->queueDialogAnswer(page.string());
    menuEntry("actionOpenReport")->trigger();
    return shown;
  }
};

TEST_F(OpenReport, ShowsItsInputsAndStepsAndVerifiesIt) {
  ScratchDir scratch{"morvane-open-report"};
  const fs::path page = exportReport(scratch, "r.html");
  ASSERT_TRUE(fs::exists(page)) << consoleText().toStdString();
  const Shown shown = openAndVerify(page);
  ASSERT_TRUE(shown.opened);
  EXPECT_TRUE(shown.contents.contains(QStringLiteral("groups.chain")))
      << shown.contents.toStdString();
  EXPECT_TRUE(shown.contents.contains(QStringLiteral("2. ComputeGrand")))
      << shown.contents.toStdString();
  EXPECT_TRUE(shown.contents.contains(QStringLiteral("Seed: 7"))) << shown.contents.toStdString();
  EXPECT_EQ(shown.status, kVerifyIdentical) << shown.details.toStdString();
  EXPECT_TRUE(shown.outcome.startsWith(QStringLiteral("Verified:"))) << shown.outcome.toStdString();
  // Opening a report is no step of the session.
  EXPECT_EQ(steps_->record()->text(".", "s.morvane").find("Report"), std::string::npos);
}

// Verify shows the replay's progress with a Cancel; cancelled, it says so,
// neither verified nor differing, and Verify pressed again verifies.
TEST_F(OpenReport, VerifyShowsItsProgressAndCanBeCancelled) {
  ScratchDir scratch{"morvane-open-report"};
  const fs::path page = exportReport(scratch, "r.html");
  ASSERT_TRUE(fs::exists(page)) << consoleText().toStdString();
  Shown again;
  const Shown shown = openAndVerify(page, true, &again);
  ASSERT_TRUE(shown.opened);
  EXPECT_TRUE(shown.progressShown);
  EXPECT_TRUE(shown.progressModal);
  EXPECT_EQ(shown.status, kVerifyStopped) << shown.details.toStdString();
  EXPECT_EQ(shown.outcome.toStdString(),
            "Cancelled: the replay was stopped before its end, so the report was neither "
            "verified nor found to differ.");
  EXPECT_TRUE(shown.details.isEmpty()) << shown.details.toStdString();
  EXPECT_EQ(again.status, kVerifyIdentical) << again.details.toStdString();
  EXPECT_TRUE(again.outcome.startsWith(QStringLiteral("Verified:"))) << again.outcome.toStdString();
}

TEST_F(OpenReport, SaysWhenAResultDiffers) {
  ScratchDir scratch{"morvane-open-report"};
  const fs::path page = exportReport(scratch, "r.html");
  // A word added to the first result the page stores.
  std::string html = readFile(page);
  std::string result;
  for (const StoredStep& step : readReportHtml(html).steps) {
    if (result.empty()) result = step.result;
  }
  ASSERT_FALSE(result.empty());
  const std::size_t at = html.find(escapeHtml(result));
  ASSERT_NE(at, std::string::npos);
  html.insert(at, "Edited ");
  std::ofstream(page, std::ios::binary) << html;
  const Shown shown = openAndVerify(page);
  ASSERT_TRUE(shown.opened);
  EXPECT_EQ(shown.status, kVerifyDiffers) << shown.details.toStdString();
  EXPECT_TRUE(shown.outcome.startsWith(QStringLiteral("Not verified: the replay gave a result")))
      << shown.outcome.toStdString();
  EXPECT_FALSE(shown.details.isEmpty());
}

// A replay that cannot run here (no temporary folder) is no verdict on the
// report, and the dialog says so.
TEST_F(OpenReport, SaysWhenTheReplayCannotRunHere) {
  ScratchDir scratch{"morvane-open-report"};
  const fs::path page = exportReport(scratch, "r.html");
  const char* tmpdir = std::getenv("TMPDIR");
  const std::string kept = tmpdir != nullptr ? tmpdir : "";
  setenv("TMPDIR", (scratch.path() / "none").c_str(), 1);
  const Shown shown = openAndVerify(page);
  if (tmpdir != nullptr) {
    setenv("TMPDIR", kept.c_str(), 1);
  } else {
    unsetenv("TMPDIR");
  }
  ASSERT_TRUE(shown.opened);
  EXPECT_EQ(shown.status, kVerifyReplayFailed) << shown.details.toStdString();
  EXPECT_TRUE(shown.outcome.startsWith(QStringLiteral("Not verified: the replay could not run")))
      << shown.outcome.toStdString();
  EXPECT_TRUE(
      shown.details.contains(QStringLiteral("cannot replay: cannot make a temporary folder")))
      << shown.details.toStdString();
}

TEST_F(OpenReport, SaysWhenAnInputIsMissing) {
  ScratchDir scratch{"morvane-open-report"};
  ScratchDir data{"morvane-open-report-data"};
  for (const char* file : {"groups.chain", "gorf.txt", "gorm.txt", "panf.txt", "panm.txt",
                           "pongof.txt", "pongom.txt"}) {
    fs::copy_file(apesDir() + file, data.path() / file);
  }
  ui_->queueDialogAnswer((data.path() / "groups.chain").string());
  fire("MorvaneSwitch('LoadFileList')");
  const fs::path page = scratch.path() / "r.html";
  ui_->queueDialogAnswer(page.string());
  menuEntry("actionExportReport")->trigger();
  ASSERT_TRUE(fs::exists(page)) << consoleText().toStdString();
  fs::remove(data.path() / "panm.txt");
  const Shown shown = openAndVerify(page);
  ASSERT_TRUE(shown.opened);
  EXPECT_EQ(shown.status, kVerifyCannotReplay) << shown.details.toStdString();
  EXPECT_TRUE(shown.outcome.startsWith(QStringLiteral("Not verified: an input file is missing")))
      << shown.outcome.toStdString();
  EXPECT_TRUE(shown.details.contains(QStringLiteral("panm.txt"))) << shown.details.toStdString();
}

TEST_F(OpenReport, RefusesAFileThatIsNoReport) {
  ScratchDir scratch{"morvane-open-report"};
  const fs::path page = scratch.path() / "page.html";
  std::ofstream(page) << "<html><body>Not a report</body></html>\n";
  const Shown shown = openAndVerify(page);
  EXPECT_FALSE(shown.opened);
  bool said = false;
  for (QMessageBox* box : messageBoxes()) {
    said = said || (box->objectName() == QStringLiteral("errordlg") &&
                    box->text().contains(QStringLiteral("Cannot open page.html as a Morvane "
                                                        "report")));
  }
  EXPECT_TRUE(said);
}

}  // namespace
}  // namespace morvane::gui::testing
