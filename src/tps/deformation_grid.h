// The thin-plate spline as a map of the plane, and the deformation grid it
// draws: a regular grid over a reference configuration, each line sampled and
// mapped onto a target.
#pragma once

#include <vector>

#include <Eigen/Core>

#include "tps/thin_plate_spline.h"

namespace morvane {

// The interpolating spline from `from` onto `to` (k >= 3 landmarks each, as
// columns): maps every landmark of from exactly onto to's, and any point of
// the plane between. Throws Error for different landmark counts, fewer than
// three landmarks, or coincident landmarks of from.
class SplineMap {
 public:
  SplineMap(const Landmarks& from, const Landmarks& to);
  Eigen::Vector2d operator()(const Eigen::Vector2d& p) const;

 private:
  Landmarks from_;
  Eigen::Matrix<double, Eigen::Dynamic, 2> w_;  // k x 2 non-affine weights
  Eigen::Matrix<double, 3, 2> a_;               // affine part: [1 x y] -> x', y'
};

struct DeformationGrid {
  std::vector<std::vector<Eigen::Vector2d>> lines;  // each a polyline, mapped
  Landmarks from;                                    // the reference landmarks
  Landmarks to;                                      // the target, magnified
};

// The grid over from's extent (a margin of a tenth on each side), `cells`
// cells across its longer side and square cells, each line sampled at
// `samples` points per cell and mapped through the spline onto
// from + magnification * (to - from).
DeformationGrid deformationGrid(const Landmarks& from, const Landmarks& to,
                                double magnification = 1.0, int cells = 12, int samples = 8);

}  // namespace morvane
