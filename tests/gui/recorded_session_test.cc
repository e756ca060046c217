// SPDX-License-Identifier: GPL-3.0-or-later
// A whole session taken in the window through its menus, keys and the
// explorer's panel, saved as a script and as a report: the morvane program
// replays the script to the same files, verifies the report, and Chromium
// draws every figure of the report.
#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QProcess>
#include <QStandardPaths>
#include <QTest>

#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <string>

#include "gui/explorer_panel.h"
#include "gui/figure_window.h"
#include "gui_fixture.h"
#include "report_in_browser.h"
#include "scratch_dir.h"
#include "test_support.h"

namespace morvane::gui::testing {
namespace {

namespace fs = std::filesystem;

// How the morvane program ended: its status (-1: it did not run to its end)
// and what it wrote on its outputs.
struct ProgramRun {
  int status = -1;
  std::string said;
};
ProgramRun runMorvane(const QStringList& arguments) {
  QProcess process;
  process.start(QStringLiteral(MORVANE_PROGRAM), arguments);
  ProgramRun run;
  if (process.waitForFinished(300000) && process.exitStatus() == QProcess::NormalExit) {
    run.status = process.exitCode();
  }
  run.said =
      process.readAllStandardError().toStdString() + process.readAllStandardOutput().toStdString();
  return run;
}

// The files below folder, by their paths in it.
std::set<std::string> filesIn(const fs::path& folder) {
  std::set<std::string> out;
  for (const fs::directory_entry& e : fs::recursive_directory_iterator(folder)) {
    if (e.is_regular_file()) out.insert(fs::relative(e.path(), folder).string());
  }
  return out;
}

class RecordedSession : public WindowFixture<> {
 protected:
  void trigger(const char* name) {
    QAction* action = menuEntry(name);
    ASSERT_NE(action, nullptr) << name;
    action->trigger();
  }
  // File > Load chain file with the ape groups.
  void loadApes(const fs::path& chain) {
    ui_->queueDialogAnswer(chain.string());
    trigger("actionLoadFileList");
    ASSERT_EQ(state().count, 6) << consoleText().toStdString();
  }
  // Morphospace > Principal components of shape, into figure 3 and its panel.
  ExplorerPanel* morphospace() {
    menuEntry("actionMorphospace")->trigger();
    FigureWindow* figure = ui_->figureWindow(3);
    return figure == nullptr ? nullptr : figure->findChild<ExplorerPanel*>();
  }
};

TEST_F(RecordedSession, ReplaysToTheSameFilesAndItsReportVerifiesAndDraws) {
  ScratchDir scratch{"morvane-recorded-session"};
  const fs::path here = scratch.path() / "window";
  fs::create_directories(here);
  fs::copy(apesDir(), here / "apes", fs::copy_options::recursive);
  const std::set<std::string> inputs = filesIn(here);

  ASSERT_NO_FATAL_FAILURE(loadApes(here / "apes" / "groups.chain"));
  ASSERT_NE(morphospace(), nullptr);
  // Figure 3 closed from the keyboard.
  FigureWindow* figure = ui_->figureWindow(3);
  figure->show();
  figure->activateWindow();
  QApplication::processEvents();
  QTest::keyClick(figure, Qt::Key_W, Qt::ControlModifier);
  QApplication::processEvents();
  ASSERT_EQ(ui_->figures().all().count(3), 0u) << "Ctrl+W did not close figure 3";

  window()->setConfirm([](const QString&) { return true; });  // clear all groups: yes
  trigger("actionClear");
  ASSERT_EQ(state().count, 0);
  ASSERT_NO_FATAL_FAILURE(loadApes(here / "apes" / "groups.chain"));
  ExplorerPanel* panel = morphospace();
  ASSERT_NE(panel, nullptr);

  ui_->queueDialogAnswer((here / "apes-marked").string());
  trigger("actionExportTpsMarked");
  ASSERT_TRUE(fs::exists(here / "apes-marked.tps")) << consoleText().toStdString();
  // Every specimen of the six groups, one LM= block each.
  Eigen::Index specimens = 0;
  for (const Matrix& group : state().groups()) specimens += group.rows();
  const std::string tps = readFile(here / "apes-marked.tps");
  std::size_t blocks = 0;
  for (std::size_t at = tps.find("LM="); at != std::string::npos; at = tps.find("LM=", at + 1)) {
    ++blocks;
  }
  EXPECT_EQ(blocks, static_cast<std::size_t>(specimens));

  auto* flipX = panel->findChild<QCheckBox*>(QStringLiteral("ExplorerFlipX"));
  ASSERT_NE(flipX, nullptr);
  ASSERT_FALSE(flipX->isChecked());
  flipX->click();
  ASSERT_TRUE(panel->request().flipX);
  // The reversed morphospace as a drawing, from figure 3's own menu.
  ui_->queueDialogAnswer((here / "morphospace.svg").string());
  ui_->figureWindow(3)->findChild<QAction*>(QStringLiteral("actionFigureSvg"))->trigger();
  ASSERT_TRUE(fs::exists(here / "morphospace.svg"));
  // What the window wrote: the runner must write the same.
  const std::set<std::string> written = [&] {
    std::set<std::string> all = filesIn(here);
    for (const std::string& input : inputs) all.erase(input);
    return all;
  }();
  ASSERT_EQ(written, (std::set<std::string>{"apes-marked.tps", "morphospace.svg"}));

  ui_->queueDialogAnswer((here / "session").string());
  trigger("actionSaveSessionScript");
  ASSERT_TRUE(fs::exists(here / "session.morvane")) << consoleText().toStdString();
  ui_->queueDialogAnswer((here / "report").string());
  trigger("actionExportReport");
  ASSERT_TRUE(fs::exists(here / "report.html")) << consoleText().toStdString();
  ASSERT_EQ(ui_->queuedDialogAnswers(), 0u);
  const std::string script = readFile(here / "session.morvane");
  for (const char* line : {"\nClear\nanswer apes/groups.chain\nLoadFileList\n",
                           "\nmorphospace pcs=1,2 hulls=off ellipses=off flip-x=on flip-y=off\n"}) {
    EXPECT_NE(script.find(line), std::string::npos) << line << " not in\n" << script;
  }

  // The runner plays the script, as its header says, writing into a folder
  // of its own: the same files, byte for byte.
  const fs::path replay = scratch.path() / "replay";
  const ProgramRun played = runMorvane(
      {QStringLiteral("--batch"), QString::fromStdString((here / "session.morvane").string()),
       QStringLiteral("--seed"), QString::number(steps_->record()->seed()),
       QStringLiteral("--output-dir"), QString::fromStdString(replay.string())});
  ASSERT_EQ(played.status, 0) << played.said;
  EXPECT_EQ(filesIn(replay), written);
  for (const std::string& file : written) {
    SCOPED_TRACE(file);
    EXPECT_EQ(readFile(replay / file), readFile(here / file));
  }

  const ProgramRun verified = runMorvane(
      {QStringLiteral("--verify-report"), QString::fromStdString((here / "report.html").string())});
  EXPECT_EQ(verified.status, 0) << verified.said;
  EXPECT_NE(verified.said.find("Every result is identical"), std::string::npos) << verified.said;

  const QString chromium = QStandardPaths::findExecutable(QStringLiteral("chromium"));
  if (chromium.isEmpty()) {
    MORVANE_SKIP_UNLESS_CI("Debian's chromium is not installed (scripts/install-deps.sh chromium)");
  }
  // The three morphospaces, the last reversed.
  const fs::path browser = scratch.path() / "browser";
  fs::create_directories(browser);
  expectEveryFigureDrawsUnderItsOwnClips(chromium, readFile(here / "report.html"), browser, 3);
}

}  // namespace
}  // namespace morvane::gui::testing
