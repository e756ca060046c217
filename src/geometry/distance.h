// SPDX-License-Identifier: GPL-3.0-or-later
// Procrustes distances.
//
// A distance table is n x 2: column 0 the distance of each specimen to the
// reference (the Euclidean norm over all 2k coordinates of fitted specimen
// minus reference, not squared, not divided by k), column 1 the specimen's own
// trailing number. The reference comes first, the specimens second.
#pragma once

#include "platform/types.h"

namespace morvane {

// Distances after the full fit (getfullpsup). For a centred reference of
// centroid size s this is s sin(rho). Throws what getfullpsup throws.
Matrix fullpdist(const RowRef& xref, const MatrixRef& x);

// Column 0 of fullpdist into d, with fitted as scratch for the fitted rows;
// storage of the right size is reused, so repeated calls allocate nothing.
void fullpdistInto(const RowRef& xref, const MatrixRef& x, Matrix& fitted, ColVector& d);

// Distances after the partial fit (getpsup). For a centred unit-size
// reference this is 2 sin(rho / 2). Throws what getpsup throws.
Matrix pdisthds(const RowRef& xref, const MatrixRef& x);

// All distances between the specimens of data1 (at least two rows, fitted onto
// their own consensus first) and those of data2 (as passed). Row
// i * rows(data2) + j holds specimen i of data1 against specimen j of data2.
// Throws Error for widths that differ, and what getconsensuspcafull(data1)
// and fullpdist throw (fewer than two rows in data1, an even width, no rows in
// data2).
Matrix pairwisefull(const MatrixRef& data1, const MatrixRef& data2);

}  // namespace morvane
