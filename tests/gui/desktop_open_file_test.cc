// SPDX-License-Identifier: GPL-3.0-or-later
// morvane FILE: the window, opened through the library's entry point as the
// morvane program opens it, opens the file it is given once it shows: a
// session script is played into it, a report (.html) goes to Open report.
#include <dlfcn.h>

#include <QApplication>
#include <QCoreApplication>
#include <QMainWindow>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QTimer>

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>

#include "app/gui_plugin.h"
#include "scratch_dir.h"

namespace morvane::gui::testing {
namespace {

// What the window showed once it had opened its file.
struct Shown {
  QString console;
  QString error;  // the text of its error dialog, if any
} shown;

QMainWindow* mainWindow() {
  for (QWidget* widget : QApplication::topLevelWidgets()) {
    if (auto* window = qobject_cast<QMainWindow*>(widget)) return window;
  }
  return nullptr;
}

// Once the window's event loop runs, and after the window has opened its
// file (posted as the window started, before this): what it shows, then the
// program's loop ends.
void lookAtTheWindow() {
  QTimer::singleShot(0, [] {
    QTimer::singleShot(0, [] {
      if (QMainWindow* window = mainWindow()) {
        if (auto* console = window->findChild<QPlainTextEdit*>(QStringLiteral("ConsoleBox"))) {
          shown.console = console->toPlainText();
        }
        for (QMessageBox* box : window->findChildren<QMessageBox*>()) {
          if (box->objectName() == QStringLiteral("errordlg")) shown.error = box->text();
        }
      }
      QCoreApplication::quit();
    });
  });
}

void quietMessages(QtMsgType type, const QMessageLogContext&, const QString& message) {
  if (type == QtCriticalMsg || type == QtFatalMsg)
    std::fprintf(stderr, "%s\n", qPrintable(message));
}

// Runs the window's entry point with file as its one argument.
void openInTheWindow(const std::string& file) {
  setenv("QT_QPA_PLATFORM", "offscreen", 1);
  void* library = dlopen(MORVANE_GUI_LIBRARY, RTLD_NOW | RTLD_LOCAL);
  ASSERT_NE(library, nullptr) << dlerror();
  auto* guiMain = reinterpret_cast<decltype(&morvane_gui_main)>(dlsym(library, "morvane_gui_main"));
  ASSERT_NE(guiMain, nullptr);
  qInstallMessageHandler(quietMessages);
  static bool registered = false;
  if (!registered) qAddPreRoutine(lookAtTheWindow);
  registered = true;
  shown = {};
  std::string path = file;
  char name[] = "morvane";
  char* argv[] = {name, path.data(), nullptr};
  int argc = 2;
  // The window echoes its console to standard output; the test prints nothing.
  std::ostringstream echoed;
  std::streambuf* const out = std::cout.rdbuf(echoed.rdbuf());
  const int status = guiMain(argc, argv);
  std::cout.rdbuf(out);
  ASSERT_EQ(status, 0);
}

TEST(WindowOpensAFile, PlaysASessionScriptIntoTheWindow) {
  ScratchDir settings;
  setenv("XDG_CONFIG_HOME", settings.path().c_str(), 1);
  std::ofstream(settings.path() / "s.morvane") << "set Active1Box 2\n";
  openInTheWindow((settings.path() / "s.morvane").string());
  EXPECT_TRUE(shown.console.contains(QStringLiteral("Opened the session script s.morvane")))
      << shown.console.toStdString();
  EXPECT_TRUE(shown.error.isEmpty()) << shown.error.toStdString();
}

TEST(WindowOpensAFile, OpensAnHtmlFileAsAReport) {
  ScratchDir settings;
  setenv("XDG_CONFIG_HOME", settings.path().c_str(), 1);
  std::ofstream(settings.path() / "page.html") << "<html><body>Not a report</body></html>\n";
  openInTheWindow((settings.path() / "page.html").string());
  EXPECT_TRUE(shown.error.contains(QStringLiteral("Cannot open page.html as a Morvane report")))
      << shown.error.toStdString();
}

}  // namespace
}  // namespace morvane::gui::testing
