// SPDX-License-Identifier: GPL-3.0-or-later
// The NTS matrix file of landmark coordinates.
//
//   " a comment: any line whose first character is a double quote
//   1 3L 8 0 DIM=2      matrix type 1, 3 rows (specimens), 8 columns
//   gor1 gor2 gor3      the 3 row labels, because of the L after the 3
//   12.5 40 13 41.5 ... the 3 x 8 values, x1 y1 ... x4 y4 per row
//
// On the parameter line an L after a count, joined to it ("3L") or as a word
// of its own ("3 L"), says that labels for the rows or the columns follow.
// The flag after the column count is 0, or 1 followed by the code that marks
// a missing value. DIM= gives the coordinates per landmark. Row labels (if
// any), then column labels (if any, skipped), then the values follow in free
// format: words separated by blanks, tabs and line ends, anywhere on any
// number of lines, with comment lines anywhere.
#pragma once

#include <string>
#include <string_view>

#include "files/landmark_file.h"

namespace morvane {

// The specimens of an NTS text, one per row, named by the row labels (empty
// names without them); fileName is used in messages. Refuses, with an Error
// naming the file and line: a parameter line that is not "1 rows columns flag
// [code] DIM=2" (DIM=3 named as such), too few labels, a value that is not a
// number, a value equal to the missing-value code (naming the specimen and the
// landmark), and too few or too many values (at the line where they ended).
ImportedLandmarks readNts(std::string_view text, const std::string& fileName);
// readNts that keeps a value equal to the declared missing-value code as a
// missing landmark (x and y NaN).
ImportedLandmarks readNtsKeepingMissing(std::string_view text, const std::string& fileName);

}  // namespace morvane
