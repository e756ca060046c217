// SPDX-License-Identifier: GPL-3.0-or-later
#include "gui/figure_window.h"

#include <QAction>
#include <QCloseEvent>
#include <QHBoxLayout>
#include <QKeySequence>
#include <QMenu>
#include <QMenuBar>
#include <QVBoxLayout>

#include <qcustomplot.h>

#include "gui/axes_view.h"

namespace morvane::gui {

// view_ is built on plot_, so plot_ must already exist. The header declares plot_ before view_,
// and members initialise in declaration order; reordering those fields would hand AxesView an
// uninitialised pointer.
FigureWindow::FigureWindow(int number, QWidget* parent)
    : QWidget(parent, Qt::Window),
      number_(number),
      menuBar_(new QMenuBar(this)),
      plot_(new QCustomPlot(this)),
      view_(new AxesView(plot_)) {
  // The figure number goes into every object name, for example Figure2, Figure2Axes and
  // Figure2Menu, so each window's widgets can be told apart by name.
  setObjectName(QStringLiteral("Figure%1").arg(number));
  setWindowTitle(QStringLiteral("Figure %1").arg(number));
  // The program ends with its main window, whatever figures are open.
  setAttribute(Qt::WA_QuitOnClose, false);
  plot_->setObjectName(QStringLiteral("Figure%1Axes").arg(number));

  // The figure's own menu: its exports, as the window shows it.
  QMenu* menu = menuBar_->addMenu(QStringLiteral("&Figure"));
  menu->setObjectName(QStringLiteral("Figure%1Menu").arg(number));
  struct Entry {
    const char* text;
    const char* name;
    const char* callback;
    const char* tip;
  };
  static constexpr Entry kEntries[] = {
      {"Export &EPS...", "actionFigureEps", "exportFigure('eps')",
       "Save this figure as an Encapsulated PostScript file, as it shows"},
      {"Export &SVG...", "actionFigureSvg", "exportFigure('svg')",
       "Save this figure as an SVG drawing, as it shows"},
      {"Export &PNG...", "actionFigurePng", "exportFigure('png')",
       "Save this figure as a PNG image, as it shows"},
      {"&Copy to clipboard", "actionFigureCopy", "copyFigure",
       "Put this figure on the clipboard, as a drawing and as an image"},
  };
  for (const Entry& e : kEntries) {
    QAction* action = menu->addAction(QString::fromLatin1(e.text));
    action->setObjectName(QString::fromLatin1(e.name));
    action->setToolTip(QString::fromLatin1(e.tip));
    action->setStatusTip(action->toolTip());
    // The entries do no exporting here. Each emits command with this figure's number and its
    // callback text, and whatever is connected to command runs it.
    connect(action, &QAction::triggered, this, [this, callback = QString::fromLatin1(e.callback)] {
      emit command(number_, callback);
    });
  }
  menu->addSeparator();
  QAction* whole = menu->addAction(QStringLiteral("Show the &whole figure"));
  whole->setObjectName(QStringLiteral("actionFigureWhole"));
  whole->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_0));
  whole->setToolTip(QStringLiteral(
      "Show all of the figure again after zooming (the wheel) or panning (a drag); a double "
      "click does the same"));
  whole->setStatusTip(whole->toolTip());
  // Showing the whole figure is a direct call on the view, not a command: it is never passed out
  // through the command signal.
  connect(whole, &QAction::triggered, view_, &AxesView::showWhole);
  menu->addSeparator();
  QAction* close = menu->addAction(QStringLiteral("&Close"));
  close->setObjectName(QStringLiteral("actionFigureClose"));
  // Ctrl+W wherever the platform's keys for closing lack it (only Ctrl+F4
  // on a desktop without a theme of its own).
  QList<QKeySequence> closeKeys = QKeySequence::keyBindings(QKeySequence::Close);
  const QKeySequence ctrlW(Qt::CTRL | Qt::Key_W);
  // Prepending makes Ctrl+W the first, and so primary, shortcut of the action, the one the menu
  // shows. If the platform list already holds it, the list is left as it is.
  if (!closeKeys.contains(ctrlW)) closeKeys.prepend(ctrlW);
  close->setShortcuts(closeKeys);
  connect(close, &QAction::triggered, this, &QWidget::close);

  view_->setNavigable(true);
  // Any mouse press on the plot emits clicked with this figure's number, as activating the window
  // does in changeEvent.
  connect(plot_, &QCustomPlot::mousePress, this, [this] { emit clicked(number_); });
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(4, 4, 4, 4);
  layout->setMenuBar(menuBar_);
  layout->addWidget(plot_);
  resize(560, 440);
}

void FigureWindow::setSidePanel(QWidget* panel) {
  // Only the first non-null panel is taken; a null panel, or any later call, changes nothing.
  if (panel_ != nullptr || panel == nullptr) return;
  panel_ = panel;
  // The cast holds because the constructor installed a QVBoxLayout on this window.
  auto* layout = static_cast<QVBoxLayout*>(this->layout());
  auto* row = new QHBoxLayout;
  layout->removeWidget(plot_);
  // The plot moves out of the vertical layout into a row beside the panel, with stretch 3 to 1, so
  // the plot gets about three quarters of the width.
  row->addWidget(plot_, 3);
  row->addWidget(panel, 1);
  layout->addLayout(row);
  // The window grows by 300 pixels so the plot does not shrink by the panel's share.
  resize(width() + 300, height());
}

void FigureWindow::closeEvent(QCloseEvent* event) {
  QWidget::closeEvent(event);
  // closed is emitted only when the close was accepted, so a close that something refused leaves
  // the figure and its state in place.
  if (event->isAccepted()) emit closed(number_);
}

void FigureWindow::changeEvent(QEvent* event) {
  QWidget::changeEvent(event);
  // Becoming the active window also emits clicked, so bringing the figure forward by keyboard or
  // window manager counts like a click on it.
  if (event->type() == QEvent::ActivationChange && isActiveWindow()) emit clicked(number_);
}

}  // namespace morvane::gui
