// SPDX-License-Identifier: GPL-3.0-or-later
// Drawing the plot model with QCustomPlot: marker shapes, lines, fill, the
// visibility of the axes, equal scales and the title; the View options'
// colours, legend place and means on top.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <set>
#include <string>
#include <typeinfo>
#include <utility>
#include <vector>

#include <QApplication>
#include <QMouseEvent>

#include <qcustomplot.h>

#include "display/plot.h"
#include "gui/axes_view.h"
#include "plot_checks.h"

namespace morvane::gui {
namespace {

struct MarkerCase {
  char marker;
  QCPScatterStyle::ScatterShape shape;
};

TEST(ScatterShape, EachMarkerLetterHasItsShape) {
  const std::vector<MarkerCase> cases = {
      {'o', QCPScatterStyle::ssCircle},
      {'+', QCPScatterStyle::ssPlus},
      {'.', QCPScatterStyle::ssDisc},
      {'*', QCPScatterStyle::ssStar},
      {'x', QCPScatterStyle::ssCross},
      {'s', QCPScatterStyle::ssSquare},
      {'d', QCPScatterStyle::ssDiamond},
      {'^', QCPScatterStyle::ssTriangle},
      {'v', QCPScatterStyle::ssTriangleInverted},
      {'<', QCPScatterStyle::ssCustom},
      {'>', QCPScatterStyle::ssCustom},
      {'p', QCPScatterStyle::ssCustom},
      {'h', QCPScatterStyle::ssCustom},
      {'\0', QCPScatterStyle::ssNone},
  };
  for (const MarkerCase& c : cases) {
    SCOPED_TRACE(std::string("marker '") + c.marker + "'");
    EXPECT_EQ(scatterShape(c.marker), c.shape);
  }
}

TEST(ScatterShape, SizesArePointsAtNinetySixDotsPerInch) {
  EXPECT_DOUBLE_EQ(markerPixels('o', 6.0), 8.0);  // 6 pt = 8 px
  EXPECT_DOUBLE_EQ(markerPixels('.', 12.0), 16.0 / 3.0);
  EXPECT_DOUBLE_EQ(markerPixels('.', 3.0), 2.0);  // never below two pixels
  EXPECT_DOUBLE_EQ(linePixels(3.0), 4.0);
  EXPECT_DOUBLE_EQ(linePixels(0.1), 1.0);  // never below one pixel
}

class AxesViewTest : public ::testing::Test {
 protected:
  AxesViewTest() : view_(new AxesView(&plot_)) {
    plot_.resize(400, 300);
    plot_.setViewport(QRect(0, 0, 400, 300));
  }

  QCPCurve* curve(int i) { return qobject_cast<QCPCurve*>(plot_.plottable(i)); }

