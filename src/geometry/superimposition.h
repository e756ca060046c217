// Procrustes superimposition of specimens onto one reference.
//
// x is n x m (m = 2k + 1, specimens first), xref one reference row of at least
// m - 1 numbers (reference second). The reference is used as given: it is
// neither centred nor scaled. Every fitted row is centred, so a translation of
// the reference does not matter; its scale matters only to the full fit. The
// trailing column of x passes through unchanged. An even width or an empty x
// throws Error.
#pragma once

#include "platform/types.h"

namespace morvane {

// Partial fit: each row centred, scaled to unit centroid size and rotated by
// the angle that minimises its summed squared distance to xref. Returns n x m.
Matrix getpsup(const MatrixRef& x, const RowRef& xref);

// Full fit: each row centred, scaled to unit centroid size, then rotated and
// rescaled by least squares onto xref (in complex notation z (z* w)/(z* z)).
// A fitted row's centroid size is |xref| cos(rho), not 1. Returns n x m.
Matrix getfullpsup(const MatrixRef& x, const RowRef& xref);

// Row kernels of the two fits, shared with the consensus iteration and the
// distances. Each works in place on one contiguous row of k landmarks (the
// trailing number is not touched) and allocates nothing. Not for use outside
// geometry/.
namespace detail {

// Step one of both fits: subtract the row's centroid from its landmarks, then
// divide them by the centroid size of the centred row (recomputed, so the
// tiny centroid left by rounding enters as it does everywhere else).
void centreAndScaleRow(double* row, Eigen::Index k);

// The full least-squares fit of a centred row onto ref (2k coordinates):
// b1 = xr.x + yr.y, b2 = x.yr - y.xr, temp = centsize(row)^2,
// x' = (x b1 - y b2) / temp, y' = (y b1 + x b2) / temp.
void fullFitRow(double* row, const double* ref, Eigen::Index k);

}  // namespace detail

}  // namespace morvane
