// SPDX-License-Identifier: GPL-3.0-or-later
// Length protocols (traditional inter-landmark lengths) and target sizes.
//
// A protocol is a table of L rows of at least three numbers: column 1 free,
// columns 2 and 3 the (1-based) numbers of the two landmarks whose distance
// is the length. Landmark j of a specimen row is columns 2j-1 and 2j.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "platform/types.h"

namespace morvane {

// Every specimen of x (m x n, last column the centroid size) as a row of
// lengths: y(j, i) = length i of specimen j, after rescaling the specimen so
// that its coordinates have its stored centroid size; y(j, L) = the stored
// size. trad: L x 2 landmark numbers. Returns m x (L + 1). Throws Error for a
// landmark number that is not a whole number in 1..floor((n - 1) / 2).
Matrix formtrad2(const MatrixRef& x, const MatrixRef& trad);

// Checks a protocol table against data of width n: at least three columns,
// and every landmark number in columns 2 and 3 a whole number naming a
// landmark of the data. Returns a message saying what is wrong, or nothing.
std::optional<std::string> protocolProblem(const MatrixRef& protocol, Eigen::Index n);

// The target log sizes of a target-size table for count groups: the first
// value of each row. Nothing when the table does not have count rows.
std::optional<std::vector<double>> targetsFromTable(const MatrixRef& table, int count);

}  // namespace morvane
