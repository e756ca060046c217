// SPDX-License-Identifier: GPL-3.0-or-later
// Estimates of missing landmarks.
//
// A specimen is a row x1 y1 ... xk yk s; landmark i is missing when its x or
// its y is NaN. A specimen is complete when no landmark is missing. Both
// methods leave the known landmarks and the trailing number as they are and
// write estimates in the missing places.
//
// Thin-plate spline. The reference is the full Procrustes mean of complete
// specimens (fullProcrustesMean). It is fitted onto the specimen by the known
// landmarks: the similarity (scale, rotation, translation) that brings the
// reference's known landmarks closest, in the least-squares sense, to the
// specimen's. The thin-plate spline that maps the fitted reference's known
// landmarks exactly onto the specimen's then carries the fitted reference's
// missing landmarks over: those are the estimates. The spline holds an affine
// part, so a specimen that is a similarity (or any affine) image of the
// reference gets its missing landmarks back exactly.
//
// Regression. The complete specimens are superimposed: each centred, scaled
// to unit centroid size and turned onto their full Procrustes mean mu (of
// unit size). The specimen is fitted onto mu by its known landmarks (the
// similarity that brings them closest to mu's). Over the complete specimens,
// the coordinates of the specimen's missing landmarks are regressed (least
// squares, with an intercept) on those of its known landmarks; the fitted
// specimen's known coordinates predict its missing ones, which the inverse of
// its fit takes back to its own frame.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "disparity/resampling.h"
#include "platform/types.h"

namespace morvane {

enum class EstimationMethod { ThinPlateSpline, Regression };

// "thin-plate spline" or "regression", as the reports name them.
std::string estimationMethodName(EstimationMethod method);
// The method of that name; Error for a name that is neither.
EstimationMethod estimationMethodNamed(const std::string& name);

// The full Procrustes mean shape of complete rows (width 2k + 1, at least
// one): with each row's landmarks as a centred complex vector z_i, the unit
// eigenvector of the largest eigenvalue of sum_i z_i z_i* / (z_i* z_i), as a
// row x1 y1 ... xk yk 0 (centred, unit centroid size). It is the mean that
// iterated full Procrustes fitting settles on, computed at once to the last
// digits, so it does not depend on the order of the rows. Its rotation is
// fixed by putting the first landmark away from the centre on the positive x
// axis. Throws Error for an even width, fewer than three landmarks, no rows,
// or a row without extent.
RowVector fullProcrustesMean(const MatrixRef& complete);

// Landmark numbers as the messages write them: "1, 5, 8".
std::string landmarkList(const std::vector<int>& landmarks);

// The missing landmarks of a specimen row (width 2k + 1), 1-based and
// ascending.
std::vector<int> missingLandmarks(const RowRef& specimen);

// The specimen (width 2k + 1) with its missing landmarks estimated by the
// spline from reference (a complete row of the same width). Throws Error for
// widths that differ, a reference with a missing landmark, or fewer than
// three known landmarks.
RowVector estimateBySpline(const RowRef& specimen, const RowRef& reference);

// The regression of one set of complete specimens, ready for many specimens:
// the superimposition and the cross-products of the superimposed coordinates
// are formed once, each pattern of missing landmarks solved (at the size of
// its own known landmarks) when it is first met.
class RegressionEstimator {
 public:
  // complete: at least two complete rows of one width 2k + 1, k >= 3.
  // Throws Error otherwise.
  explicit RegressionEstimator(const MatrixRef& complete);
  // The same with the complete specimens' full Procrustes mean already known
  // (fullProcrustesMean's row, up to its rotation; an empty row: not known).
  RegressionEstimator(const MatrixRef& complete, const RowRef& mean);
  ~RegressionEstimator();
  RegressionEstimator(RegressionEstimator&&) noexcept;
  RegressionEstimator& operator=(RegressionEstimator&&) noexcept;

  // The specimen with its missing landmarks estimated. Throws Error for
  // another width, fewer than three known landmarks, or when there are no
  // more complete specimens than the regression has coefficients (two per
  // known landmark and the intercept).
  RowVector estimate(const RowRef& specimen) const;

 private:
  struct Model;
  std::unique_ptr<Model> model_;
};

// A group with every missing landmark estimated.
struct CompletedGroup {
  Matrix rows;                              // the group, completed
  std::vector<std::vector<int>> estimated;  // per specimen: its landmarks estimated
  int estimatedCount = 0;                   // landmarks estimated in all
  int incompleteSpecimens = 0;
  bool pooledReference = false;  // the group had fewer than two complete specimens:
                                 // the spline's reference or the regression came
                                 // from pooled
};

// Estimates the missing landmarks of every specimen of group with method,
// from the group's own complete specimens, or, when it has fewer than two,
// from pooled (the complete specimens of all groups; rows of the same width,
// any number). A group without missing landmarks comes back as it is. name:
// the group's file name, for the messages. Throws Error naming the file, the
// specimen (1-based) and the landmark for a specimen with fewer than three
// known landmarks, a landmark missing in every specimen of the group, and
// when neither the group nor pooled has two complete specimens; and what the
// methods throw.
CompletedGroup completeGroup(const MatrixRef& group, EstimationMethod method,
                             const MatrixRef& pooled, const std::string& name);

// How a group's landmarks estimated at load are estimated again inside every
// replicate (Reestimate). group: its rows as estimated at load (width
// 2k + 1); estimated: per specimen, its landmarks (1-based) estimated at
// load. A replicate's drawn specimens with estimates have them made again by
// method from the complete specimens of from: the spline from their full
// Procrustes mean, the regression from their superimposition; a specimen
// drawn more than once gets one estimate. Where from holds fewer than two
// complete specimens, or too few for the regression, the estimates made at
// load stand. The trailing number stays the one of the load. An empty
// function when nothing was estimated.
Reestimate replicateEstimation(Matrix group, std::vector<std::vector<int>> estimated,
                               EstimationMethod method);
// The same with a method per specimen (for specimens pooled from groups
// estimated by different methods).
Reestimate replicateEstimation(Matrix group, std::vector<std::vector<int>> estimated,
                               std::vector<EstimationMethod> methods);

}  // namespace morvane
