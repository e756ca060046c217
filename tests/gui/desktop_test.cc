// SPDX-License-Identifier: GPL-3.0-or-later
// The window as the morvane program opens it: the window's library loaded
// with dlopen into a program that links the core, its entry point running the
// window until it closes. The core exists once in the process, so a setting
// made in the window is the one the program's analyses use, and the other way
// round.
#include <dlfcn.h>

#include <QAction>
#include <QApplication>
#include <QCoreApplication>
#include <QInputDialog>
#include <QMainWindow>
#include <QTimer>

#include <gtest/gtest.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>

#include "app/gui_plugin.h"
#include "disparity/bootstrap.h"
#include "scratch_dir.h"

namespace morvane::gui::testing {
namespace {

// What the window showed and what it was given, by the steps below.
struct ThreadsDialog {
  int offered = -1;  // the number the dialog showed at first
  int chosen = 0;    // the number typed in it
  bool answered = false;
} dialog;

QMainWindow* mainWindow() {
  for (QWidget* widget : QApplication::topLevelWidgets()) {
    if (auto* window = qobject_cast<QMainWindow*>(widget)) return window;
  }
  return nullptr;
}

// Once the window's event loop runs: Tools > Threads for bootstraps..., the
// dialog answered with dialog.chosen; then the program's loop ends.
void useTheWindow() {
  QTimer::singleShot(0, [] {
    QMainWindow* window = mainWindow();
    QAction* threads =
        window == nullptr ? nullptr : window->findChild<QAction*>(QStringLiteral("actionThreads"));
    if (threads != nullptr) {
      QTimer::singleShot(0, [] {
        if (auto* input = qobject_cast<QInputDialog*>(QApplication::activeModalWidget())) {
          dialog.offered = input->intValue();
          input->setIntValue(dialog.chosen);
          input->accept();
          dialog.answered = true;
        }
      });
      threads->trigger();
    }
    QCoreApplication::quit();
  });
}

// Qt's remarks about the test machine's setup are not test output.
void quietMessages(QtMsgType type, const QMessageLogContext&, const QString& message) {
  if (type == QtCriticalMsg || type == QtFatalMsg)
    std::fprintf(stderr, "%s\n", qPrintable(message));
}

// The number of threads a run of replicates uses: each makes its statistic.
int threadsOfARun() {
  std::atomic<int> made{0};
  runReplicates(4 * dialog.chosen, 1, 1, [&made]() -> ReplicateStatistic {
    ++made;
    return [](Random&, Eigen::Ref<RowVector> out) { out(0) = 0.0; };
  });
  return made.load();
}

TEST(WindowInTheProgram, SharesTheCoreOfTheProgram) {
  ScratchDir settings;  // the window keeps its settings there, not in the user's
  setenv("XDG_CONFIG_HOME", settings.path().c_str(), 1);
  setenv("QT_QPA_PLATFORM", "offscreen", 1);
  void* library = dlopen(MORVANE_GUI_LIBRARY, RTLD_NOW | RTLD_LOCAL);
  ASSERT_NE(library, nullptr) << dlerror();
  auto* guiMain = reinterpret_cast<decltype(&morvane_gui_main)>(dlsym(library, "morvane_gui_main"));
  ASSERT_NE(guiMain, nullptr);

  // The program's own setting, as --threads makes it; the window changes it.
  const int programs = availableCores() + 2;
  dialog.chosen = programs + 3;
  setReplicateThreads(programs);
  qInstallMessageHandler(quietMessages);
  qAddPreRoutine(useTheWindow);
  char name[] = "morvane";
  char* argv[] = {name, nullptr};
  int argc = 1;
  ASSERT_EQ(guiMain(argc, argv), 0);

  ASSERT_TRUE(dialog.answered);
  EXPECT_EQ(dialog.offered, programs);           // the window shows the program's setting
  EXPECT_EQ(replicateThreads(), dialog.chosen);  // and the program takes the window's
  EXPECT_EQ(threadsOfARun(), dialog.chosen);
}

}  // namespace
}  // namespace morvane::gui::testing
