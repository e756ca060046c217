#include "gui/figure_window.h"

#include <QCloseEvent>
#include <QVBoxLayout>

#include <qcustomplot.h>

#include "gui/axes_view.h"

namespace morvane::gui {

FigureWindow::FigureWindow(int number, QWidget* parent)
    : QWidget(parent, Qt::Window), number_(number), plot_(new QCustomPlot(this)),
      view_(new AxesView(plot_)) {
  setObjectName(QStringLiteral("Figure%1").arg(number));
  setWindowTitle(QStringLiteral("Figure %1").arg(number));
  // The program ends with its main window, whatever figures are open.
  setAttribute(Qt::WA_QuitOnClose, false);
  plot_->setObjectName(QStringLiteral("Figure%1Axes").arg(number));
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(4, 4, 4, 4);
  layout->addWidget(plot_);
  resize(560, 420);
}

void FigureWindow::closeEvent(QCloseEvent* event) {
  QWidget::closeEvent(event);
  if (event->isAccepted()) emit closed(number_);
}

}  // namespace morvane::gui
