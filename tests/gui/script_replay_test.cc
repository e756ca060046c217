// SPDX-License-Identifier: GPL-3.0-or-later
// File > Open session script...: a script played into the window leaves it
// as the same steps taken there would, with the script's seed, and the
// record goes on from the script's last line; a script with a line the
// runner cannot read runs nothing; Cancel in its progress stops it.
#include <QAction>
#include <QComboBox>
#include <QLineEdit>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <optional>
#include <string>

#include "gui_fixture.h"
#include "scratch_dir.h"

namespace morvane::gui::testing {
namespace {

namespace fs = std::filesystem;

class OpenSessionScript : public WindowFixture<> {
 protected:
  // Writes text as folder/name and opens it with File > Open session script.
  void open(const ScratchDir& folder, const std::string& name, const std::string& text) {
    const fs::path path = folder.path() / name;
    std::ofstream(path) << text;
    ui_->queueDialogAnswer(path.string());
    menuEntry("actionOpenSessionScript")->trigger();
    ASSERT_EQ(ui_->queuedDialogAnswers(), 0u);
  }
  std::string results() { return ui_->getString("ResultsBox").first(); }
  // The record as a script, without its two header lines.
  std::string recordLines(const ScratchDir& folder) {
    const std::string text = steps_->record()->text(folder.path().string(), "saved.morvane");
    const std::size_t header = text.find('\n', text.find('\n') + 1);
    return text.substr(header + 1);
  }
};

constexpr const char* kSteps = "answer {apes}groups.chain\n"
                               "LoadFileList\n"
                               "set Active1Box 2\n"
                               "ComputeGrand\n"
                               "BootMeantoGrandMean\n";

std::string withApes(std::string text) {
  const std::string key = "{apes}";
  for (std::size_t at; (at = text.find(key)) != std::string::npos;) {
    text.replace(at, key.size(), apesDir());
  }
  return text;
}

// The runner's last ResultsBox block of what it printed.
std::string lastResults(const std::string& printed) {
  const std::string begin = "-- ResultsBox\n";
  const std::size_t at = printed.rfind(begin);
  if (at == std::string::npos) return {};
  const std::size_t from = at + begin.size();
  return printed.substr(from, printed.find("\n-- end", from) - from);
}

TEST_F(OpenSessionScript, LeavesTheWindowAsTheRunnerLeavesTheSession) {
  ScratchDir scratch{"morvane-open-script"};
  const std::string script = "# replay: morvane --batch s.morvane --seed 42\n" + withApes(kSteps);
  open(scratch, "s.morvane", script);
  // The runner, given the script and the seed its header names.
  std::ostringstream out, err;
  BatchOptions options;
  options.script = (scratch.path() / "s.morvane").string();
  options.seed = 42;
  ASSERT_EQ(runBatch(options, out, err), kBatchOk) << err.str();
  const std::string played = lastResults(out.str());
  ASSERT_NE(played.find("95 percent"), std::string::npos) << out.str();
  EXPECT_EQ(results(), played);
  EXPECT_EQ(ui_->getString("Active1Box").first(), "2");
  EXPECT_EQ(state().count, 6);  // the six files groups.chain lists
  EXPECT_EQ(steps_->record()->seed(), 42u);
  EXPECT_TRUE(consoleText().contains(QStringLiteral("Opened the session script s.morvane: 3 steps")))
      << consoleText().toStdString();
}

TEST_F(OpenSessionScript, TheRecordGoesOnFromTheScript) {
  ScratchDir scratch{"morvane-open-script"};
  open(scratch, "s.morvane", "# replay: morvane --batch s.morvane --seed 42\n" + withApes(kSteps));
  // What the user does next follows the script's lines in the record.
  fire("MorvaneSwitch('ComputeGrand')");
  EXPECT_EQ(steps_->record()->seed(), 42u);
  const std::string expected = "answer " + apesDir() +
                               "groups.chain\n"
                               "LoadFileList\n"
                               "set Active1Box 2\n"
                               "ComputeGrand\n"
                               "BootMeantoGrandMean\n"
                               "ComputeGrand\n";
  EXPECT_EQ(recordLines(scratch), expected);
}

// The header's seed is the last " --seed " word's, read as a seed line reads
// one: a script name may hold the words too, and a negative number is no seed.
TEST_F(OpenSessionScript, ReadsTheHeadersSeedAsASeedLineReadsIt) {
  const std::pair<const char*, std::optional<std::uint64_t>> cases[] = {
      {"# replay: morvane --batch a --seed 3.morvane --seed 42\n", 42},
      {"# replay: morvane --batch s.morvane --seed -1\n", std::nullopt},
      {"# replay: morvane --batch s.morvane --seed 42x\n", std::nullopt},
  };
  for (const auto& [header, seed] : cases) {
    SCOPED_TRACE(header);
    ScratchDir scratch{"morvane-open-script"};
    const std::uint64_t before = steps_->record()->seed();
    open(scratch, "s.morvane", header + withApes(kSteps));
    EXPECT_EQ(steps_->record()->seed(), seed.value_or(before));
  }
}

// A script's relative paths are taken from its folder, and a saved record
// gives them back relative to where it is saved.
TEST_F(OpenSessionScript, ReadsPathsFromTheScriptsFolder) {
  ScratchDir scratch{"morvane-open-script"};
  fs::copy_file(apesDir() + "gorm.txt", scratch.path() / "g.txt");
  open(scratch, "s.morvane", "answer g.txt\nLoadData\n");
  EXPECT_EQ(state().count, 1);
  EXPECT_EQ(recordLines(scratch), "answer g.txt\nLoadData\n");
}

TEST_F(OpenSessionScript, ALineTheRunnerCannotReadRunsNothing) {
  ScratchDir scratch{"morvane-open-script"};
  open(scratch, "bad.morvane", withApes("answer {apes}groups.chain\nLoadFileList\nseed many\n"));
  EXPECT_EQ(state().count, 0);
  EXPECT_TRUE(steps_->record()->empty());
  bool said = false;
  for (QMessageBox* box : messageBoxes()) {
    said = said || (box->objectName() == QStringLiteral("errordlg") &&
                    box->text().contains(QStringLiteral("bad.morvane:3:")));
  }
  EXPECT_TRUE(said);
}

// Answers the script's steps left unused are not left to answer the user's
// next dialogs.
TEST_F(OpenSessionScript, DropsAnswersItsStepsDidNotUse) {
  ScratchDir scratch{"morvane-open-script"};
  open(scratch, "s.morvane", withApes("answer {apes}groups.chain\n"));
  EXPECT_EQ(ui_->queuedDialogAnswers(), 0u);
  EXPECT_TRUE(consoleText().contains(QStringLiteral("1 dialog answer(s) of s.morvane")))
      << consoleText().toStdString();
}

// A replicate count the list does not hold is added to it, as Other... adds it.
TEST_F(OpenSessionScript, SetsAReplicateCountTheListLacks) {
  ScratchDir scratch{"morvane-open-script"};
  open(scratch, "s.morvane", "set BootBox 37\n");
  EXPECT_EQ(ui_->getValue("BootBox"), 37);
}

TEST_F(OpenSessionScript, ShowsItsProgressAndCancelStopsIt) {
  ScratchDir scratch{"morvane-open-script"};
  {
    ProgressCanceller cancel(window(), QStringLiteral("ScriptProgress"));
    open(scratch, "s.morvane", withApes(kSteps));
    EXPECT_TRUE(cancel.shown());
    EXPECT_TRUE(cancel.modal());
  }
  // Cancelled as the first line began: nothing ran, no answer is left.
  EXPECT_EQ(state().count, 0);
  EXPECT_TRUE(steps_->record()->empty());
  EXPECT_EQ(ui_->queuedDialogAnswers(), 0u);
  EXPECT_TRUE(consoleText().contains(QStringLiteral("Stopped the session script s.morvane")))
      << consoleText().toStdString();
}

}  // namespace
}  // namespace morvane::gui::testing
