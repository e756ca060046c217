// SPDX-License-Identifier: GPL-3.0-or-later
// The thin-plate spline as a map of the plane, and the deformation grid drawn
// with it: landmarks go exactly onto their targets, affine targets give
// affine maps, and a target equal to the reference leaves the grid as it was
// laid out.
#include "splines/deformation_grid.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "platform/error.h"
#include "test_support.h"

namespace morvane {
namespace {

using morvane::testing::expectError;

Landmarks landmarks(std::initializer_list<Eigen::Vector2d> points) {
  Landmarks out(2, static_cast<Eigen::Index>(points.size()));
  Eigen::Index i = 0;
  for (const Eigen::Vector2d& p : points) out.col(i++) = p;
  return out;
}

// Seven landmarks of an irregular outline, about 2 wide and 1 high, and a
// target that bends them.
Landmarks referenceLandmarks() {
  return landmarks(
      {{0.0, 0.0}, {0.7, -0.2}, {1.6, 0.1}, {2.0, 0.5}, {1.3, 0.8}, {0.4, 0.7}, {0.9, 0.3}});
}

Landmarks bentLandmarks() {
  Landmarks to = referenceLandmarks();
  to(1, 6) += 0.15;
  to(0, 3) -= 0.1;
  to(1, 0) -= 0.05;
  return to;
}

// An affine map of the plane: A p + b.
const Eigen::Matrix2d kA = (Eigen::Matrix2d() << 1.3, 0.4, -0.2, 0.8).finished();
const Eigen::Vector2d kB(3.0, -1.5);

TEST(SplineMap, LandmarksGoExactlyOntoTheTarget) {
  const Landmarks from = referenceLandmarks();
  const Landmarks to = bentLandmarks();
  const SplineMap map(from, to);
  for (Eigen::Index i = 0; i < from.cols(); ++i) {
    EXPECT_EQ(map(from.col(i)), Eigen::Vector2d(to.col(i))) << "landmark " << i + 1;
    // And the solution itself takes points next to them there.
    const Eigen::Vector2d near = from.col(i) + Eigen::Vector2d(1e-9, -1e-9);
    EXPECT_LT((map(near) - to.col(i)).norm(), 1e-8) << "landmark " << i + 1;
  }
}

TEST(SplineMap, AnAffineTargetGivesThatMapEverywhere) {
  const Landmarks from = referenceLandmarks();
  const Landmarks to = (kA * from).colwise() + kB;
  const SplineMap map(from, to);
  for (const Eigen::Vector2d& p : {Eigen::Vector2d(0.3, 0.2), Eigen::Vector2d(-1.0, 2.0),
                                   Eigen::Vector2d(5.0, -3.0), Eigen::Vector2d(1.1, 0.45)}) {
    EXPECT_LT((map(p) - (kA * p + kB)).norm(), 1e-12) << p.transpose();
  }
}

// The landmarks of a square symmetric about the diagonal y = x, one corner
// pulled out along it: the map commutes with the mirror in the diagonal.
TEST(SplineMap, KeepsTheSymmetryOfReferenceAndTarget) {
  const Landmarks from = landmarks({{-1, -1}, {1, -1}, {1, 1}, {-1, 1}, {0.2, 0.2}});
  Landmarks to = from;
  to.col(2) << 1.3, 1.3;
  const SplineMap map(from, to);
  for (const Eigen::Vector2d& p :
       {Eigen::Vector2d(0.5, -0.3), Eigen::Vector2d(-2.0, 0.7), Eigen::Vector2d(0.9, 0.1)}) {
    const Eigen::Vector2d mirrored(p.y(), p.x());
    const Eigen::Vector2d image = map(p);
    EXPECT_LT((map(mirrored) - Eigen::Vector2d(image.y(), image.x())).norm(), 1e-13);
  }
  // Points on the diagonal stay on it, and the pulled corner drags its
  // neighbourhood outwards.
  const Eigen::Vector2d d = map(Eigen::Vector2d(0.7, 0.7));
  EXPECT_NEAR(d.x(), d.y(), 1e-13);
  EXPECT_GT(d.x(), 0.7);
}

TEST(SplineMap, Refusals) {
  const Landmarks from = referenceLandmarks();
  expectError([&] { SplineMap(from, from.leftCols(6)); },
              "The spline needs the same landmarks on both shapes; one has 7 and the other 6");
  expectError([&] { SplineMap(from.leftCols(2), from.leftCols(2)); },
              "A thin-plate spline needs at least three landmarks, the shapes have 2");
  Landmarks twice = from;
  twice.col(5) = twice.col(2);
  expectError([&] { SplineMap(twice, from); },
              "Landmarks 3 and 6 of the reference shape coincide, so no spline maps them apart");
  const Landmarks line = landmarks({{0, 0}, {1, 2}, {2, 4}, {-1, -2}});
  expectError([&] { SplineMap(line, line); },
              "The landmarks of the reference shape all lie on one line, so no spline maps the "
              "plane from them");
  Landmarks nan = from;
  nan(1, 4) = std::numeric_limits<double>::quiet_NaN();
  expectError([&] { SplineMap(from, nan); },
              "A landmark of the shapes for the spline is not a finite number");
  expectError([&] { SplineMap(nan, from); }, "is not a finite number");
}

// The grid as laid out before the map, by the rule the header states: the
// extent of from with a margin of a tenth of its width and height, `cells`
// square cells across the longer side, enough to cover the shorter (centred).
std::vector<std::vector<Eigen::Vector2d>> laidOut(const Landmarks& from, int cells, int samples,
                                                  int shorterCells) {
  const Eigen::Vector2d low = from.rowwise().minCoeff();
  const Eigen::Vector2d high = from.rowwise().maxCoeff();
  const Eigen::Vector2d size = 1.2 * (high - low);
  const Eigen::Vector2d edge = low - 0.1 * (high - low);
  const int longer = size.x() >= size.y() ? 0 : 1;
  const double side = size(longer) / cells;
  Eigen::Vector2i count;
  count(longer) = cells;
  count(1 - longer) = shorterCells;
  const Eigen::Vector2d origin = edge + 0.5 * (size - side * count.cast<double>());
  std::vector<std::vector<Eigen::Vector2d>> lines;
  for (int axis = 0; axis < 2; ++axis) {
    const int other = 1 - axis;
    for (int i = 0; i <= count(axis); ++i) {
      std::vector<Eigen::Vector2d> line;
      for (int t = 0; t <= count(other) * samples; ++t) {
        Eigen::Vector2d p;
        p(axis) = origin(axis) + side * i;
        p(other) = origin(other) + side * t / samples;
        line.push_back(p);
      }
      lines.push_back(line);
    }
  }
  return lines;
}

void expectSameLines(const std::vector<std::vector<Eigen::Vector2d>>& got,
                     const std::vector<std::vector<Eigen::Vector2d>>& expected, double tolerance) {
  ASSERT_EQ(got.size(), expected.size());
  for (std::size_t i = 0; i < got.size(); ++i) {
    ASSERT_EQ(got[i].size(), expected[i].size()) << "line " << i;
    for (std::size_t t = 0; t < got[i].size(); ++t) {
      EXPECT_LT((got[i][t] - expected[i][t]).norm(), tolerance) << "line " << i << ", point " << t;
    }
  }
}

TEST(DeformationGrid, TheReferenceItselfLeavesTheGridAsLaidOut) {
  const Landmarks from = referenceLandmarks();
  // 2.4 x 1.2 with the margins: 12 cells of 0.2 across, 6 up.
  const DeformationGrid grid = deformationGrid(from, from);
  EXPECT_EQ(grid.lines.size(), 13u + 7u);
  EXPECT_EQ(grid.lines.front().size(), 6u * 8u + 1u);
  EXPECT_EQ(grid.lines.back().size(), 12u * 8u + 1u);
  expectSameLines(grid.lines, laidOut(from, 12, 8, 6), 1e-13);
  EXPECT_EQ(grid.from, from);
  EXPECT_EQ(grid.to, from);
}

TEST(DeformationGrid, MagnificationZeroLeavesTheGridAsLaidOut) {
  const Landmarks from = referenceLandmarks();
  const DeformationGrid grid = deformationGrid(from, bentLandmarks(), 0.0, 5, 3);
  EXPECT_EQ(grid.to, from);
  // 2.4 x 1.2: 5 cells of 0.48 across, 3 up (1.44 high, centred).
  expectSameLines(grid.lines, laidOut(from, 5, 3, 3), 1e-13);
}

TEST(DeformationGrid, ATallerReferenceTakesItsCellsUpwards) {
  Landmarks from = referenceLandmarks();
  from.row(0).swap(from.row(1));
  const DeformationGrid grid = deformationGrid(from, from, 1.0, 4, 2);
  expectSameLines(grid.lines, laidOut(from, 4, 2, 2), 1e-13);
  EXPECT_EQ(grid.lines.size(), 3u + 5u);
}

// An affine target maps the grid affinely: every line straight, its samples
// evenly spaced, and parallel lines evenly spaced.
TEST(DeformationGrid, AnAffineTargetGivesStraightEvenlySpacedLines) {
  const Landmarks from = referenceLandmarks();
  const Landmarks to = (kA * from).colwise() + kB;
  const DeformationGrid grid = deformationGrid(from, to);
  ASSERT_EQ(grid.lines.size(), 20u);
  for (std::size_t i = 0; i < grid.lines.size(); ++i) {
    const std::vector<Eigen::Vector2d>& line = grid.lines[i];
    const Eigen::Vector2d step = line[1] - line[0];
    for (std::size_t t = 1; t < line.size(); ++t) {
      EXPECT_LT((line[t] - line[t - 1] - step).norm(), 1e-12) << "line " << i << ", point " << t;
    }
  }
  // The first points of the lines of constant x (0 .. 12), and of those of
  // constant y (13 .. 19), step evenly.
  for (const auto& [first, last] : {std::pair{0, 12}, std::pair{13, 19}}) {
    const Eigen::Vector2d step = grid.lines[first + 1][0] - grid.lines[first][0];
    for (int i = first + 1; i <= last; ++i) {
      EXPECT_LT((grid.lines[i][0] - grid.lines[i - 1][0] - step).norm(), 1e-12) << "line " << i;
    }
  }
  // And the whole grid is the laid-out grid under the map.
  std::vector<std::vector<Eigen::Vector2d>> expected = laidOut(from, 12, 8, 6);
  for (auto& line : expected) {
    for (Eigen::Vector2d& p : line) p = kA * p + kB;
  }
  expectSameLines(grid.lines, expected, 1e-12);
}

TEST(DeformationGrid, MagnifiesTheDifferences) {
  const Landmarks from = referenceLandmarks();
  const Landmarks to = bentLandmarks();
  const DeformationGrid grid = deformationGrid(from, to, 3.0);
  EXPECT_TRUE(grid.to.isApprox(from + 3.0 * (to - from), 1e-15));
  const SplineMap map(from, grid.to);
  const std::vector<std::vector<Eigen::Vector2d>> plain = laidOut(from, 12, 8, 6);
  for (std::size_t i = 0; i < plain.size(); ++i) {
    for (std::size_t t = 0; t < plain[i].size(); ++t) {
      EXPECT_LT((grid.lines[i][t] - map(plain[i][t])).norm(), 1e-13);
    }
  }
}

TEST(DeformationGrid, Refusals) {
  const Landmarks from = referenceLandmarks();
  expectError([&] { deformationGrid(from, from, 1.0, 0); },
              "A deformation grid needs at least one cell and one sample a cell; asked for 0 "
              "cells and 8 samples");
  expectError([&] { deformationGrid(from, from, 1.0, 12, 0); }, "asked for 12 cells and 0 samples");
  expectError([&] { deformationGrid(from, from.leftCols(5)); },
              "The spline needs the same landmarks on both shapes");
  expectError([&] { deformationGrid(from, from, std::numeric_limits<double>::infinity()); },
              "not a finite number");
}

// A grid no figure can draw is refused, with the bound of the magnification
// or the reason its points cannot be drawn.
TEST(DeformationGrid, RefusesWhatCannotBeDrawn) {
  const Landmarks from = referenceLandmarks();
  const Landmarks to = bentLandmarks();
  EXPECT_EQ(deformationGrid(from, to, kMostGridMagnification).lines.size(), 20u);
  struct Case {
    const char* label;
    Landmarks to;
    double magnification;
    const char* message;
  };
  const Case cases[] = {
      {"beyond the bound", to, 1e300,
       "A deformation grid's magnification must be at most 1e+06; asked for 1e+300"},
      {"just beyond it", to, 1.000001e6,
       "A deformation grid's magnification must be at most 1e+06; asked for 1e+06"},
      {"negative", to, -2e6,
       "A deformation grid's magnification must be at most 1e+06; asked for -2e+06"},
      // The reference scaled to just short of the largest double: the
      // landmarks are finite, the grid's margins beyond them are not.
      {"points overflow",
       from * (0.95 * std::numeric_limits<double>::max() / from.cwiseAbs().maxCoeff()), 1.0,
       "The deformation grid at magnification 1 has points that are not finite numbers, so "
       "no figure can draw it"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    expectError([&] { deformationGrid(from, c.to, c.magnification); }, c.message);
  }
}

}  // namespace
}  // namespace morvane
