// SPDX-License-Identifier: GPL-3.0-or-later
#include "gui/help_menu.h"

#include <QAction>
#include <QKeySequence>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>

#include "gui/guide_window.h"

namespace morvane::gui {

QMenu* addHelpMenu(QMainWindow* window) {
  QMenu* help = window->menuBar()->addMenu(QStringLiteral("&Help"));
  help->setObjectName(QStringLiteral("menuHelp"));
  QAction* guide = help->addAction(QStringLiteral("&User guide"));
  guide->setObjectName(QStringLiteral("actionUserGuide"));
  guide->setToolTip(QStringLiteral(
      "The guide to every analysis: what it measures, how, what its report says and when to "
      "use it"));
  guide->setStatusTip(guide->toolTip());
  QObject::connect(guide, &QAction::triggered, window,
                   [window] { showGuide(window, QStringLiteral("index.html")); });
  QAction* entry = help->addAction(QStringLiteral("&What is this analysis?"));
  entry->setObjectName(QStringLiteral("actionGuideForEntry"));
  entry->setShortcut(QKeySequence(Qt::Key_F1));
  entry->setToolTip(QStringLiteral(
      "The guide's page of the menu entry last highlighted (F1 on a highlighted entry opens "
      "it too)"));
  entry->setStatusTip(entry->toolTip());
  QObject::connect(entry, &QAction::triggered, window, [window] {
    const QString page = lastHighlightedPage(window);
    showGuide(window, page.isEmpty() ? QStringLiteral("index.html") : page);
  });
  help->addSeparator();
  QAction* about = help->addAction(QStringLiteral("&About Morvane"));
  about->setObjectName(QStringLiteral("actionAbout"));
  QObject::connect(about, &QAction::triggered, window, [window] {
    auto* box = new QMessageBox(
        QMessageBox::Information, QStringLiteral("About Morvane"),
        QStringLiteral("Morvane %1\nMorphological disparity of two-dimensional landmark data.\n\n"
                       "Free software under the GNU General Public License, version 3 or (at "
                       "your option) any later version (GPL-3.0-or-later). It comes with no "
                       "warranty.\n\n"
                       "The README (how to run; links to the session scripts and the file "
                       "formats):\n%2")
            .arg(QStringLiteral(MORVANE_VERSION), QStringLiteral(MORVANE_README)),
        QMessageBox::Ok, window);
    box->setObjectName(QStringLiteral("aboutBox"));
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setModal(false);
    box->show();
  });
  return help;
}

}  // namespace morvane::gui
