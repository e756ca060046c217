// SPDX-License-Identifier: GPL-3.0-or-later
// The thin-plate spline as a map of the plane, and the deformation grid it
// draws: a regular grid over a reference configuration, each line sampled and
// mapped onto a target.
#pragma once

#include <vector>

#include <Eigen/Core>

#include "splines/thin_plate_spline.h"

namespace morvane {

// The interpolating spline from `from` onto `to` (k >= 3 landmarks each, as
// columns), the SplineInterpolant solved with full pivoting, for shapes that
// have been checked: maps every landmark of from exactly onto to's, and any
// point of the plane between. Throws Error for different landmark counts,
// fewer than three landmarks, or coincident landmarks of from; also for
// landmarks of from that all lie on one line (L is then singular too) and for
// coordinates that are not finite numbers.
class SplineMap {
 public:
  SplineMap(const Landmarks& from, const Landmarks& to);
  // The image of p.
  Eigen::Vector2d operator()(const Eigen::Vector2d& p) const;

 private:
  SplineInterpolant spline_;
};

struct DeformationGrid {
  std::vector<std::vector<Eigen::Vector2d>> lines;  // each a polyline, mapped
  Landmarks from;                                   // the reference landmarks
  Landmarks to;                                     // the target, magnified
};

// The largest magnification of a grid. Shapes superimposed are of unit
// size, so their differences magnified a million times already carry the
// grid far beyond the landmarks' extent; beyond it, the spline's sums lose
// the precision that draws them, or overflow.
constexpr double kMostGridMagnification = 1e6;

// The grid over from's extent (a margin of a tenth on each side), `cells`
// cells across its longer side and square cells, each line sampled at
// `samples` points per cell and mapped through the spline onto
// from + magnification * (to - from).
//
// The margins are a tenth of the extent's width at the left and right and a
// tenth of its height at the bottom and top. The shorter side gets as many
// cells as it takes to cover it, the grid centred on the extent there. The
// lines come as the grid has them before the map: first those of constant x,
// left to right, each from the bottom up, then those of constant y, bottom
// to top, each from left to right; a line across c cells has c * samples + 1
// points. Throws Error for cells or samples below 1, for a magnification
// beyond kMostGridMagnification either way, for a grid whose points are not
// all finite numbers (which no figure can draw), and as SplineMap does.
DeformationGrid deformationGrid(const Landmarks& from, const Landmarks& to,
                                double magnification = 1.0, int cells = 12, int samples = 8);

}  // namespace morvane
