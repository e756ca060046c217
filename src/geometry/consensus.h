// SPDX-License-Identifier: GPL-3.0-or-later
// The consensus (mean shape) of a set of specimens, and the turn of one
// configuration to its principal axes.
#pragma once

#include "platform/types.h"

namespace morvane {

struct Consensus {
  RowVector y;  // 1 x m: centred, unit centroid size, principal axes, trailing 999
  Matrix xpt;   // n x m: the specimens fitted onto it and turned with it; each
                // row keeps its own trailing number
};

// Consensus of x (n x m, n >= 2, m = 2k + 1) by iterated full Procrustes
// fitting: all rows are fitted onto the current mean until the mean moves by
// no more than k * 2^-26 (summed squared change), then everything is turned to
// the consensus's principal axes (the smallest turn, |theta| <= pi/4, that
// decorrelates x and y; an isotropic mean, Sxx = Syy and Sxy = 0, is left
// unturned). NaN or infinite coordinates end the iteration and give NaN
// results. Throws Error for fewer than two rows, an even width, or an
// iteration that does not settle within 10000 passes.
Consensus getconsensuspcafull(const MatrixRef& x);

// The same into out, with previous as a scratch row. Storage already of the
// right size is reused, so repeated calls on sets of one shape (bootstrap
// replicates) allocate nothing. x may be out.xpt itself.
void getconsensuspcafullInto(const MatrixRef& x, Consensus& out, RowVector& previous);

// One configuration row (width m = 2k + 1) centred, scaled to unit centroid
// size and turned to its principal axes; the trailing number is kept (divided
// by the final centroid size, which is 1 up to rounding). Throws Error for an
// even width.
RowVector pcaalign(const RowRef& reference);

}  // namespace morvane
