// SPDX-License-Identifier: GPL-3.0-or-later
// The replicate list's "Other..." entry: any count the bootstraps take, in
// hundreds as the list counts them, shown in the list, recorded and replayed;
// a cancelled or refused question leaves the list as it was.
#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "batch/batch_runner.h"
#include "gui_fixture.h"
#include "platform/error.h"
#include "scratch_dir.h"

namespace morvane::gui::testing {
namespace {

class ReplicateList : public WindowFixture<> {
 protected:
  QComboBox* list() const { return window()->findChild<QComboBox*>(QStringLiteral("BootBox")); }

  // Chooses "Other..." as a keyboard user does (End goes to the last entry)
  // and hands the question to answer while it waits. Returns whether it was
  // asked.
  bool chooseOther(const std::function<void(QDialog*)>& answer) {
    QDialog* asked = nullptr;
    ModalAnswer reply([&](QWidget* modal) {
      asked = qobject_cast<QDialog*>(modal);
      if (asked != nullptr) answer(asked);
    });
    list()->setFocus();
    QTest::keyClick(list(), Qt::Key_End);
    return asked != nullptr && asked->objectName() == QStringLiteral("replicatesDialog");
  }

  static QLineEdit* edit(QDialog* d) {
    return d->findChild<QLineEdit*>(QStringLiteral("replicatesEdit"));
  }
  static QLabel* note(QDialog* d) {
    return d->findChild<QLabel*>(QStringLiteral("replicatesNote"));
  }
  static QPushButton* ok(QDialog* d) {
    auto* buttons = d->findChild<QDialogButtonBox*>();
    return buttons == nullptr ? nullptr : buttons->button(QDialogButtonBox::Ok);
  }

  // Types text over the question's number.
  static void type(QDialog* d, const QString& text) {
    QLineEdit* box = edit(d);
    ASSERT_NE(box, nullptr);
    box->selectAll();
    QTest::keyClick(box, Qt::Key_Delete);
    QTest::keyClicks(box, text);
  }

  std::vector<QString> entries() const {
    std::vector<QString> out;
    for (int i = 0; i < list()->count(); ++i) out.push_back(list()->itemText(i));
    return out;
  }

