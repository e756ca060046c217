// SPDX-License-Identifier: GPL-3.0-or-later
#include "gui/figure_menu.h"

#include <QAction>
#include <QMenu>

#include "gui/main_window.h"

namespace morvane::gui {

// Inserts the SVG and PNG entries directly after eps. When eps is not in the menu, or is its last
// entry, before is null and insertAction appends them at the end instead.
void addFigureExports(MainWindow* window, QMenu* menu, QAction* eps) {
  const QList<QAction*> entries = menu->actions();
  const qsizetype at = entries.indexOf(eps);
  QAction* before = at >= 0 && at + 1 < entries.size() ? entries[at + 1] : nullptr;
  struct Entry {
    const char* text;
    const char* name;
    const char* callback;
    const char* tip;
  };
  static constexpr Entry kExports[] = {
      {"Export the plot as S&VG...", "actionExportSvg", "exportFigure('svg')",
       "Write the figure last clicked to an SVG drawing, as it shows"},
      {"Export the plot as PN&G...", "actionExportPng", "exportFigure('png')",
       "Write the figure last clicked to a PNG image, as it shows"},
  };
  for (const Entry& e : kExports) {
    // Each action is parented to the window, not the menu, so the window owns it and deletes it.
    auto* action = new QAction(QString::fromLatin1(e.text), window);
    action->setObjectName(QString::fromLatin1(e.name));
    action->setToolTip(QString::fromLatin1(e.tip));
    action->setStatusTip(action->toolTip());
    menu->insertAction(before, action);
    // A step of the session like the window file's entries (recorded and
    // replayed), though not one of them.
    QObject::connect(action, &QAction::triggered, window,
                     [window, callback = QString::fromLatin1(e.callback)] {
                       // The callback text is run with an empty second argument, the same path any
                       // other recorded step of the window takes.
                       window->runCallback(callback, QString());
                     });
  }
}

}  // namespace morvane::gui
