// SPDX-License-Identifier: GPL-3.0-or-later
// The record of a window session: saved as a script, the session runner
// plays it with the record's seed to the same results and files, the View
// options before an EPS export included, and a cancelled dialog replays as
// one.
#include <QAction>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>

#include "batch/batch_runner.h"
#include "gui/figure_export.h"
#include "gui/step_recorder.h"
#include "gui_fixture.h"
#include "scratch_dir.h"

namespace morvane::gui::testing {
namespace {

using Recorder = WindowFixture<>;

// A window session recorded and saved as a script: the session runner plays
// it, with the record's seed, to the same saved results (a bootstrap
// included), and a cancelled dialog replays as one.
TEST_F(Recorder, ASavedSessionScriptReplaysToTheSameResults) {
  namespace fs = std::filesystem;
  ScratchDir scratch{"morvane-record"};
  const fs::path here = scratch.path() / "window";
  const fs::path there = scratch.path() / "replay";
  fs::create_directories(here);
  fs::copy(apesDir(), here / "apes", fs::copy_options::recursive);

  ui_->queueDialogAnswer((here / "apes" / "groups.chain").string());
  fire("MorvaneSwitch('LoadFileList')");
  ui_->queueDialogAnswer(std::nullopt);  // a load, cancelled
  fire("MorvaneSwitch('LoadData')");
  fire("MorvaneSwitch('Active1Up')");
  fire("MorvaneSwitch('ComputeGrand')");
  fire("MorvaneSwitch('ComputeGrandGroup')");
  ui_->setValue("BootBox", 2);
  fire("MorvaneSwitch('BootMeantoGrandMean')");
  ui_->queueDialogAnswer((here / "results.txt").string());
  fire("MorvaneSwitch('SaveResults')");
  ui_->setString("Active2Box", ControlText::text("4"));
  fire("MorvaneSwitch('PairDistBet')");
  ui_->queueDialogAnswer((here / "results.txt").string());
  fire("MorvaneSwitch('AppendResults')");
  ASSERT_EQ(ui_->queuedDialogAnswers(), 0u);
  ASSERT_TRUE(fs::exists(here / "results.txt"));

  steps_->saveRecord((here / "session.morvane").string());
  std::ifstream in(here / "session.morvane");
  const std::string script((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_NE(script.find("# replay: morvane --batch session.morvane --seed 7\n"), std::string::npos)
      << script;
  EXPECT_NE(script.find("answer apes/groups.chain\nLoadFileList\nanswer cancel\nLoadData\n"),
            std::string::npos)
      << script;
  EXPECT_NE(script.find("set BootBox 2\nBootMeantoGrandMean\n"), std::string::npos) << script;
  EXPECT_NE(script.find("set Active2Box 4\nPairDistBet\n"), std::string::npos) << script;

  // Played elsewhere: the same folder layout, the window's results aside.
  fs::copy(here, there, fs::copy_options::recursive);
  fs::remove(there / "results.txt");
  std::ostringstream out, err;
  BatchOptions options;
  options.script = (there / "session.morvane").string();
  options.seed = steps_->record()->seed();
  EXPECT_EQ(runBatch(options, out, err), 0) << err.str();
  auto read = [](const fs::path& p) {
    std::ifstream f(p);
    return std::string((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
  };
  EXPECT_EQ(read(there / "results.txt"), read(here / "results.txt"));
  EXPECT_NE(read(here / "results.txt").find("95 percent"), std::string::npos);
}

// An EPS export with View options on replays to the same file: the record
// holds the name with the extension the window added and the View options as
// a view line; the runner, sending its files to an output folder, writes the
// same bytes.
TEST_F(Recorder, AnEpsExportReplaysToTheSameFile) {
  namespace fs = std::filesystem;
  ScratchDir scratch{"morvane-eps-replay"};
  const fs::path here = scratch.path() / "window";
  fs::create_directories(here);
  fs::copy(MORVANE_EXAMPLES_DIR "/data/apes", here / "apes", fs::copy_options::recursive);
  ui_->queueDialogAnswer((here / "apes" / "groups.chain").string());
  fire("MorvaneSwitch('LoadFileList')");
  fire("MorvaneSwitch('ComputeGrand')");
  for (const char* name : {"actionViewLegend", "actionViewNumbers"}) {
    window()->findChild<QAction*>(QString::fromLatin1(name))->setChecked(true);
  }
  ui_->queueDialogAnswer((here / "fig1").string());
  fire("CopyImageEPS(gcf)");
  ASSERT_TRUE(fs::exists(here / "fig1.eps"));
  EXPECT_FALSE(fs::exists(here / "fig1"));
  std::string said;
  ASSERT_EQ(saveAndReplay(here, scratch.path() / "replay", &said), 0) << said;
  const std::string script = readFile(here / "session.morvane");
  EXPECT_NE(script.find("\nview scale=off legend=on numbers=on means-on-top=off annotations=on\n"
                        "answer fig1.eps\ncall CopyImageEPS gcf\n"),
            std::string::npos)
      << script;

  const std::string replayed = readFile(scratch.path() / "replay" / "fig1.eps");
  EXPECT_EQ(replayed, readFile(here / "fig1.eps"));
  // Not the plot without the View options.
  writeEps(ui_->figures().all().at(1), (scratch.path() / "plain.eps").string(), kExportSize, {});
  EXPECT_NE(replayed, readFile(scratch.path() / "plain.eps"));
}

// A typed step whose line the runner could not read back is neither recorded
// nor run, and says so; a well-formed step that fails is recorded as its line,
// and the record replays to the same failure.
TEST_F(Recorder, AStepWhoseLineWouldNotReplayIsNotRun) {
  namespace fs = std::filesystem;
  ScratchDir scratch{"morvane-record-unreadable"};
  StepRecorder recorder(*ui_, *session_, 7);
  // This record hears of no dialog: the load's answer is a line of its own.
  recorder.line({"answer {}", {apesDir() + "groups.chain"}});
  ui_->queueDialogAnswer(apesDir() + "groups.chain");
  recorder.run(ActionStep{"LoadFileList"});
  ASSERT_EQ(state().count, 6);
  const std::string before = recorder.record().text(".", "s.morvane");

  const int failures = ui_->failures();
  MorphospaceRequest unreadable;
  unreadable.pcX = unreadable.pcY = 0;
  const StepOutcome refused = recorder.run(unreadable);
  EXPECT_EQ(refused.status, StepStatus::kFailed);
  EXPECT_EQ(ui_->failures(), failures + 1);
  EXPECT_TRUE(consoleText().contains(
      QStringLiteral("Not run: the session script could not replay this step: morphospace needs")))
      << consoleText().toStdString();
  EXPECT_EQ(recorder.record().text(".", "s.morvane"), before);
  EXPECT_EQ(ui_->figures().all().count(3), 0u);

  MorphospaceRequest beyond;
  beyond.pcY = 99;
  const StepOutcome failed = recorder.run(beyond);
  EXPECT_EQ(failed.status, StepStatus::kFailed);
  const std::string script = recorder.record().text(".", "s.morvane");
  EXPECT_NE(script.find("\nmorphospace pcs=1,99 "), std::string::npos) << script;
  recorder.save((scratch.path() / "s.morvane").string());
  std::ostringstream out, err;
  BatchOptions options;
  options.script = (scratch.path() / "s.morvane").string();
  options.seed = 7;
  EXPECT_EQ(runBatch(options, out, err, inProcessDrawing()), kBatchOk) << err.str();
  EXPECT_NE(out.str().find("== morphospace pcs=1,99 "), std::string::npos) << out.str();
  ASSERT_FALSE(failed.failure.empty());
  EXPECT_NE(out.str().find(failed.failure), std::string::npos) << out.str();
}

}  // namespace
}  // namespace morvane::gui::testing
