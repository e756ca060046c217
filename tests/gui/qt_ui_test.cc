// SPDX-License-Identifier: GPL-3.0-or-later
// The window driven as a person would: menus and buttons, dialogs answered in
// advance, with the switchyard behind it. Quitting ends the program whatever
// figure windows are open: they close with the main window, the settings are
// written and the application's event loop ends.
#include <QAction>
#include <QFileDialog>
#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QFile>
#include <QLineEdit>
#include <QMessageBox>
#include <QMimeData>
#include <QPointer>
#include <QProgressDialog>
#include <QSettings>
#include <QStatusBar>
#include <QTest>
#include <QTimer>
#include <QWidget>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <ostream>
#include <sstream>
#include <string>
#include <vector>

#include <qcustomplot.h>

#include "batch/batch_runner.h"
#include "gui/axes_view.h"
#include "gui/figure_window.h"
#include "gui/fish_cursor.h"
#include "gui_fixture.h"
#include "platform/error.h"

namespace morvane::gui::testing {
namespace {

using Window = WindowFixture<>;

TEST_F(Window, StartsWithOneVisibleWindowAndTheStartingControls) {
  EXPECT_TRUE(window()->isVisible());
  EXPECT_EQ(ui_->getString("Active1Box"), ControlText::text("1"));
  EXPECT_EQ(ui_->getString("Active2Box"), ControlText::text("2"));
  EXPECT_EQ(ui_->getValue("BootBox"), 1.0);
  EXPECT_EQ(ui_->getValue("GaussianButton"), 1.0);
  EXPECT_EQ(ui_->getValue("SadlerButton"), 0.0);
  EXPECT_EQ(state().count, 0);
}

TEST_F(Window, OpeningAgainRaisesTheSameWindow) {
  loadGroup("gorf.txt");
  session_->callback("Morvane");
  int mainWindows = 0;
  for (QWidget* w : QApplication::topLevelWidgets()) {
    if (qobject_cast<MainWindow*>(w) != nullptr && w->isVisible()) ++mainWindows;
  }
  EXPECT_EQ(mainWindows, 1);
  EXPECT_TRUE(window()->isVisible());
  EXPECT_EQ(state().count, 0);  // "init" ran again; the data stay in memory
  EXPECT_EQ(state().data.size(), 1u);
}

TEST_F(Window, ControlsAreReadAndSetByTag) {
  struct Case {
    std::string tag;
    double value;
    double expected;
  };
  const std::vector<Case> cases = {
      {"BootBox", 5, 5},        {"BootBox", 20, 20},      {"SadlerButton", 1, 1},
      {"GaussianButton", 0, 0}, {"GaussianButton", 2, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.tag + " = " + std::to_string(c.value));
    ui_->setValue(c.tag, c.value);
    EXPECT_EQ(ui_->getValue(c.tag), c.expected);
  }
  auto* boot = window()->findChild<QComboBox*>(QStringLiteral("BootBox"));
  ASSERT_NE(boot, nullptr);
  EXPECT_GE(boot->count(), 20);
  EXPECT_EQ(boot->itemText(0), QStringLiteral("100"));
  EXPECT_EQ(boot->itemText(19), QStringLiteral("2000"));
  EXPECT_THROW(ui_->setValue("BootBox", 0), Error);
  EXPECT_THROW(ui_->setValue("BootBox", boot->count() + 1), Error);
  EXPECT_THROW(ui_->getString("NoSuchBox"), Error);
  EXPECT_THROW(ui_->getValue("NoSuchBox"), Error);
}

TEST_F(Window, ResultsBoxGivesBackWhatWasSetUntilTheUserEditsIt) {
  const ControlText list = ControlText::list({"first line", "second line"});
  ui_->setString("ResultsBox", list);
  EXPECT_EQ(ui_->getString("ResultsBox"), list);

  const ControlText text = ControlText::text("one text\nwith two lines");
  ui_->setString("ResultsBox", text);
  EXPECT_EQ(ui_->getString("ResultsBox"), text);

  auto* box = window()->findChild<QPlainTextEdit*>(QStringLiteral("ResultsBox"));
  ASSERT_NE(box, nullptr);
  // Typing changes nothing until the user chooses to edit.
  box->moveCursor(QTextCursor::End);
  QTest::keyClicks(box, QStringLiteral("?"));
  EXPECT_EQ(ui_->getString("ResultsBox"), text);
  window()->findChild<QAction*>(QStringLiteral("actionEditResults"))->setChecked(true);
  box->moveCursor(QTextCursor::End);
  QTest::keyClicks(box, QStringLiteral("!"));
  EXPECT_EQ(ui_->getString("ResultsBox"), ControlText::list({"one text", "with two lines!"}));
}

// A file dialog opens on the filter its user chose the last time the same
// question was answered (the chain file's *.txt first, then all files once
// chosen),
// and on the first filter for another question.
TEST_F(Window, AFileDialogOpensOnTheFilterChosenLast) {
  ScratchDir scratch{"morvane-filter"};
  const QString file = QString::fromStdString((scratch.path() / "groups.chain").string());
  std::ofstream(file.toStdString()) << "gorf.txt\n";
  const std::vector<std::string> filters = {"*.txt", "*.*"};
  auto ask = [&](const std::string& title, bool chooseAll) {
    QString openedOn;
    ModalAnswer answer([&](QWidget* modal) {
      auto* dialog = qobject_cast<QFileDialog*>(modal);
      ASSERT_NE(dialog, nullptr);
      openedOn = dialog->selectedNameFilter();
      if (chooseAll) dialog->selectNameFilter(dialog->nameFilters().last());
      dialog->selectFile(file);
      static_cast<QDialog*>(dialog)->accept();
    });
    const std::optional<FileChoice> chosen = ui_->uigetfile(filters, title);
    EXPECT_TRUE(answer.answered());
    EXPECT_TRUE(chosen.has_value());
    return openedOn;
  };
  EXPECT_TRUE(ask("Chain file?", true).startsWith(QStringLiteral("*.txt")));
  EXPECT_EQ(ask("Chain file?", false), QStringLiteral("All files (*)"));
  EXPECT_TRUE(ask("Another question?", false).startsWith(QStringLiteral("*.txt")));
}

TEST_F(Window, LoadingThroughTheFileMenuAddsAGroupAndPlotsIt) {
  loadGroup("gorf.txt");
  EXPECT_EQ(state().count, 1);
  EXPECT_EQ(state().fname.at(0), "gorf.txt");
  EXPECT_GT(window()->axes()->plottableCount(), 0);
  EXPECT_EQ(ui_->lastDialogTitle().empty(), false);
}

TEST_F(Window, TheActiveGroupButtonsStepAndDescribeTheGroup) {
  loadGroup("gorf.txt");
  loadGroup("gorm.txt");
  ui_->setString("Active1Box", ControlText::text("1"));
  fire("MorvaneSwitch('Active1Up')");
  EXPECT_EQ(ui_->getString("Active1Box"), ControlText::text("2"));
  EXPECT_NE(ui_->getString("NameBox1").first().find("gorm.txt"), std::string::npos);
}

TEST_F(Window, ChainFileAndGrandMeanDrawTheSuperimposedGroups) {
  ui_->queueDialogAnswer(apesDir() + "groups.chain");
  fire("MorvaneSwitch('LoadFileList')");
  EXPECT_EQ(state().count, 6);
  fire("MorvaneSwitch('ComputeGrand')");
  EXPECT_EQ(state().grandmeantype, 1);
  const std::vector<QCPCurve*> drawn = curves(window()->axes());
  ASSERT_EQ(drawn.size(), ui_->gca().series().size());
  EXPECT_GE(drawn.size(), 2u);
}

TEST_F(Window, GuardMessagesShowInBoxesThatAreNotModal) {
  fire("MorvaneSwitch('GroupMtoGrandM')");
  const QList<QMessageBox*> boxes = messageBoxes();
  ASSERT_EQ(boxes.size(), 1);
  EXPECT_TRUE(boxes.front()->isVisible());
  EXPECT_FALSE(boxes.front()->isModal());
  EXPECT_EQ(boxes.front()->text().toStdString(),
            "Cannot Do this calculation until a GrandMean is calculated");
}

// A recording window: the override cursor in force right after every pointer
// change.
class RecordingUi : public QtUi {
 public:
  void setPointer(Pointer p) override {
    QtUi::setPointer(p);
    shapesAtPointer.push_back(overrideShape());
  }
  std::vector<int> shapesAtPointer;
};

using BusyPointer = WindowFixture<RecordingUi>;

// The long actions that need no more than two groups and a grand mean.
TEST_F(BusyPointer, TheWatchShowsDuringALongActionAndTheArrowAfter) {
  loadGroup("gorf.txt");
  loadGroup("gorm.txt");
  fire("MorvaneSwitch('ComputeGrand')");
  ui_->setValue("BootBox", 1);
  for (const char* action :
       {"GroupMtoGrandM", "DistanceWGroup", "PairDistBet", "BootMeantoGrandMean", "BootPartialMean",
        "RarifyOne", "BootRMSMean", "BootPartialOne", "BendingEnergy", "BootBending",
        "FooteNNModel", "FooteNNModelWithin"}) {
    SCOPED_TRACE(action);
    ui_->setString("Active1Box", ControlText::text("1"));
    ui_->setString("Active2Box", ControlText::text("2"));
    window()->console()->clear();
    ui_->shapesAtPointer.clear();
    fire(QStringLiteral("MorvaneSwitch('%1')").arg(QLatin1String(action)));
    EXPECT_TRUE(consoleText().isEmpty()) << consoleText().toStdString();
    EXPECT_NE(
        std::find(ui_->shapesAtPointer.begin(), ui_->shapesAtPointer.end(), int(Qt::WaitCursor)),
        ui_->shapesAtPointer.end());
    EXPECT_EQ(overrideShape(), -1);
    EXPECT_EQ(window()->cursor().shape(), Qt::ArrowCursor);
    EXPECT_EQ(ui_->pointer(), Pointer::Arrow);
  }
}

TEST_F(BusyPointer, TheWatchIsAnOverrideCursorWhileItIsOn) {
  ui_->setPointer(Pointer::Watch);
  EXPECT_EQ(overrideShape(), Qt::WaitCursor);
  ui_->setPointer(Pointer::Arrow);
  EXPECT_EQ(overrideShape(), -1);
  EXPECT_EQ(window()->cursor().shape(), Qt::ArrowCursor);
}

TEST_F(BusyPointer, AnActionEndingInAnErrorLeavesTheArrow) {
  loadGroup("gorf.txt");
  ui_->setPointer(Pointer::Watch);
  ui_->setString("Active1Box", ControlText::text("9"));
  fire("MorvaneSwitch('ShowData1')");
  EXPECT_TRUE(consoleText().contains(QStringLiteral("Group 1 holds 9")));  // its label
  EXPECT_EQ(overrideShape(), -1);
  EXPECT_EQ(window()->cursor().shape(), Qt::ArrowCursor);
  EXPECT_EQ(ui_->pointer(), Pointer::Arrow);
}

// No control carries a stub; a callback string that calls one by name, as a
// session script may, still runs it.
TEST_F(Window, AStubPrintsItsLineAndForgetsTheLoadedGroups) {
  loadGroup("gorf.txt");
  ASSERT_EQ(state().count, 1);
  session_->callback("Morvane('BootBox_Callback', gcbo, [], guidata(gcbo))");
  EXPECT_TRUE(consoleText().contains(QStringLiteral("BootBox Callback not implemented yet.")));
  EXPECT_EQ(state().count, 0);
  EXPECT_EQ(state().grandmeantype, 0);
  EXPECT_FALSE(state().tradmorphactive);
}

TEST_F(Window, StylingCommandsChangeTheDrawnMarkers) {
  loadGroup("gorf.txt");
  QCustomPlot* plot = window()->axes();
  const std::vector<QCPCurve*> before = curves(plot);
  ASSERT_FALSE(before.empty());
  std::vector<double> sizes;
  for (QCPCurve* c : before) sizes.push_back(c->scatterStyle().size());

  fire("incrementsymbolsize(gca, 1)");
  std::vector<QCPCurve*> after = curves(plot);
  ASSERT_EQ(after.size(), sizes.size());
  for (std::size_t i = 0; i < after.size(); ++i) {
    SCOPED_TRACE(i);
    const Series& s = ui_->gca().series()[i];
    EXPECT_GT(after[i]->scatterStyle().size(), sizes[i]);
    EXPECT_DOUBLE_EQ(after[i]->scatterStyle().size(), markerPixels(s.marker, s.markerSize));
  }

  fire("setsymbolfill(gca, 1)");
  for (QCPCurve* c : curves(plot)) {
    EXPECT_EQ(c->scatterStyle().brush().style(), Qt::SolidPattern);
    EXPECT_EQ(c->scatterStyle().brush().color(), c->scatterStyle().pen().color());
  }
  fire("setsymbolfill(gca, 0)");
  for (QCPCurve* c : curves(plot)) EXPECT_EQ(c->scatterStyle().brush().style(), Qt::NoBrush);
}

TEST_F(Window, ExportAsEpsWritesAnEncapsulatedPostScriptFile) {
  loadGroup("gorf.txt");
  ScratchDir dir;
  const std::string path = dir.file("plot.eps");
  ui_->queueDialogAnswer(path);
  fire("CopyImageEPS(gcf)");
  EXPECT_EQ(ui_->lastDialogTitle(), "Enter File Name for EPS file (end with .EPS)");
  std::ifstream in(path, std::ios::binary);
  ASSERT_TRUE(in.good()) << consoleText().toStdString();
  std::string first;
  std::getline(in, first);
  EXPECT_EQ(first.rfind("%!PS-Adobe-3.0 EPSF-3.0", 0), 0u) << first;
  bool boundingBox = false;
  for (std::string line; std::getline(in, line);) {
    if (line.rfind("%%BoundingBox:", 0) == 0) boundingBox = true;
  }
  EXPECT_TRUE(boundingBox);
}

// A name typed without an extension gets ".eps" in the window.
TEST_F(Window, AnEpsNameWithoutItsExtensionGetsIt) {
  loadGroup("gorf.txt");
  ScratchDir dir;
  ui_->queueDialogAnswer(dir.file("plot"));
  fire("CopyImageEPS(gcf)");
  EXPECT_TRUE(std::filesystem::exists(dir.file("plot.eps"))) << consoleText().toStdString();
  EXPECT_FALSE(std::filesystem::exists(dir.file("plot")));
}

// The group boxes take whole numbers only as typed.
TEST_F(Window, GroupBoxesTakeWholeNumbersOnly) {
  auto* box = window()->findChild<QLineEdit*>(QStringLiteral("Active1Box"));
  ASSERT_NE(box, nullptr);
  box->clear();
  QTest::keyClicks(box, QStringLiteral("2x.5"));
  EXPECT_EQ(box->text(), QStringLiteral("25"));
}

TEST_F(Window, ExportAsEpsCancelledWritesNothing) {
  loadGroup("gorf.txt");
  // The dialog opens in the working folder: an empty one, which must stay
  // empty, and stay the working folder.
  ScratchDir dir;
  std::filesystem::current_path(dir.path());
  ui_->queueDialogAnswer(std::nullopt);
  fire("CopyImageEPS(gcf)");
  EXPECT_TRUE(consoleText().isEmpty()) << consoleText().toStdString();
  EXPECT_TRUE(std::filesystem::equivalent(std::filesystem::current_path(), dir.path()));
  for (const auto& entry : std::filesystem::directory_iterator(dir.path())) {
    ADD_FAILURE() << "written after a cancel: " << entry.path();
  }
}

TEST_F(Window, CopyPutsAVectorImageAndABitmapOnTheClipboard) {
  loadGroup("gorf.txt");
  QApplication::clipboard()->clear();
  fire("CopyBigImage(gcf)");
  const QMimeData* data = QApplication::clipboard()->mimeData();
  ASSERT_NE(data, nullptr);
  EXPECT_TRUE(data->hasFormat(QStringLiteral("image/svg+xml")));
  EXPECT_TRUE(data->data(QStringLiteral("image/svg+xml")).contains("<svg"));
  EXPECT_TRUE(data->hasImage());
}

TEST_F(Window, TheFishPointerAndBack) {
  fire("spiffyfish");
  EXPECT_EQ(ui_->pointer(), Pointer::Fish);
  const QCursor fish = window()->cursor();
  EXPECT_EQ(fish.shape(), Qt::BitmapCursor);
  const QImage image = fish.pixmap().toImage();
  ASSERT_EQ(image.size(), QSize(16, 16));
  EXPECT_EQ(qAlpha(image.pixel(0, 0)), 0);                  // row 1, column 1: transparent
  EXPECT_EQ(image.pixel(0, 7), qRgba(0, 0, 0, 255));        // row 8, column 1: black
  EXPECT_EQ(image.pixel(5, 7), qRgba(255, 255, 255, 255));  // row 8, column 6: white
  EXPECT_EQ(fish.hotSpot(), QPoint(0, 0));

  fire("boringcursor");
  EXPECT_EQ(ui_->pointer(), Pointer::Arrow);
  EXPECT_EQ(window()->cursor().shape(), Qt::ArrowCursor);
}

TEST_F(Window, AfterTheFishABusyActionEndsOnTheArrow) {
  fire("spiffyfish");
  ui_->setPointer(Pointer::Watch);
  ui_->setPointer(Pointer::Arrow);
  EXPECT_EQ(window()->cursor().shape(), Qt::ArrowCursor);
}

TEST_F(Window, ASecondFigureOpensItsOwnWindow) {
  PlotAxes& second = ui_->figures().figure(2);
  second.plot({1, 2, 3}, {1, 4, 9}, "r-");
  ui_->figures().figure(1);
  ui_->plotsChanged();
  FigureWindow* figure = ui_->figureWindow(2);
  ASSERT_NE(figure, nullptr);
  EXPECT_TRUE(figure->isVisible());
  EXPECT_TRUE(figure->isWindow());
  const std::vector<QCPCurve*> drawn = curves(figure->axes());
  ASSERT_EQ(drawn.size(), 1u);
  EXPECT_EQ(drawn.front()->lineStyle(), QCPCurve::lsLine);
  EXPECT_EQ(drawn.front()->dataCount(), 3);

  // Closing the window closes the figure: what it held and its hold state
  // go, and the next drawing there starts afresh in a window of its own.
  ui_->figures().figure(2).hold(true);
  ui_->figures().figure(1);
  figure->close();
  EXPECT_EQ(ui_->figures().all().count(2), 0u);
  ui_->plotsChanged();
  EXPECT_EQ(ui_->figureWindow(2), nullptr);
  ui_->figures().figure(2).plot({1, 2}, {3, 4}, "b*");
  ui_->plotsChanged();
  FigureWindow* again = ui_->figureWindow(2);
  ASSERT_NE(again, nullptr);
  EXPECT_TRUE(again->isVisible());
  EXPECT_FALSE(ui_->figures().all().at(2).isHeld());
  EXPECT_EQ(curves(again->axes()).size(), 1u);
}

// A long run shows a modal progress dialog after a moment; its Cancel ends
// the action with no report and nothing changed, and the console says so.
TEST_F(Window, ALongRunShowsItsProgressAndCanBeCancelled) {
  ScratchDir scratch{"morvane-progress"};
  // 300 specimens: the nearest-neighbour model within the group fits
  // 300 x 299 pairs per simulation, 2000 simulations. On one thread the
  // dialog shows at the first count, and is cancelled there.
  const std::string path = (scratch.path() / "many.txt").string();
  {
    std::ofstream out(path);
    for (int s = 0; s < 300; ++s) {
      for (int j = 0; j < 8; ++j) {
        const double a = 0.785398 * j;
        const double r = 1 + 0.3 * std::sin(3.0 * j) + 0.05 * std::sin(1.3 * s + 2.1 * j);
        out << r * std::cos(a) << ' ' << r * std::sin(a) + 0.03 * std::cos(0.7 * s * j) << ' ';
      }
      out << 10 + s << '\n';
    }
  }
  ui_->queueDialogAnswer(path);
  fire("MorvaneSwitch('LoadData')");
  ui_->setValue("BootBox", 20);
  const ControlText before = ui_->getString("ResultsBox");
  window()->console()->clear();
  {
    ReplicateThreads one(1);
    ProgressCanceller cancel(window());
    fire("MorvaneSwitch('FooteNNModelWithin')");
    EXPECT_TRUE(cancel.shown());
    EXPECT_TRUE(cancel.modal());
    // Named by its menu entry; a model's replicates are simulations.
    EXPECT_EQ(cancel.title(),
              QStringLiteral("Nearest-neighbour model within the first active group - Morvane"));
    EXPECT_EQ(cancel.label(), QStringLiteral("Running the simulations..."));
  }
  EXPECT_EQ(window()->statusBar()->currentMessage(),
            QStringLiteral("Nearest-neighbour model within the first active group: cancelled, "
                           "nothing changed"));
  EXPECT_TRUE(consoleText().startsWith(QStringLiteral("Cancelled after 1 of 2000 replicates: "
                                                      "no report, nothing changed")))
      << consoleText().toStdString();
  EXPECT_EQ(ui_->getString("ResultsBox"), before);
  EXPECT_EQ(ui_->pointer(), Pointer::Arrow);
}

struct QuitCase {
  const char* name;
  void (*quit)(MainWindow* window);
};

const QuitCase kQuitCases[] = {
    {"FileQuit",
     [](MainWindow* w) { w->findChild<QAction*>(QStringLiteral("actionQuit"))->trigger(); }},
    {"TheCloseButton", [](MainWindow* w) { w->close(); }},
};

void PrintTo(const QuitCase& c, std::ostream* os) { *os << c.name; }

// Whether the application was asked to end (its Quit event) while this lives.
class QuitSeen : public QObject {
 public:
  QuitSeen() { QCoreApplication::instance()->installEventFilter(this); }
  ~QuitSeen() override { QCoreApplication::instance()->removeEventFilter(this); }
  bool seen() const { return seen_; }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (watched == QCoreApplication::instance() && event->type() == QEvent::Quit) seen_ = true;
    return false;
  }

