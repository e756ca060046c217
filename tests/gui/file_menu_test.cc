// SPDX-License-Identifier: GPL-3.0-or-later
// The File menu's landmark files in the window: the TPS export as loaded or
// superimposed, the question about negative numbers, the ID-prefix prompt,
// what the status bar, the title and Open recent say after an import, the
// chain dialog's file types, and the window's words on its terminal.
#include <QAction>
#include <QCoreApplication>
#include <QPointer>
#include <QApplication>
#include <QInputDialog>
#include <QKeySequence>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QStatusBar>
#include <QTimer>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <optional>
#include <sstream>
#include <string>

#include "batch/batch_runner.h"
#include "gui/figure_export.h"
#include "gui_fixture.h"
#include "scratch_dir.h"

namespace morvane::gui::testing {
namespace {

class WindowFiles : public WindowFixture<> {
 protected:
  // The six ape groups, gorf.txt first, through File > Load chain file.
  void loadApes() {
    ui_->queueDialogAnswer(std::string(MORVANE_EXAMPLES_DIR "/data/apes/groups.chain"));
    fire("MorvaneSwitch('LoadFileList')");
    ASSERT_EQ(state().count, 6);
  }
};

// The default is the coordinates as loaded, which keep the specimens' sizes;
// the superimposed ones only from their own entry, named in the file and on
// the console; both are recorded as the runner's lines.
TEST_F(WindowFiles, GroupsExportAsLoadedUnlessSuperimposedAreAsked) {
  ScratchDir scratch{"morvane-export"};
  loadApes();
  fire("MorvaneSwitch('ComputeGrand')");
  ASSERT_TRUE(state().hasGrandMean());
  ui_->queueDialogAnswer((scratch.path() / "loaded").string());
  menuEntry("actionExportTps")->trigger();
  EXPECT_EQ(window()->statusBar()->currentMessage(),
            QStringLiteral("Groups exported to loaded.tps"));
  ui_->queueDialogAnswer((scratch.path() / "fitted.tps").string());
  window()->console()->clear();
  menuEntry("actionExportSuperimposedTps")->trigger();
  EXPECT_TRUE(consoleText().contains(QStringLiteral("fitted.tps holds the coordinates fitted onto "
                                                    "the grand mean")))
      << consoleText().toStdString();

  // The first gorilla as loaded: "5 193 53 -27 ..." in gorf.txt.
  const std::string loaded = readFile(scratch.path() / "loaded.tps");
  EXPECT_NE(loaded.find("LM=8\n5 193\n53 -27\n"), std::string::npos) << loaded.substr(0, 200);
  EXPECT_EQ(loaded.find("superimposed"), std::string::npos);
  const std::string fitted = readFile(scratch.path() / "fitted.tps");
  EXPECT_NE(fitted.find("COMMENT=superimposed coordinates"), std::string::npos);
  EXPECT_EQ(fitted.find("LM=8\n5 193\n"), std::string::npos);

  const std::string script = steps_->record()->text("/elsewhere", "s.morvane");
  EXPECT_NE(script.find("\nexport-tps " + (scratch.path() / "loaded.tps").string() + "\n"),
            std::string::npos)
      << script;
  EXPECT_NE(script.find("\nexport-tps " + (scratch.path() / "fitted.tps").string() +
                        " coordinates=superimposed\n"),
            std::string::npos)
      << script;
}

// A TPS file with negative numbers it does not declare: the window asks what
// they are; coordinates import it (and are recorded so); missing landmarks
// ask how to estimate them (cancel there imports nothing, a method that
// cannot estimate them gives its refusal); cancel does nothing.
TEST_F(WindowFiles, NegativeNumbersInATpsFileAreAQuestion) {
  ScratchDir scratch{"morvane-negative"};
  const std::string tps = (scratch.path() / "centred.tps").string();
  std::ofstream(tps) << "LM=3\n-1 0\n1 0\n0 1\nID=a\nLM=3\n-2 0\n1 0\n0 2\nID=b\n";
  struct Case {
    const char* button;    // nullptr: cancel
    const char* estimate;  // the answer to the second question; nullptr: cancel
    int count;
    bool refused;
  };
  for (const Case& c : {Case{"missing", nullptr, 0, false}, Case{"missing", "spline", 0, true},
                        Case{nullptr, nullptr, 0, false}, Case{"coordinates", nullptr, 1, false}}) {
    SCOPED_TRACE(std::string(c.button ? c.button : "cancel") + ", " +
                 (c.estimate ? c.estimate : "cancel"));
    for (QMessageBox* box : messageBoxes()) delete box;
    ui_->queueDialogAnswer(tps);
    std::optional<ModalAnswer> second;
    bool asked = false;
    ModalAnswer answer([&](QWidget* modal) {
      auto* box = qobject_cast<QMessageBox*>(modal);
      ASSERT_NE(box, nullptr);
      EXPECT_EQ(box->objectName(), QStringLiteral("negativeNumbers"));
      // What they would make missing: the first landmark of each ("-1 0",
      // "-2 0"), named by the specimens' IDs.
      EXPECT_TRUE(box->text().contains(QStringLiteral(
          "they make 2 landmarks of 2 specimens missing: a: landmark 1; b: landmark 1.")))
          << box->text().toStdString();
      if (c.button == nullptr) {
        box->reject();
        return;
      }
      if (std::string(c.button) == "missing") {
        second.emplace([&](QWidget* next) {
          auto* how = qobject_cast<QMessageBox*>(next);
          ASSERT_NE(how, nullptr);
          EXPECT_EQ(how->objectName(), QStringLiteral("estimateMissing"));
          EXPECT_TRUE(how->text().contains(QStringLiteral("2 missing landmarks")));
          asked = true;
          if (c.estimate != nullptr) {
            how->findChild<QPushButton*>(QString::fromLatin1(c.estimate))->click();
          } else {
            how->reject();
          }
        });
      }
      box->findChild<QPushButton*>(QString::fromLatin1(c.button))->click();
    });
    menuEntry("actionImportLandmarks")->trigger();
    EXPECT_TRUE(answer.answered());
    EXPECT_EQ(asked, c.button != nullptr && std::string(c.button) == "missing");
    EXPECT_EQ(state().count, c.count);
    bool errorShown = false;
    for (QMessageBox* box : messageBoxes()) {
      errorShown = errorShown || box->objectName() == QStringLiteral("errordlg");
    }
    EXPECT_EQ(errorShown, c.refused);
  }
  EXPECT_EQ(state().data[0](0, 0), -1.0);
  EXPECT_NE(steps_->record()->text("/elsewhere", "s.morvane").find(" negative=coordinates\n"),
            std::string::npos);
  // A file without negative numbers asks nothing.
  const std::string plain = (scratch.path() / "plain.tps").string();
  std::ofstream(plain) << "LM=3\n1 0\n2 0\n1 1\nID=c\n";
  ui_->queueDialogAnswer(plain);
  ModalAnswer none([](QWidget* modal) { qobject_cast<QDialog*>(modal)->reject(); });
  menuEntry("actionImportLandmarks")->trigger();
  EXPECT_FALSE(none.answered());
  EXPECT_EQ(state().count, 2);
}

// A file with a missing landmark the window's user chooses to estimate: it
// loads with the estimate, the console lists it, the record says how.
TEST_F(WindowFiles, MissingLandmarksChosenToBeEstimatedLoadAndAreRecorded) {
  ScratchDir scratch{"morvane-estimate"};
  std::ifstream in(apesDir() + "gorf.txt");
  std::ostringstream tps;
  int specimen = 0;
  for (std::string line; std::getline(in, line);) {
    std::istringstream row(line);
    tps << "LM=8\n";
    for (int l = 1; l <= 8; ++l) {
      double x = 0, y = 0;
      row >> x >> y;
      if (specimen == 1 && l == 4) {
        tps << "-1 -1\n";
      } else {
        tps << x + 500 << ' ' << y + 500 << '\n';
      }
    }
    tps << "ID=g" << ++specimen << '\n';
  }
  const std::string path = (scratch.path() / "gorf.tps").string();
  std::ofstream(path) << tps.str();
  ui_->queueDialogAnswer(path);
  std::optional<ModalAnswer> second;
  ModalAnswer answer([&](QWidget* modal) {
    second.emplace([](QWidget* next) {
      qobject_cast<QMessageBox*>(next)
          ->findChild<QPushButton*>(QStringLiteral("regression"))
          ->click();
    });
    modal->findChild<QPushButton*>(QStringLiteral("missing"))->click();
  });
  menuEntry("actionImportLandmarks")->trigger();
  ASSERT_TRUE(answer.answered());
  ASSERT_TRUE(second && second->answered());
  ASSERT_EQ(state().count, 1);
  EXPECT_TRUE(state().data[0].allFinite());
  EXPECT_EQ(state().estimated[0][1], std::vector<int>{4});
  EXPECT_TRUE(consoleText().contains(QStringLiteral(
      "gorf.tps: 1 landmark of 1 specimen estimated by regression from the complete specimens of "
      "the group")))
      << consoleText().toStdString();
  EXPECT_NE(steps_->record()->text("/elsewhere", "s.morvane").find(" estimate=regression\n"),
            std::string::npos);
  // File > Report estimated landmarks lists it, and is recorded.
  menuEntry("actionEstimationReport")->trigger();
  EXPECT_EQ(ui_->getString("ResultsBox").first(),
            "Estimated landmarks: 1 landmark of 1 specimen in 1 of 1 group, estimated when the "
            "groups were loaded; the bootstraps, permutation tests and rarefactions estimate "
            "them again in every replicate\n\ngorf.tps (regression):\n  specimen 2: landmark 4");
  EXPECT_NE(steps_->record()->text("/elsewhere", "s.morvane").find("\nestimation-report\n"),
            std::string::npos);

  // Exported, the estimate is written as a value and named in a comment by
  // the specimen's ID; the marked export writes it missing again ("-1 -1"),
  // without the comment. Landmark 4 of the second specimen was made missing
  // above, so its estimate is the one line of the file that is not the
  // measured value plus 500.
  ui_->queueDialogAnswer((scratch.path() / "estimates.tps").string());
  menuEntry("actionExportTps")->trigger();
  const std::string estimates = readFile(scratch.path() / "estimates.tps");
  EXPECT_NE(estimates.find("COMMENT=estimated, not measured (regression): gorf.tps:2 landmark 4\n"),
            std::string::npos)
      << estimates.substr(0, 300);
  EXPECT_EQ(estimates.find("-1 -1"), std::string::npos);
  ui_->queueDialogAnswer((scratch.path() / "marked.tps").string());
  menuEntry("actionExportTpsMarked")->trigger();
  const std::string marked = readFile(scratch.path() / "marked.tps");
  EXPECT_EQ(marked.find("estimated, not measured"), std::string::npos);
  const std::size_t specimen2 = marked.find("ID=gorf.tps:1\n");
  ASSERT_NE(specimen2, std::string::npos) << marked.substr(0, 300);
  // The second specimen: LM=8, three landmarks, then the missing fourth.
  std::istringstream after(marked.substr(specimen2 + std::string("ID=gorf.tps:1\n").size()));
  std::string line;
  std::vector<std::string> lines;
  while (lines.size() < 5 && std::getline(after, line)) lines.push_back(line);
  ASSERT_EQ(lines.size(), 5u);
  EXPECT_EQ(lines[0], "LM=8");
  EXPECT_EQ(lines[4], "-1 -1");
  EXPECT_NE(steps_->record()->text("/elsewhere", "s.morvane").find(" missing=marked\n"),
            std::string::npos);
}

// The ID-prefix prompt shows its default separator unselected; after the
// import the status bar and the title say what came in, and Open recent
// offers the file again with the same grouping.
TEST_F(WindowFiles, AnImportIsDescribedAndRemembered) {
  ScratchDir scratch{"morvane-prefix"};
  const std::string tps = (scratch.path() / "two.tps").string();
  std::ofstream(tps) << "LM=3\n0 0\n1 0\n0 1\nID=gor_1\nLM=3\n0 0\n2 0\n0 1\nID=pan_1\n";
  ui_->queueDialogAnswer(tps);
  QString shown;
  bool selected = true;
  ModalAnswer prompt([&](QWidget* modal) {
    auto* input = qobject_cast<QInputDialog*>(modal);
    ASSERT_NE(input, nullptr);
    auto* edit = input->findChild<QLineEdit*>();
    ASSERT_NE(edit, nullptr);
    shown = edit->text();
    selected = edit->hasSelectedText();
    input->accept();
  });
  menuEntry("actionImportByPrefix")->trigger();
  EXPECT_TRUE(prompt.answered());
  EXPECT_EQ(shown, QStringLiteral("_"));
  EXPECT_FALSE(selected);
  ASSERT_EQ(state().count, 2);
  EXPECT_EQ(window()->statusBar()->currentMessage(),
            QStringLiteral("Imported 2 groups from two.tps"));
  EXPECT_EQ(window()->windowTitle(), QStringLiteral("Morvane - gor, pan"));

  const QList<QAction*> recent = recentEntries();
  ASSERT_FALSE(recent.isEmpty());
  EXPECT_EQ(recent[0]->text(), QStringLiteral("&1 two.tps (imported by ID prefix)"));
  // No dialog: the file and its grouping are remembered. The list is refilled
  // by the import, but the entry chosen lives until its signal has ended.
  const QPointer<QAction> chosen = recent[0];
  chosen->trigger();
  EXPECT_FALSE(chosen.isNull());
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_TRUE(chosen.isNull());
  ASSERT_EQ(state().count, 4);
  EXPECT_EQ(state().fname[3], "pan");
  EXPECT_EQ(window()->windowTitle(), QStringLiteral("Morvane - gor, pan, gor, 1 more"));
  const std::string script = steps_->record()->text("/elsewhere", "s.morvane");
  const std::string line = "\nimport " + tps + " split=_\n";
  int imports = 0;
  for (auto at = script.find(line); at != std::string::npos; at = script.find(line, at + 1)) {
    ++imports;
  }
  EXPECT_EQ(imports, 2) << script;
}

// The chain dialog offers chain files and all files after its text files.
TEST_F(WindowFiles, TheChainDialogOffersChainFiles) {
  ui_->queueDialogAnswer(std::nullopt);
  fire("MorvaneSwitch('LoadFileList')");
  EXPECT_EQ(ui_->lastDialogFilter(), "*.txt (*.txt);;Chain files (*.chain);;All files (*)");
}

// The window's terminal speaks of the controls by their labels, as its
// console does; the Tools menu names no internal action.
TEST_F(WindowFiles, TheTerminalUsesTheWindowsWords) {
  loadApes();
  ui_->setString("Active1Box", ControlText::text("0"));
  ui_->setEchoConsole(true);
  ::testing::internal::CaptureStdout();
  fire("MorvaneSwitch('ShowData1')");
  const std::string terminal = ::testing::internal::GetCapturedStdout();
  ui_->setEchoConsole(false);
  EXPECT_NE(terminal.find("Group 1 holds 0"), std::string::npos) << terminal;
  EXPECT_EQ(terminal.find("Active1Box"), std::string::npos) << terminal;
  for (QAction* action : window()->findChildren<QAction*>()) {
    EXPECT_FALSE(action->text().contains(QStringLiteral("(init)"))) << action->text().toStdString();
  }
}

// File > Open recent lists the files loaded lately, newest first; choosing
// one loads it again as its dialog would, and the record has its answer.
TEST_F(WindowFiles, OpenRecentLoadsAFileAgain) {
  loadGroup("gorm.txt");
  loadGroup("gorf.txt");
  const QList<QAction*> recent = recentEntries();
  ASSERT_GE(recent.size(), 2);
  EXPECT_EQ(recent[0]->text(), QStringLiteral("&1 gorf.txt"));
  EXPECT_EQ(recent[1]->text(), QStringLiteral("&2 gorm.txt"));
  recent[1]->trigger();
  ASSERT_EQ(state().count, 3);
  EXPECT_EQ(state().fname[2], "gorm.txt");
  EXPECT_EQ(recentEntries().value(0)->text(), QStringLiteral("&1 gorm.txt"));
  EXPECT_EQ(ui_->queuedDialogAnswers(), 0u);
  const std::string script = steps_->record()->text("/", "s.morvane");
  EXPECT_NE(script.find("gorm.txt\nLoadData\nanswer "), std::string::npos) << script;
}

// File > Import landmarks reads a TPS file as a group; File > Export groups
// as TPS writes them, adding the extension a name lacks.
TEST_F(WindowFiles, TheFileMenuImportsAndExportsLandmarkFiles) {
  ScratchDir scratch{"morvane-import"};
  const std::string tps = (scratch.path() / "two.tps").string();
  std::ofstream(tps) << "LM=3\n0 0\n1 0\n0 1\nID=a_1\nLM=3\n0 0\n2 0\n0 1\nID=b_1\n";
  ui_->queueDialogAnswer(tps);
  menuEntry("actionImportLandmarks")->trigger();
  ASSERT_EQ(state().count, 1);
  EXPECT_EQ(state().fname[0], "two.tps");
  EXPECT_EQ(state().data[0].rows(), 2);
  ui_->queueDialogAnswer(tps);
  ui_->queueDialogAnswer((scratch.path() / "classes.csv").string());
  std::ofstream(scratch.path() / "classes.csv") << "a_1,first\nb_1,second\n";
  menuEntry("actionImportByClassifier")->trigger();
  ASSERT_EQ(state().count, 3);
  EXPECT_EQ(state().fname[2], "second");
  ui_->queueDialogAnswer((scratch.path() / "all").string());
  window()->console()->clear();
  menuEntry("actionExportTps")->trigger();
  EXPECT_TRUE(std::filesystem::exists(scratch.path() / "all.tps"));
  EXPECT_TRUE(consoleText().contains(QStringLiteral("Exported 3 groups, 4 specimens, to all.tps")))
      << consoleText().toStdString();
}


// Every entry of the File menu (Open recent among them) can be chosen from the
// keyboard by a key of its own: each has an accelerator, and no two share one.
// The key is the one the open menu compares a key press with: its mnemonic.
TEST_F(WindowFiles, EveryFileEntryHasAnAcceleratorOfItsOwn) {
  std::map<int, QString> taken;  // the key and the entry that has it
  int entries = 0;
  for (const QAction* action : window()->fileMenu()->actions()) {
    if (action->isSeparator()) continue;
    ++entries;
    SCOPED_TRACE(action->text().toStdString());
    const QKeySequence mnemonic = QKeySequence::mnemonic(action->text());
    ASSERT_FALSE(mnemonic.isEmpty()) << "no accelerator";
    const int key = mnemonic[0].key();
    EXPECT_NE(key, Qt::Key_Space);
    const auto [at, added] = taken.emplace(key, action->text());
    EXPECT_TRUE(added) << "its key " << QKeySequence(key).toString().toStdString() << " is that of "
                       << at->second.toStdString();
  }
  // The entries of Morvane.ui, of the landmark files, the sessions and the
  // reports, at least.
  EXPECT_GE(entries, 27);
}

// Tools > Set random seed reseeds the session: the status bar shows the seed
// and the record, before its first step, starts from it. A seed that is not a
// whole number is refused and changes nothing.
TEST_F(WindowFiles, SetRandomSeedReseedsTheSessionAndTheRecord) {
  QAction* entry = menuEntry("actionSetSeed");
  ASSERT_NE(entry, nullptr);
  auto answerWith = [](const QString& text) {
    return [text](QWidget* dialog) {
      auto* ask = qobject_cast<QInputDialog*>(dialog);
      ASSERT_NE(ask, nullptr);
      ask->setTextValue(text);
      ask->accept();
    };
  };
  {
    ModalAnswer answer(answerWith(QStringLiteral("42")));
    entry->trigger();
    EXPECT_TRUE(answer.answered());
  }
  EXPECT_EQ(steps_->record()->seed(), 42u);
  EXPECT_EQ(random_.bits(), Random(42).bits());
  auto* label = window()->statusBar()->findChild<QLabel*>(QStringLiteral("SeedLabel"));
  ASSERT_NE(label, nullptr);
  EXPECT_EQ(label->text(), QStringLiteral("Random seed 42"));
  const int messages = ui_->messagesShown();
  {
    ModalAnswer answer(answerWith(QStringLiteral("forty")));
    entry->trigger();
    EXPECT_TRUE(answer.answered());
  }
  EXPECT_EQ(ui_->messagesShown(), messages + 1);
  EXPECT_EQ(steps_->record()->seed(), 42u);
  EXPECT_EQ(label->text(), QStringLiteral("Random seed 42"));
}

}  // namespace
}  // namespace morvane::gui::testing
