// Quitting ends the program whatever figure windows are open: they close
// with the main window, the settings are written and the application's event
// loop ends.
#include <QAction>
#include <QApplication>
#include <QPointer>
#include <QSettings>
#include <QTimer>
#include <QWidget>

#include <gtest/gtest.h>

#include <ostream>
#include <string>

#include "gui/figure_window.h"
#include "gui_fixture.h"

namespace morvane::gui::testing {
namespace {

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
