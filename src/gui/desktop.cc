#include "gui/desktop.h"

#include <QApplication>

#include "app/session.h"
#include "gui/qt_ui.h"
#include "platform/random.h"

namespace morvane::gui {

int runDesktop(int argc, char** argv) {
  QApplication app(argc, argv);
  QApplication::setApplicationName(QStringLiteral("Morvane"));
  QApplication::setApplicationVersion(QStringLiteral(MORVANE_VERSION));

  QtUi ui;
  ui.setEchoConsole(true);
  Random random;  // seeded from the clock
  Session session(ui, random);
  ui.attach(session);
  session.start();
  ui.plotsChanged();
  return QApplication::exec();
}

}  // namespace morvane::gui
