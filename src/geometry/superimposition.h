// SPDX-License-Identifier: GPL-3.0-or-later
// Procrustes superimposition of specimens onto one reference.
//
// x is n x m (m = 2k + 1, specimens first), xref one reference row of at least
// m - 1 numbers (reference second). The reference is used as given: it is
// neither centred nor scaled. Every fitted row is centred, so a translation of
// the reference does not matter; its scale matters only to the full fit. The
// trailing column of x passes through unchanged. An even width, an empty x or
// a reference shorter than m - 1 throws Error.
#pragma once

#include "platform/types.h"

namespace morvane {

// Partial fit: each row centred, scaled to unit centroid size and rotated by
// the angle that minimises its summed squared distance to xref. Returns n x m.
Matrix getpsup(const MatrixRef& x, const RowRef& xref);
// The same into y; storage of the right size is reused, so repeated fits of
// sets of one shape allocate nothing. x may be y itself.
void getpsupInto(const MatrixRef& x, const RowRef& xref, Matrix& y);

// Full fit: each row centred, scaled to unit centroid size, then rotated and
// rescaled by least squares onto xref (in complex notation z (z* w)/(z* z)).
// A fitted row's centroid size is |xref| cos(rho), not 1. Returns n x m.
Matrix getfullpsup(const MatrixRef& x, const RowRef& xref);

// The same into y; storage of the right size is reused, so repeated fits of
// sets of one shape allocate nothing. x may be y itself.
void getfullpsupInto(const MatrixRef& x, const RowRef& xref, Matrix& y);

}  // namespace morvane
