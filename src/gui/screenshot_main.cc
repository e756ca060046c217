// SPDX-License-Identifier: GPL-3.0-or-later
// morvane_screenshot OUTPUT.png CHAIN_FILE [FIGURE2.png]
//
// Opens the window on the current display, loads the groups of CHAIN_FILE
// through the File menu (the file dialog answered in advance), computes the
// grand mean and shows group 1 from the Grand mean menu, with every option of
// the View menu on, and saves what the display shows of the window as
// OUTPUT.png. With FIGURE2.png, it then runs the landmark rarefaction of
// group 1 (100 bootstrap sets) and saves figure 2's window there.
// scripts/screenshot.sh runs it under Xvfb. The user's own settings are
// neither read nor changed.
#include <QAction>
#include <QApplication>
#include <QFileInfo>
#include <QPixmap>
#include <QScreen>
#include <QSettings>
#include <QStandardPaths>
#include <QWindow>

#include <iostream>

#include "app/control_tags.h"
#include "app/session.h"
#include "gui/figure_window.h"
#include "gui/main_window.h"
#include "gui/qt_ui.h"
#include "gui/window_steps.h"
#include "platform/random.h"

namespace {

void settle() {
  for (int i = 0; i < 20; ++i) QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
}

void waitForExposed(QWidget* widget) {
  while (widget->windowHandle() == nullptr || !widget->windowHandle()->isExposed()) {
    QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 100);
  }
  settle();
}

bool saveShot(QWidget* widget, const QString& output) {
  const QPixmap shot = widget->screen()->grabWindow(widget->winId());
  if (shot.isNull() || !shot.save(output, "PNG")) {
    std::cerr << "morvane_screenshot: cannot save " << output.toStdString() << "\n";
    return false;
  }
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3 && argc != 4) {
    std::cerr << "usage: morvane_screenshot OUTPUT.png CHAIN_FILE [FIGURE2.png]\n";
    return 2;
  }
  QApplication app(argc, argv);
  QStandardPaths::setTestModeEnabled(true);
  QCoreApplication::setOrganizationName(QStringLiteral("MorvaneScreenshot"));
  QSettings().clear();
  // The load changes the working folder: fix both paths first.
  const QString output = QFileInfo(QString::fromLocal8Bit(argv[1])).absoluteFilePath();
  const QString chain = QFileInfo(QString::fromLocal8Bit(argv[2])).absoluteFilePath();
  const QString figure2 = argc == 4 ? QFileInfo(QString::fromLocal8Bit(argv[3])).absoluteFilePath()
                                    : QString();
  morvane::gui::QtUi ui;
  morvane::Random random(1);
  morvane::Session session(ui, random);
  morvane::gui::WindowSteps steps(ui, session);
  session.start();

  morvane::gui::MainWindow* window = ui.window();
  ui.queueDialogAnswer(chain.toStdString());
  for (const char* name :
       {"actionViewScale", "actionViewLegend", "actionViewNumbers", "actionViewMeansOnTop",
        "actionLoadFileList", "actionComputeGrand", "actionShowData1"}) {
    auto* action = window->findChild<QAction*>(QString::fromLatin1(name));
    if (action == nullptr) {
      std::cerr << "morvane_screenshot: the window has no menu entry " << name << "\n";
      return 1;
    }
    if (action->isCheckable()) {
      action->setChecked(true);
    } else {
      action->trigger();
    }
  }

  waitForExposed(window);
  if (!saveShot(window, output)) return 1;
  if (figure2.isEmpty()) return 0;

  ui.setValue(morvane::tags::kBootBox, 1);
  window->findChild<QAction*>(QStringLiteral("actionRarifyOne"))->trigger();
  morvane::gui::FigureWindow* rarefaction = ui.figureWindow(2);
  if (rarefaction == nullptr) {
    std::cerr << "morvane_screenshot: the rarefaction drew no figure 2\n";
    return 1;
  }
  rarefaction->resize(720, 540);
  waitForExposed(rarefaction);
  return saveShot(rarefaction, figure2) ? 0 : 1;
}
