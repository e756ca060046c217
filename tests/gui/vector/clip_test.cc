// SPDX-License-Identifier: GPL-3.0-or-later
// Cutting shapes at a clip's edge, on known answers: segments against a
// rectangle, stroke runs drawn back by half the width where they were cut, and
// outlines that need no cut left whole.
#include "gui/vector/clip.h"

#include <gtest/gtest.h>

#include <vector>

namespace morvane::gui {
namespace {

struct Piece {
  std::vector<QPointF> points;  // a polygon; empty for a path
  bool closed = false;
  Paint paint;
};

struct Collect final : CutSink {
  void polygon(const QPointF* p, int count, bool closed, const Paint& paint) override {
    pieces.push_back({std::vector<QPointF>(p, p + count), closed, paint});
  }
  void path(const QPainterPath&, const Paint& paint) override {
    pieces.push_back({{}, false, paint});
  }
  std::vector<Piece> pieces;
};

const QRectF kBox(0.0, 0.0, 10.0, 10.0);

Paint stroke(double width, Qt::PenCapStyle cap) {
  Paint p;
  p.strokes = true;
  p.stroke = 0xff000000;
  p.width = width;
  p.cap = cap;
  return p;
}

TEST(ClipSegment, KeepsTheStretchInsideTheRectangle) {
  struct Case {
    const char* name;
    QPointF a, b;
    bool inside;
    double t0, t1;
  };
  const std::vector<Case> cases = {
      {"across", {-10, 5}, {20, 5}, true, 1.0 / 3.0, 2.0 / 3.0},
      {"wholly inside", {1, 1}, {9, 9}, true, 0.0, 1.0},
      {"parallel outside", {-5, 11}, {15, 11}, false, 0.0, 0.0},
      {"beyond a corner", {9, 13}, {13, 9}, false, 0.0, 0.0},
      {"touching a corner", {8, 12}, {12, 8}, true, 0.5, 0.5},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    double t0 = -1.0, t1 = -1.0;
    ASSERT_EQ(clipSegment(c.a, c.b, kBox, t0, t1), c.inside);
    if (!c.inside) continue;
    EXPECT_DOUBLE_EQ(t0, c.t0);
    EXPECT_DOUBLE_EQ(t1, c.t1);
  }
}

TEST(CutStroke, DrawsCutEndsBackByHalfTheWidth) {
  QPainterPath line;
  line.moveTo(-10, 5);
  line.lineTo(20, 5);
  struct Case {
    Qt::PenCapStyle cap;
    double from, to;  // x of the run's ends
  };
  for (const Case& c :
       {Case{Qt::FlatCap, 0, 10}, Case{Qt::SquareCap, 1, 9}, Case{Qt::RoundCap, 1, 9}}) {
    SCOPED_TRACE(c.cap);
    Collect sink;
    cutStroke(line, kBox, stroke(2.0, c.cap), sink);
    ASSERT_EQ(sink.pieces.size(), 1u);
    const Piece& run = sink.pieces[0];
    EXPECT_FALSE(run.closed);
    ASSERT_EQ(run.points.size(), 2u);
    EXPECT_EQ(run.points[0], QPointF(c.from, 5));
    EXPECT_EQ(run.points[1], QPointF(c.to, 5));
  }
}

TEST(CutStroke, ADashedRunKeepsItsPatternWhereItWasCut) {
  QPainterPath line;
  line.moveTo(-4, 5);
  line.lineTo(20, 5);
  Paint dashed = stroke(1.0, Qt::FlatCap);
  dashed.dashes = {3.0, 2.0};
  Collect sink;
  cutStroke(line, kBox, dashed, sink);
  ASSERT_EQ(sink.pieces.size(), 1u);
  EXPECT_DOUBLE_EQ(sink.pieces[0].paint.dashOffset, 4.0);  // 4 pixels of the line lie before
}

TEST(CutStroke, AnOutlineInsideStaysOneClosedPolygon) {
  QPainterPath square;
  square.addRect(2, 2, 4, 4);
  Collect sink;
  cutStroke(square, kBox, stroke(1.0, Qt::SquareCap), sink);
  ASSERT_EQ(sink.pieces.size(), 1u);
  EXPECT_TRUE(sink.pieces[0].closed);
  EXPECT_EQ(sink.pieces[0].points.size(), 4u);
}

TEST(CutStroke, AnOutlineAcrossTheEdgeIsOneRunAroundItsStart) {
  // Starts inside, leaves through the right edge and comes back: the run that
  // ends the outline goes on into the one that starts it.
  QPainterPath shape;
  shape.moveTo(5, 5);
  shape.lineTo(15, 5);
  shape.lineTo(15, 8);
  shape.lineTo(5, 8);
  shape.closeSubpath();
  Collect sink;
  cutStroke(shape, kBox, stroke(1.0, Qt::FlatCap), sink);
  ASSERT_EQ(sink.pieces.size(), 1u);
  const std::vector<QPointF> expected = {{10, 8}, {5, 8}, {5, 5}, {10, 5}};
  EXPECT_EQ(sink.pieces[0].points, expected);
}

TEST(Cut, FillsWhatIsInsideThenStrokesTheRuns) {
  QPainterPath shape;
  shape.addRect(5, 2, 10, 4);
  Paint paint = stroke(1.0, Qt::FlatCap);
  paint.fills = true;
  paint.fill = 0xffff0000;
  DeviceClip clip;
  clip.path.addRect(kBox);
  clip.rect = kBox;
  Collect sink;
  cut(shape, paint, clip, sink);
  ASSERT_EQ(sink.pieces.size(), 2u);
  const Piece& fill = sink.pieces[0];
  EXPECT_TRUE(fill.points.empty());  // a path
  EXPECT_TRUE(fill.paint.fills);
  EXPECT_FALSE(fill.paint.strokes);
  EXPECT_EQ(fill.paint.fill, paint.fill);
  const Piece& run = sink.pieces[1];
  EXPECT_FALSE(run.paint.fills);
  EXPECT_TRUE(run.paint.strokes);
  EXPECT_EQ(run.points.size(), 4u);  // the outline's run around its start, as above
}

}  // namespace
}  // namespace morvane::gui
