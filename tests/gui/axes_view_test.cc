// Drawing the plot model with QCustomPlot: marker shapes, lines, fill, the
// visibility of the axes, equal scales and the title.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include <qcustomplot.h>

#include "display/plot.h"
#include "gui/axes_view.h"

namespace morvane::gui {
namespace {

struct MarkerCase {
  char marker;
  QCPScatterStyle::ScatterShape shape;
};

TEST(ScatterShape, EachMarkerLetterHasItsShape) {
  const std::vector<MarkerCase> cases = {
      {'o', QCPScatterStyle::ssCircle},   {'+', QCPScatterStyle::ssPlus},
      {'.', QCPScatterStyle::ssDisc},     {'*', QCPScatterStyle::ssStar},
      {'x', QCPScatterStyle::ssCross},    {'s', QCPScatterStyle::ssSquare},
      {'d', QCPScatterStyle::ssDiamond},  {'^', QCPScatterStyle::ssTriangle},
      {'v', QCPScatterStyle::ssTriangleInverted},
      {'<', QCPScatterStyle::ssCustom},   {'>', QCPScatterStyle::ssCustom},
      {'p', QCPScatterStyle::ssCustom},   {'h', QCPScatterStyle::ssCustom},
      {'\0', QCPScatterStyle::ssNone},
  };
  for (const MarkerCase& c : cases) {
    SCOPED_TRACE(std::string("marker '") + c.marker + "'");
    EXPECT_EQ(scatterShape(c.marker), c.shape);
  }
}

TEST(ScatterShape, SizesArePointsAtNinetySixDotsPerInch) {
  EXPECT_DOUBLE_EQ(markerPixels('o', 6.0), 8.0);   // 6 pt = 8 px
  EXPECT_DOUBLE_EQ(markerPixels('.', 12.0), 16.0 / 3.0);
  EXPECT_DOUBLE_EQ(markerPixels('.', 3.0), 2.0);   // never below two pixels
  EXPECT_DOUBLE_EQ(linePixels(3.0), 4.0);
  EXPECT_DOUBLE_EQ(linePixels(0.1), 1.0);          // never below one pixel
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

}  // namespace
}  // namespace morvane::gui
