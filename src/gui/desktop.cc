// SPDX-License-Identifier: GPL-3.0-or-later
#include "gui/desktop.h"

#include <QApplication>
#include <QStringList>
#include <QTimer>

#include <string>

#include "app/session.h"
#include "gui/main_window.h"
#include "gui/qt_ui.h"
#include "gui/window_steps.h"
#include "platform/random.h"

namespace morvane::gui {

int runDesktop(int argc, char** argv) {
  QApplication app(argc, argv);
  QApplication::setApplicationName(QStringLiteral("Morvane"));
  QApplication::setOrganizationName(QStringLiteral("Morvane"));
  QApplication::setApplicationVersion(QStringLiteral(MORVANE_VERSION));

  QtUi ui;
  ui.setEchoConsole(true);
  // Seeded from the clock, with the seed kept: the window shows it, and a
  // saved session script replays with it.
  const std::uint64_t seed = Random().bits();
  Random random(seed);
  Session session(ui, random);
  WindowSteps steps(ui, session, seed);
  session.start();
  ui.plotsChanged();
  // morvane FILE: the file opens once the window shows (the command line has
  // checked there is one file and no option; Qt's own are gone by now).
  const QStringList arguments = QApplication::arguments();
  if (arguments.size() > 1) {
    const std::string file = arguments.at(1).toStdString();
    QTimer::singleShot(0, ui.window(), [&steps, file] { steps.openFile(file); });
  }
  // Quitting ends the program, whatever other windows are still open.
  QObject::connect(ui.window(), &MainWindow::closed, &app, &QCoreApplication::quit,
                   Qt::QueuedConnection);
  return QApplication::exec();
}

}  // namespace morvane::gui
