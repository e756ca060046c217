// A figure other than the main plot (figure 2 holds the rarefaction plot):
// a separate top-level window with its own plot.
#pragma once

#include <QWidget>

class QCustomPlot;

namespace morvane::gui {

class AxesView;

class FigureWindow : public QWidget {
  Q_OBJECT

 public:
  explicit FigureWindow(int number, QWidget* parent = nullptr);

  int number() const { return number_; }
  QCustomPlot* axes() const { return plot_; }
  AxesView* view() const { return view_; }

 signals:
  // The user closed the window: the figure's content and hold state go.
  void closed(int number);

 protected:
  void closeEvent(QCloseEvent* event) override;

 private:
  int number_;
  QCustomPlot* plot_;
  AxesView* view_;
};

}  // namespace morvane::gui