  QCustomPlot plot_;
  AxesView* view_;  // owned by plot_
  PlotAxes axes_;
};

TEST_F(AxesViewTest, EverySeriesBecomesACurveWithItsStyle) {
  axes_.hold(true);
  axes_.plot({0, 1, 2}, {0, 1, 0}, "bo", 3.0);
  Series& line = axes_.plot({0, 2}, {1, 1}, "r--");
  line.lineWidth = 3.0;
  Series& filled = axes_.plot({1}, {2}, "k+", 4.0);
  filled.markerFilled = true;
  view_->draw(axes_);

  ASSERT_EQ(plot_.plottableCount(), 3);
  QCPCurve* markers = curve(0);
  EXPECT_EQ(markers->lineStyle(), QCPCurve::lsNone);
  EXPECT_EQ(markers->scatterStyle().shape(), QCPScatterStyle::ssCircle);
  EXPECT_EQ(markers->scatterStyle().pen().color(), QColor(0, 0, 255));
  EXPECT_EQ(markers->scatterStyle().brush().style(), Qt::NoBrush);
  EXPECT_DOUBLE_EQ(markers->scatterStyle().size(), 4.0);
  EXPECT_EQ(markers->dataCount(), 3);

  QCPCurve* dashed = curve(1);
  EXPECT_EQ(dashed->lineStyle(), QCPCurve::lsLine);
  EXPECT_EQ(dashed->pen().style(), Qt::DashLine);
  EXPECT_DOUBLE_EQ(dashed->pen().widthF(), 4.0);
  EXPECT_EQ(dashed->pen().color(), QColor(255, 0, 0));
  EXPECT_EQ(dashed->scatterStyle().shape(), QCPScatterStyle::ssNone);

  QCPCurve* plus = curve(2);
  EXPECT_EQ(plus->scatterStyle().brush().style(), Qt::SolidPattern);
  EXPECT_EQ(plus->scatterStyle().brush().color(), QColor(0, 0, 0));
}

TEST_F(AxesViewTest, APolylineKeepsTheOrderOfItsPoints) {
  axes_.plot({0, 2, 1}, {0, 0, 1}, "k-");
  view_->draw(axes_);
  QCPCurve* c = curve(0);
  ASSERT_EQ(c->dataCount(), 3);
  EXPECT_DOUBLE_EQ(c->data()->at(1)->key, 2.0);
  EXPECT_DOUBLE_EQ(c->data()->at(2)->key, 1.0);
}

TEST_F(AxesViewTest, AxisOffHidesTheAxesAndAxisOnShowsThem) {
  axes_.plot({0, 1}, {0, 1}, "k.");
  axes_.axisOff();
  view_->draw(axes_);
  for (QCPAxis* axis : {plot_.xAxis, plot_.yAxis, plot_.xAxis2, plot_.yAxis2}) {
    EXPECT_FALSE(axis->visible());
  }
  axes_.axisOn();
  view_->draw(axes_);
  for (QCPAxis* axis : {plot_.xAxis, plot_.yAxis, plot_.xAxis2, plot_.yAxis2}) {
    EXPECT_TRUE(axis->visible());
  }
}

TEST_F(AxesViewTest, AxisEqualGivesOneUnitTheSameLengthOnBothAxes) {
  axes_.plot({0, 10}, {0, 1}, "k.");
  axes_.axisEqual();
  view_->draw(axes_);
  const double xUnit = plot_.xAxis->coordToPixel(1.0) - plot_.xAxis->coordToPixel(0.0);
  const double yUnit = plot_.yAxis->coordToPixel(0.0) - plot_.yAxis->coordToPixel(1.0);
  EXPECT_NEAR(xUnit, yUnit, 1e-9 * xUnit);
  // Nothing drawn is cut off.
  EXPECT_LE(plot_.xAxis->range().lower, 0.0);
  EXPECT_GE(plot_.xAxis->range().upper, 10.0);
  EXPECT_LE(plot_.yAxis->range().lower, 0.0);
  EXPECT_GE(plot_.yAxis->range().upper, 1.0);
}

TEST_F(AxesViewTest, FixedLimitsAreShownAsTheyAre) {
  axes_.plot({0, 1}, {0, 1}, "k.");
  axes_.setLimits({-2, 3, -1, 4});
  view_->draw(axes_);
  EXPECT_DOUBLE_EQ(plot_.xAxis->range().lower, -2.0);
  EXPECT_DOUBLE_EQ(plot_.xAxis->range().upper, 3.0);
  EXPECT_DOUBLE_EQ(plot_.yAxis->range().lower, -1.0);
  EXPECT_DOUBLE_EQ(plot_.yAxis->range().upper, 4.0);
}

TEST_F(AxesViewTest, TheTitleComesAndGoes) {
  auto titles = [this] {
    QStringList found;
    for (QCPLayoutElement* e : plot_.plotLayout()->elements(true)) {
      if (auto* text = qobject_cast<QCPTextElement*>(e)) found << text->text();
    }
    return found;
  };
  axes_.plot({0, 1}, {0, 1}, "k.");
  axes_.setTitle("GrandMean");
  view_->draw(axes_);
  EXPECT_EQ(titles(), QStringList{QStringLiteral("GrandMean")});
  axes_.cla();
  view_->draw(axes_);
  EXPECT_TRUE(titles().isEmpty());
  EXPECT_EQ(plot_.plottableCount(), 0);
}

// The View options' additions.
// While the user drags across a plot of very many points, each redraw shows
// an even sample of them without smoothing; letting go shows them all.
// A figure of panels takes the plot's own axis rectangle out of the layout
// while it shows, and a plain figure after it gets that rectangle back, with
// its axes and curves as before; a drag or the wheel moves no panel.
TEST_F(AxesViewTest, PanelsComeAndGoAndTheOwnAxesComeBack) {
  QCPAxisRect* own = plot_.axisRect();
  axes_.plot({0, 1, 2}, {0, 1, 0}, "b-");
  view_->draw(axes_);
  ASSERT_EQ(plot_.axisRectCount(), 1);

  PlotAxes figure;
  std::vector<PlotAxes> panels(5);
  for (std::size_t i = 0; i < panels.size(); ++i) {
    panels[i].plot({0, 1, 2}, {0, double(i + 1), 0}, "r-").label = "a line";
    panels[i].setTitle("panel " + std::to_string(i + 1));
    panels[i].showLegend(i == 0);
  }
  figure.setTitle("Five panels");
  figure.setPanels(panels, 3);
  for (int round = 0; round < 2; ++round) {  // a second figure of panels replaces the first
    view_->draw(figure);
    EXPECT_EQ(plot_.axisRectCount(), 5);
    EXPECT_EQ(plot_.plottableCount(), 5);
    EXPECT_FALSE(own->visible());
    // Each panel has the range of its own limits.
    std::multiset<int> tops;
    for (QCPAxisRect* rect : plot_.axisRects()) {
      tops.insert(int(std::floor(rect->axis(QCPAxis::atLeft)->range().upper)));
    }
    EXPECT_EQ(tops, (std::multiset<int>{1, 2, 3, 4, 5}));
  }
  const QCPRange before = plot_.axisRect(0)->axis(QCPAxis::atBottom)->range();
  view_->zoomAt(QPointF(100, 100), 0.5);
  view_->panBy(30, 0);
  EXPECT_EQ(plot_.axisRect(0)->axis(QCPAxis::atBottom)->range(), before);

  view_->draw(axes_);
  EXPECT_EQ(plot_.axisRectCount(), 1);
  EXPECT_EQ(plot_.axisRect(), own);
  EXPECT_TRUE(own->visible());
  EXPECT_EQ(plot_.plottableCount(), 1);
  EXPECT_EQ(plot_.plottable(0)->keyAxis(), plot_.xAxis);
  plot_.replot(QCustomPlot::rpImmediateRefresh);
  EXPECT_GT(own->rect().width(), 300);
}

TEST_F(AxesViewTest, ADragThinsACrowdedSeriesUntilItEnds) {
  std::vector<double> x(50000), y(50000);
  for (std::size_t i = 0; i < x.size(); ++i) {
    x[i] = std::sin(0.37 * double(i));
    y[i] = std::cos(0.11 * double(i));
  }
  axes_.hold(true);
  axes_.plot(x, y, "bo", 3.0);
  axes_.plot({0.0, 0.5}, {0.0, 0.5}, "r-");
  view_->setNavigable(true);
  view_->draw(axes_);
  auto mouse = [this](QEvent::Type type, QPointF p, Qt::MouseButton button,
                      Qt::MouseButtons buttons) {
    QMouseEvent event(type, p, plot_.mapToGlobal(p), button, buttons, Qt::NoModifier);
    QApplication::sendEvent(&plot_, &event);
  };
  const QPointF from = plot_.axisRect()->rect().center();
  mouse(QEvent::MouseButtonPress, from, Qt::LeftButton, Qt::LeftButton);
  mouse(QEvent::MouseMove, from + QPointF(2, 0), Qt::NoButton, Qt::LeftButton);
  EXPECT_EQ(curve(0)->scatterSkip(), 0) << "a click that trembles is no drag";
  mouse(QEvent::MouseMove, from + QPointF(30, 0), Qt::NoButton, Qt::LeftButton);
  EXPECT_EQ(curve(0)->scatterSkip(), 2);  // every third of 50,000 points
  EXPECT_EQ(curve(1)->scatterSkip(), 0);
  EXPECT_EQ(plot_.antialiasedElements(), QCP::aeNone);
  EXPECT_FALSE(view_->showsWhole());
  mouse(QEvent::MouseButtonRelease, from + QPointF(30, 0), Qt::LeftButton, Qt::NoButton);
  EXPECT_EQ(curve(0)->scatterSkip(), 0);
  EXPECT_EQ(plot_.antialiasedElements(), QCP::aeAll);
}

class AxesViewOptionsTest : public AxesViewTest {
 protected:
  Series& specimens(std::vector<double> x, std::vector<double> y, const char* style,
                    std::string label) {
    axes_.hold(true);
    Series& s = axes_.plot(std::move(x), std::move(y), style, 3.0);
    s.label = std::move(label);
    s.role = SeriesRole::kSpecimens;
    return s;
  }
  Series& mean(double x, double y, const char* style, std::string label, SeriesRole role) {
    axes_.hold(true);
    Series& s = axes_.plot({x}, {y}, style, 3.0);
    s.label = std::move(label);
    s.role = role;
    return s;
  }
  void drawWith(ViewOptions options) {
    view_->setOptions(options);
    view_->draw(axes_);
  }
  static ViewOptions legendOn() {
    ViewOptions o;
    o.legend = true;
    return o;
  }
  static ViewOptions meansOnTop() {
    ViewOptions o;
    o.meansOnTop = true;
    return o;
  }
  QColor colorOf(int i) { return curve(i)->scatterStyle().pen().color(); }
  Qt::Alignment legendCorner() { return plot_.axisRect()->insetLayout()->insetAlignment(0); }
  // The points that the legend hides where it is now.
  int pointsUnderLegend() {
    const QRectF box = plot_.legend->rect();
    int hidden = 0;
    for (int i = 0; i < plot_.plottableCount(); ++i) {
      const double r = curve(i)->scatterStyle().size() / 2.0;
      for (auto it = curve(i)->data()->constBegin(); it != curve(i)->data()->constEnd(); ++it) {
        const QPointF p(plot_.xAxis->coordToPixel(it->key), plot_.yAxis->coordToPixel(it->value));
        if (box.adjusted(-r, -r, r, r).contains(p)) ++hidden;
      }
    }
    return hidden;
  }
};

// The second active group is always drawn red: two of them in one plot were
// two red entries in the legend.
TEST_F(AxesViewOptionsTest, WithTheLegendEachGroupHasItsOwnColour) {
  specimens({0, 1}, {0, 1}, "ro", "A");
  specimens({2, 3}, {2, 3}, "ro", "B");
  mean(1, 1, "k+", "mean of A", SeriesRole::kMean);
  mean(2, 2, "m+", "grand mean", SeriesRole::kGrandMean);
  drawWith(legendOn());

  ASSERT_EQ(plot_.plottableCount(), 4);
  EXPECT_NE(colorOf(0), colorOf(1));
  EXPECT_EQ(colorOf(0), QColor(0xE6, 0x9F, 0x00));  // the palette's first two, in order
  EXPECT_EQ(colorOf(1), QColor(0x56, 0xB4, 0xE9));
  EXPECT_EQ(colorOf(2), QColor(0, 0, 0));  // the means keep theirs
  EXPECT_EQ(colorOf(3), QColor::fromRgbF(0.75f, 0.0f, 0.75f));
  EXPECT_EQ(plot_.legend->itemCount(), 4);
  EXPECT_TRUE(plot_.legend->visible());
}

TEST_F(AxesViewOptionsTest, TheLegendNamesAGroupShownTwiceOnce) {
  specimens({0, 1}, {0, 1}, "bo", "gorf.txt");
  specimens({2, 3}, {2, 3}, "ro", "gorm.txt");
  specimens({4, 5}, {4, 5}, "ro", "gorf.txt");
  drawWith(legendOn());

  ASSERT_EQ(plot_.legend->itemCount(), 2);
  std::vector<QString> names;
  for (int i = 0; i < plot_.legend->itemCount(); ++i) {
    auto* item = qobject_cast<QCPPlottableLegendItem*>(plot_.legend->item(i));
    ASSERT_NE(item, nullptr);
    names.push_back(item->plottable()->name());
  }
  EXPECT_EQ(names, (std::vector<QString>{QStringLiteral("gorf.txt"), QStringLiteral("gorm.txt")}));
  EXPECT_EQ(colorOf(0), colorOf(2));  // one group, one colour
  EXPECT_NE(colorOf(0), colorOf(1));
}

TEST_F(AxesViewOptionsTest, PastThePaletteTheMarkersTellTheGroupsApart) {
  for (int i = 0; i < 14; ++i) {
    specimens({double(i)}, {double(i)}, "r.", "group " + std::to_string(i + 1));
  }
  drawWith(legendOn());

  ASSERT_EQ(plot_.legend->itemCount(), 14);
  std::set<std::pair<QRgb, int>> looks;
  for (int i = 0; i < 14; ++i) {
    const QCPScatterStyle style = curve(i)->scatterStyle();
    EXPECT_NE(style.pen().color(), QColor(255, 0, 0)) << i;
    EXPECT_NE(style.shape(), QCPScatterStyle::ssNone) << i;
    looks.emplace(style.pen().color().rgb(), int(style.shape()));
  }
  EXPECT_EQ(looks.size(), 14u);
  // The first six keep their own marker.
  EXPECT_EQ(curve(0)->scatterStyle().shape(), QCPScatterStyle::ssDisc);
  EXPECT_EQ(curve(5)->scatterStyle().shape(), QCPScatterStyle::ssDisc);
  EXPECT_NE(curve(6)->scatterStyle().shape(), QCPScatterStyle::ssDisc);
}

// Points crowded in the top right, where the legend used to be: it moves to
// the next corner that hides nothing, the top left.
TEST_F(AxesViewOptionsTest, TheLegendLeavesACrowdedCorner) {
  std::vector<double> x{0, 5}, y{5, 0};
  for (int i = 0; i < 10; ++i) {
    for (int j = 0; j < 10; ++j) {
      x.push_back(7.0 + 0.3 * i);
      y.push_back(7.0 + 0.3 * j);
    }
  }
  specimens(x, y, "ro", "crowded");
  drawWith(legendOn());
  EXPECT_EQ(legendCorner(), Qt::AlignTop | Qt::AlignLeft);
  EXPECT_EQ(pointsUnderLegend(), 0);
}

// A crowd in every corner, or lines through every corner (as a deformation
// grid draws, whose points all lie outside the legend): the legend goes
// outside the axis rectangle and covers nothing.
TEST_F(AxesViewOptionsTest, WhenEveryCornerHoldsDataTheLegendGoesOutside) {
  struct Crowd {
    double x0, y0;
    int n;
  };
  const Crowd crowds[] = {{7, 7, 16}, {0, 7, 13}, {0, 0, 10}, {7, 0, 7}};
  std::vector<double> cx, cy;
  for (const Crowd& c : crowds) {
    for (int i = 0; i < c.n; ++i) {
      for (int j = 0; j < c.n; ++j) {
        cx.push_back(c.x0 + 3.0 * i / (c.n - 1));
        cy.push_back(c.y0 + 3.0 * j / (c.n - 1));
      }
    }
  }
  struct Case {
    const char* name;
    std::function<void()> draw;
  };
  const Case cases[] = {
      {"crowds of points", [&] { specimens(cx, cy, "ro", "crowds"); }},
      {"two crossing lines",
       [&] {
         specimens({0, 10}, {0, 10}, "b-", "rising");
         specimens({0, 10}, {10, 0}, "r-", "falling");
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    axes_.cla();
    c.draw();
    drawWith(legendOn());
    for (int round = 0; round < 2; ++round) {  // the same however often it is drawn
      plot_.replot();
      ASSERT_TRUE(plot_.legend->visible());
      EXPECT_EQ(plot_.axisRect()->insetLayout()->elements(false).indexOf(plot_.legend), -1);
      EXPECT_FALSE(plot_.legend->outerRect().intersects(plot_.axisRect()->rect()));
      EXPECT_EQ(testing::coveredByLegend(plot_), 0);
    }
  }
  // A plot with room in a corner has its legend there again.
  axes_.cla();
  specimens({0, 5}, {5, 0}, "ro", "two");
  drawWith(legendOn());
  EXPECT_EQ(legendCorner(), Qt::AlignTop | Qt::AlignRight);
  EXPECT_EQ(testing::coveredByLegend(plot_), 0);
}

// A point near each corner: in a small plot the legend would cover one
// wherever it went, so it stands outside; in a large one the top right
// corner has room. The place follows the plot's size, both ways.
TEST_F(AxesViewOptionsTest, TheLegendIsPlacedAnewForEverySize) {
  specimens({0, 10, 1, 9, 1, 9}, {0, 10, 1, 1, 9, 9}, "ro", "near the corners");
  drawWith(legendOn());
  const auto inside = [this] {
    return plot_.axisRect()->insetLayout()->elements(false).indexOf(plot_.legend) >= 0;
  };
  const QSize sizes[] = {{400, 300}, {1200, 900}, {400, 300}};
  for (const QSize& size : sizes) {
    SCOPED_TRACE(std::to_string(size.width()) + " x " + std::to_string(size.height()));
    plot_.resize(size);
    plot_.setViewport(QRect(QPoint(0, 0), size));
    plot_.replot();
    EXPECT_EQ(inside(), size.width() > 400);
    if (inside()) {
      EXPECT_EQ(legendCorner(), Qt::AlignTop | Qt::AlignRight);
    }
    EXPECT_EQ(testing::coveredByLegend(plot_), 0);
  }
}

// A line through the top right corner: no point of it is there, but the
// legend goes to the top left all the same.
TEST_F(AxesViewOptionsTest, TheLegendLeavesACornerALineCrosses) {
  specimens({0, 10, 5}, {0, 0, 5}, "ro", "points");
  specimens({7, 10}, {10, 7}, "b-", "a line");
  drawWith(legendOn());
  EXPECT_EQ(legendCorner(), Qt::AlignTop | Qt::AlignLeft);
  EXPECT_EQ(testing::coveredByLegend(plot_), 0);
}

TEST_F(AxesViewOptionsTest, OnATieTheLegendStaysTopRight) {
  specimens({0, 5, 10}, {0, 5, 10}, "ro", "A");  // one point in each of two corners
  specimens({0, 10}, {10, 0}, "bo", "B");
  drawWith(legendOn());
  EXPECT_EQ(legendCorner(), Qt::AlignTop | Qt::AlignRight);
}

// With the grand mean drawn last anyway (the digit data), "means on top"
// still shows: the means are larger, with a thicker pen, on a white outline.
TEST_F(AxesViewOptionsTest, MeansOnTopDrawsTheMeansLargerAndOutlined) {
  Series& big = specimens({0, 5, 10}, {0, 5, 10}, "bo", "specimens");
  big.markerSize = 30.0;
  big.markerFilled = true;
  mean(5, 5, "k+", "mean", SeriesRole::kMean);
  mean(5, 5, "m+", "grand mean", SeriesRole::kGrandMean);

  drawWith(ViewOptions());
  const QImage plain = plot_.toPixmap(400, 300).toImage();
  const double size = curve(2)->scatterStyle().size();
  const double pen = curve(2)->scatterStyle().pen().widthF();
  const QPointF centre(plot_.xAxis->coordToPixel(5.0), plot_.yAxis->coordToPixel(5.0));
  drawWith(meansOnTop());
  const QImage onTop = plot_.toPixmap(400, 300).toImage();

  ASSERT_EQ(plot_.plottableCount(), 3);
  EXPECT_EQ(curve(2)->name(), QStringLiteral("grand mean"));
  EXPECT_DOUBLE_EQ(curve(2)->scatterStyle().size(), 2.0 * size);
  EXPECT_DOUBLE_EQ(curve(2)->scatterStyle().pen().widthF(), 2.0 * pen);
  EXPECT_DOUBLE_EQ(curve(1)->scatterStyle().size(), 2.0 * size);
  EXPECT_DOUBLE_EQ(curve(0)->scatterStyle().size(), markerPixels('o', 30.0));  // as it was
  EXPECT_EQ(curve(2)->scatterStyle().pen().color(), QColor::fromRgbF(0.75f, 0.0f, 0.75f));
  EXPECT_NE(plain, onTop);

  // Around the grand mean, on the blue disc under it, the outline is white.
  const auto whiteNearCentre = [&centre](const QImage& image) {
    int white = 0;
    for (int dx = -8; dx <= 8; ++dx) {
      for (int dy = -8; dy <= 8; ++dy) {
        const QColor c = image.pixelColor(int(centre.x()) + dx, int(centre.y()) + dy);
        if (c.red() > 230 && c.green() > 230 && c.blue() > 230) ++white;
      }
    }
    return white;
  };
  EXPECT_EQ(whiteNearCentre(plain), 0);
  EXPECT_GT(whiteNearCentre(onTop), 10);
}

// All options off: every series as the model says, the legend at top right
// with an entry for every labelled series.
TEST_F(AxesViewOptionsTest, AllOffDrawsEverySeriesAsTheModelSays) {
  specimens({0, 1}, {0, 1}, "ro", "A");
  specimens({2, 3}, {2, 3}, "ro", "A");
  specimens({4, 10}, {4, 10}, "ro", "B");
  mean(1, 1, "k+", "mean of A", SeriesRole::kMean);
  mean(2, 2, "m+", "grand mean", SeriesRole::kGrandMean);
  for (int i = 0; i < 4; ++i) specimens({9.0 + 0.1 * i}, {9.0}, "g.", "");
  drawWith(ViewOptions());

  ASSERT_EQ(plot_.plottableCount(), 9);
  const QColor expected[] = {QColor(255, 0, 0), QColor(255, 0, 0), QColor(255, 0, 0),
                             QColor(0, 0, 0), QColor::fromRgbF(0.75f, 0.0f, 0.75f)};
  for (int i = 0; i < 5; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(typeid(*curve(i)), typeid(QCPCurve));
    EXPECT_EQ(colorOf(i), expected[i]);
    EXPECT_DOUBLE_EQ(curve(i)->scatterStyle().size(), 4.0);
    EXPECT_DOUBLE_EQ(curve(i)->scatterStyle().pen().widthF(), 1.0);
  }
  EXPECT_EQ(colorOf(5), QColor::fromRgbF(0.0f, 0.5f, 0.0f));
  EXPECT_EQ(plot_.legend->itemCount(), 5);
  EXPECT_FALSE(plot_.legend->visible());
  EXPECT_EQ(legendCorner(), Qt::AlignTop | Qt::AlignRight);
}

}  // namespace
}  // namespace morvane::gui
