// SPDX-License-Identifier: GPL-3.0-or-later
// The specimens of the loaded groups fitted onto a grand mean and projected
// into the tangent space at it: where the principal components of shape and
// the comparison of the groups' disparities both start, so that the two see
// the same coordinates.
//
// The fit is the partial Procrustes fit (getpsup: centred, scaled to unit
// centroid size, turned onto the grand mean mu, itself centred and of unit
// size), and the projection the orthogonal one onto the plane that touches the
// sphere of unit-size shapes at mu: x -> mu + (I - mu mu') x. The deviations
// (I - mu mu') x are Kent's partial tangent coordinates; the Euclidean distance
// of two points on the plane is the Procrustes distance of tangent space.
#pragma once

#include <string_view>
#include <vector>

#include "disparity/groups.h"
#include "platform/types.h"

namespace morvane {

struct TangentCoordinates {
  RowVector grandmean;        // the reference (2k + 1, trailing number as given),
                              // centred and scaled to unit centroid size: mu
  Matrix tangent;             // n x 2k, x1 y1 ... xk yk: the specimens' points on
                              // the tangent plane at mu, group by group in order
  std::vector<int> group;     // per specimen: its group (0-based)
  std::vector<int> specimen;  // per specimen: its row in the group (1-based)
};

// Throws Error naming the first group whose width differs from group 1's, and
// one saying "<what> needs at least three landmarks, ..." unless the rows hold
// at least three landmarks and a trailing number (an odd width of at least 7).
// what names the analysis ("The morphospace"). No groups pass.
void checkLandmarkRows(GroupsRef groups, std::string_view what);

// Every specimen of groups (rows of one width 2k + 1 that checkLandmarkRows
// passes) fitted onto grandmean (a row of that width) and projected. The grand
// mean need not be centred or of unit size: it is made so (only its shape is
// used). Throws Error for a grand mean of another width or whose landmarks all
// coincide (or hold a coordinate that is not a number), and for a specimen
// that cannot be fitted (its landmarks all coincide, or a coordinate is not a
// finite number), naming it and its group.
TangentCoordinates tangentCoordinates(GroupsRef groups, const RowRef& grandmean);

// Rows (of the width 2k + 1 of mu) fitted onto mu and projected as
// tangentCoordinates does, one point (2k) each, into points; mu as
// TangentCoordinates::grandmean gives it (centred, unit size), block working
// storage. Throws Error for a row that cannot be fitted.
void tangentPointsInto(const MatrixRef& rows, const RowRef& mu, Matrix& block, Matrix& points);

}  // namespace morvane