  std::string recordText() const { return steps_->record()->text(".", "session.morvane"); }
};

// The list keeps its counts and ends with "Other...".
TEST_F(ReplicateList, EndsWithOther) {
  ASSERT_NE(list(), nullptr);
  ASSERT_EQ(list()->count(), 21);
  EXPECT_EQ(list()->itemText(0), QStringLiteral("100"));
  EXPECT_EQ(list()->itemText(19), QStringLiteral("2000"));
  EXPECT_EQ(list()->itemText(20), QStringLiteral("Other..."));
  for (int value = 1; value <= 20; ++value) {
    SCOPED_TRACE(value);
    ui_->setValue("BootBox", value);
    EXPECT_EQ(list()->currentText(), QString::number(100 * value));
    EXPECT_EQ(ui_->getValue("BootBox"), value);
  }
  // "Other..." is a question, not a count.
  EXPECT_THROW(ui_->setValue("BootBox", 21), Error);
}

// 50 hundred: the list shows 5000, selected; the nearest-neighbour model runs
// 5000 simulations; the record sets the Value, and the runner replays the
// session to the same results.
TEST_F(ReplicateList, OtherTakesAnyCountThatIsRecordedAndReplayed) {
  namespace fs = std::filesystem;
  ScratchDir scratch{"morvane-replicates"};
  const fs::path here = scratch.path() / "window";
  const fs::path there = scratch.path() / "replay";
  fs::create_directories(here);
  fs::copy(apesDir(), here / "apes", fs::copy_options::recursive);
  ui_->queueDialogAnswer((here / "apes" / "groups.chain").string());
  fire("MorvaneSwitch('LoadFileList')");
  fire("MorvaneSwitch('ComputeGrand')");

  QString question;
  QString shown;
  ASSERT_TRUE(chooseOther([&](QDialog* d) {
    question = d->findChild<QLabel*>(QStringLiteral("replicatesLabel"))->text();
    type(d, QStringLiteral("50"));
    shown = note(d)->text();
    EXPECT_TRUE(ok(d)->isEnabled());
    QTest::keyClick(edit(d), Qt::Key_Return);
  }));
  EXPECT_TRUE(question.contains(QStringLiteral("10,000,000"))) << question.toStdString();
  EXPECT_TRUE(shown.contains(QStringLiteral("5000 replicates"))) << shown.toStdString();
  EXPECT_EQ(list()->currentText(), QStringLiteral("5000"));
  EXPECT_EQ(list()->itemText(list()->count() - 1), QStringLiteral("Other..."));
  EXPECT_EQ(ui_->getValue("BootBox"), 50.0);

  fire("MorvaneSwitch('FooteNNModel')");
  EXPECT_NE(ui_->getString("ResultsBox").first().find("Number of simulations : 5000"),
            std::string::npos);
  fire("MorvaneSwitch('BootMeantoGrandMean')");
  ui_->queueDialogAnswer((here / "results.txt").string());
  fire("MorvaneSwitch('SaveResults')");

  // Chosen through the list, the count reads back and can be chosen again.
  ui_->setValue("BootBox", 3);
  EXPECT_EQ(list()->currentText(), QStringLiteral("300"));
  ui_->setValue("BootBox", 50);
  EXPECT_EQ(list()->currentText(), QStringLiteral("5000"));

  const std::string script = recordText();
  EXPECT_NE(script.find("ComputeGrand\nset BootBox 50\nFooteNNModel\nBootMeantoGrandMean\n"),
            std::string::npos)
      << script;
  steps_->saveRecord((here / "session.morvane").string());
  fs::copy(here, there, fs::copy_options::recursive);
  fs::remove(there / "results.txt");
  std::ostringstream out, err;
  BatchOptions options;
  options.script = (there / "session.morvane").string();
  options.seed = steps_->record()->seed();
  EXPECT_EQ(runBatch(options, out, err), 0) << err.str();
  EXPECT_EQ(readFile(there / "results.txt"), readFile(here / "results.txt"));
}

// A second count replaces the first one chosen; a count of the list is
// selected there, with nothing added.
TEST_F(ReplicateList, AChosenCountReplacesTheLastOne) {
  for (const char* typed : {"50", "75"}) {
    ASSERT_TRUE(chooseOther([&](QDialog* d) {
      type(d, QString::fromLatin1(typed));
      ok(d)->click();
    }));
  }
  EXPECT_EQ(list()->count(), 22);
  EXPECT_EQ(list()->currentText(), QStringLiteral("7500"));
  EXPECT_THROW(ui_->setValue("BootBox", 50), Error);
  ASSERT_TRUE(chooseOther([&](QDialog* d) {
    type(d, QStringLiteral("12"));
    ok(d)->click();
  }));
  EXPECT_EQ(list()->count(), 22);
  EXPECT_EQ(list()->currentIndex(), 11);
  EXPECT_EQ(ui_->getValue("BootBox"), 12.0);
}

// Cancel puts the list back as it was; nothing is recorded.
TEST_F(ReplicateList, CancelPutsTheListBack) {
  ui_->setValue("BootBox", 5);
  fire("MorvaneSwitch('ListLoad')");
  const std::vector<QString> before = entries();
  ASSERT_TRUE(chooseOther([&](QDialog* d) {
    type(d, QStringLiteral("50"));
    d->reject();
  }));
  EXPECT_EQ(entries(), before);
  EXPECT_EQ(list()->currentText(), QStringLiteral("500"));
  EXPECT_EQ(ui_->getValue("BootBox"), 5.0);
  fire("MorvaneSwitch('ListLoad')");
  EXPECT_EQ(recordText().find("set BootBox 50"), std::string::npos) << recordText();
}

// What is not a whole number from 1 to 10,000,000 is refused in the question,
// which says why, and changes nothing.
TEST_F(ReplicateList, RefusesWhatIsNoCount) {
  const std::vector<QString> before = entries();
  for (const QString& typed :
       {QStringLiteral("0"), QStringLiteral("10000001"), QStringLiteral("10,000,001"),
        QStringLiteral("many"), QStringLiteral("2.5"), QStringLiteral("-3"), QString()}) {
    SCOPED_TRACE(typed.toStdString());
    bool stillAsking = false;
    QString why;
    ASSERT_TRUE(chooseOther([&](QDialog* d) {
      type(d, typed);
      EXPECT_FALSE(ok(d)->isEnabled());
      why = note(d)->text();
      QTest::keyClick(edit(d), Qt::Key_Return);
      stillAsking = d->isVisible() && d->result() != QDialog::Accepted;
      d->reject();
    }));
    EXPECT_TRUE(stillAsking);
    EXPECT_TRUE(why.contains(QStringLiteral("a whole number from 1 to 10,000,000")))
        << why.toStdString();
    EXPECT_EQ(entries(), before);
    EXPECT_EQ(ui_->getValue("BootBox"), 1.0);
  }
}

// The largest count is taken, and shown as the count it gives.
TEST_F(ReplicateList, TakesTheLargestCount) {
  ASSERT_TRUE(chooseOther([&](QDialog* d) {
    type(d, QStringLiteral("10000000"));
    ok(d)->click();
  }));
  EXPECT_EQ(list()->currentText(), QStringLiteral("1000000000"));
  EXPECT_EQ(ui_->getValue("BootBox"), 1e7);
}

}  // namespace
}  // namespace morvane::gui::testing
