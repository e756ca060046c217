// SPDX-License-Identifier: GPL-3.0-or-later
// Size standardisation along each group's own allometric regression.
//
// data is m x n: columns 0..n-2 the variables (landmark coordinates), column
// n-1 the centroid size; t holds the m log sizes; tfixed is the target log
// size. Each variable j is regressed on t - tfixed; every specimen is moved
// along that line to the target: y(i, j) = data(i, j) - slope_j (t_i - tfixed).
#pragma once

#include "platform/types.h"

namespace morvane {

struct SizeStandardised {
  Matrix y;      // m x n: corrected variables, then the size column
  Matrix tvect;  // (n-1) x 2: slope and intercept of each variable on t - tfixed
};

// Column n-1 of y keeps each specimen's own size. Throws Error when t has the
// wrong length or fewer than two distinct log sizes leave no line to fit.
SizeStandardised standardsize(const MatrixRef& data, const ColRef& t, double tfixed);

// As standardsize, but column n-1 of y is exp(tfixed) in every row.
SizeStandardised standardsize2(const MatrixRef& data, const ColRef& t, double tfixed);

// What the size column of a standardised group holds.
enum class SizeColumn {
  Own,     // each specimen's own size (standardsize)
  Target,  // exp(tfixed) in every row (standardsize2)
};

// Working storage of standardiseInto, reused between calls.
struct StandardiseBuffers {
  ColVector shifted;  // t - tfixed
  ColVector column;   // the variables' means
  Matrix tvect;       // (n-1) x 2: slope and intercept of each variable
};

// standardsize or standardsize2 into y (which must not be data); storage of the
// right size is reused, so repeated calls on groups of one shape allocate
// nothing. Throws what standardsize throws.
void standardiseInto(const MatrixRef& data, const ColRef& t, double tfixed, SizeColumn size,
                     Matrix& y, StandardiseBuffers& work);

}  // namespace morvane
