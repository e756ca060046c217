// SPDX-License-Identifier: GPL-3.0-or-later
// A figure other than the main plot (figure 2 holds the rarefaction plot):
// a separate top-level window with its own plot and its own Figure menu.
#pragma once

#include <QWidget>

class QCustomPlot;
class QMenuBar;

namespace morvane::gui {

class AxesView;

class FigureWindow : public QWidget {
  Q_OBJECT

 public:
  explicit FigureWindow(int number, QWidget* parent = nullptr);

  int number() const { return number_; }
  QCustomPlot* axes() const { return plot_; }
  AxesView* view() const { return view_; }
  QMenuBar* menuBar() const { return menuBar_; }
  // A panel beside the plot, which the window then owns; once.
  void setSidePanel(QWidget* panel);
  QWidget* sidePanel() const { return panel_; }

 signals:
  // The user closed the window: the figure's content and hold state go.
  void closed(int number);
  // An entry of the window's menu: the callback to run on this figure.
  void command(int number, const QString& callback);
  // The user clicked the window or its plot.
  void clicked(int number);

 protected:
  void closeEvent(QCloseEvent* event) override;
  void changeEvent(QEvent* event) override;

 private:
  int number_;
  QMenuBar* menuBar_;
  QCustomPlot* plot_;
  AxesView* view_;
  QWidget* panel_ = nullptr;
};

}  // namespace morvane::gui
