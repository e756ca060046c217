// SPDX-License-Identifier: GPL-3.0-or-later
// The TPS landmark file: one block per specimen.
//
//   LM=3            the landmark count k (LM3= would be three-dimensional)
//   12.5 40.25      k lines of x y
//   ...
//   IMAGE=gor12.jpg   then key lines in any order, up to the next LM=:
//   ID=gor 12         the specimen's name (none: an empty name)
//   SCALE=0.0125      multiplies the specimen's coordinates (empty or none: 1)
//   COMMENT=...       ignored
//   CURVES=1          n curves, each POINTS=p and p lines of x y: skipped
//   POINTS=2
//   ...
//
// Keys may be written in any letter case, with blanks around the '='. Key
// lines before the first LM= are allowed; an ID= or SCALE= there belongs to no
// specimen and is skipped with a note. In this format a negative coordinate
// marks a landmark that could not be placed: such a specimen is refused, never
// read with the marker as a coordinate.
#pragma once

#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "files/landmark_file.h"
#include "platform/types.h"

namespace morvane {

// The specimens of a TPS text; fileName is used in messages. Refuses, with an
// Error naming the file and line: a line that is no known key where a key
// line is expected, a block with too few landmark lines or one that is not two
// numbers, three-dimensional landmarks (LM3=), a missing landmark (naming the
// specimen and the landmark), a non-positive SCALE, an ID= or SCALE= given
// twice for one specimen, different landmark counts, and a text with no LM=.
// A CURVES= block is passed over with a note.
//
// A negative coordinate marks a missing landmark in this format, unless the
// file says, in a line "COMMENT=negative coordinates are coordinates" before
// its first specimen, that its negative numbers are coordinates (centred or
// superimposed data, as writeTps writes them).
ImportedLandmarks readTps(std::string_view text, const std::string& fileName);
// readTps that keeps missing landmarks (a landmark with a negative
// coordinate, unless the file declares negative numbers coordinates) as NaN.
ImportedLandmarks readTpsKeepingMissing(std::string_view text, const std::string& fileName);
// readTps for a file the user says holds centred coordinates: every negative
// number is a coordinate.
ImportedLandmarks readTpsNegativeAsCoordinates(std::string_view text, const std::string& fileName);

// The rows as a TPS text: one LM= block per row, then its ID= line. rows holds
// x1 y1 ... xk yk per row; an odd column count means a trailing size column,
// which is not written. Numbers are written with "%.17g" so that readTps gives
// back the same doubles. A line break in an ID is written as a blank; blanks at
// the ends of an ID do not survive reading. Rows with a negative coordinate
// make the text start with the line that declares negative numbers
// coordinates. A landmark with a NaN coordinate is missing: written "-1 -1",
// as this format marks one. Throws Error for as many IDs as rows not given,
// rows with no landmark, an infinite coordinate or one larger than 1e150 in
// magnitude (landmark_text::kMaxCoordinate), and a missing landmark in
// rows with a negative coordinate (it could not be told from one).
std::string writeTps(const std::vector<std::string>& ids, const MatrixRef& rows);

// Groups of rows (as writeTps takes them) as one TPS text, the IDs "NAME:N"
// (names: one per group, N counting from 1 in each), so that a reader that
// splits IDs at ':' gives the groups back. Each comment becomes a line
// "COMMENT=..." at the top; the declaration of negative coordinates is written
// once, first, when any group has a negative coordinate. Throws as writeTps
// does, and for as many names as groups not given.
std::string writeTpsGroups(std::span<const Matrix> groups, const std::vector<std::string>& names,
                           const std::vector<std::string>& comments = {});

}  // namespace morvane