 private:
  bool seen_ = false;
};

class Quitting : public WindowFixture<>, public ::testing::WithParamInterface<QuitCase> {};

TEST_P(Quitting, EndsTheProgramWithItsFigureWindows) {
  // The rarefaction plot opens figure 2 in a window of its own.
  loadGroup("gorf.txt");
  fire("MorvaneSwitch('ComputeGrand')");
  ui_->setValue("BootBox", 1);
  fire("MorvaneSwitch('RarifyOne')");
  QPointer<FigureWindow> figure = ui_->figureWindow(2);
  ASSERT_FALSE(figure.isNull());
  ASSERT_TRUE(figure->isVisible());
  window()->setConfirm([](const QString&) { return true; });
  QSettings().remove(QStringLiteral("geometry"));

  // Quit from inside the application's event loop, which ends when the
  // program would. The events the quit posted are handled at once: a program
  // that stays alive has asked for no end by then, and the loop ends with 1.
  QuitSeen quitSeen;
  QTimer::singleShot(0, window(), [this, &quitSeen] {
    GetParam().quit(window());
    QCoreApplication::sendPostedEvents();
    if (!quitSeen.seen()) QCoreApplication::exit(1);
  });
  EXPECT_EQ(QCoreApplication::exec(), 0) << "the program was still running";

  for (QWidget* w : QApplication::topLevelWidgets()) {
    EXPECT_FALSE(w->isVisible()) << w->objectName().toStdString() << " is still open";
  }
  EXPECT_TRUE(figure.isNull() || !figure->isVisible());
  EXPECT_FALSE(QSettings().value(QStringLiteral("geometry")).toByteArray().isEmpty());
}

INSTANTIATE_TEST_SUITE_P(Window, Quitting, ::testing::ValuesIn(kQuitCases),
                         [](const ::testing::TestParamInfo<QuitCase>& info) {
                           return std::string(info.param.name);
                         });

}  // namespace
}  // namespace morvane::gui::testing
