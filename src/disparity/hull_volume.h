// SPDX-License-Identifier: GPL-3.0-or-later
// The volume of the convex hull of a group's points in q dimensions, by qhull
// (the reentrant library, libqhull_r): one of the disparity metrics
// (disparity/disparity_metrics.h).
#pragma once

#include "platform/types.h"

namespace morvane {

// points: n x q, one specimen a row. Returns the q-dimensional volume of
// their convex hull (for q = 1 the range). Throws Error for fewer than q + 1
// specimens, no axis or more than kMostHullAxes, a coordinate that is not a
// finite number, and for points whose hull has no volume: when they lie in
// fewer than q dimensions (or so near it that qhull cannot tell), saying so
// with qhull's own reason.
double hullVolume(const MatrixRef& points);

}  // namespace morvane
