// SPDX-License-Identifier: GPL-3.0-or-later
// Landmark coordinates as a delimited text table, one specimen per line:
//
//   ID;x1;y1;x2;y2;x3;y3          an optional header line
//   gor 12; 12.5; 40; 13; 41.5; 14; 40.25
//
// A label, then x and y of every landmark. Fields are separated by commas,
// semicolons or tabs, whichever the first specimen line uses (a tab before a
// semicolon before a comma); blanks around a field are not part of it, so
// labels may hold blanks. A field in double quotes may hold the separator (a
// doubled quote inside stands for one). The first line is a header when the
// fields after its first are not all numbers. Empty fields at the end of a
// line, as spreadsheets write them, are passed over.
#pragma once

#include <string>
#include <string_view>

#include "files/landmark_file.h"

namespace morvane {

// The specimens of such a table; fileName is used in messages. Refuses, with
// an Error naming the file and line: a line with no separator, an odd number
// of fields after the label, a field that is not one finite number, a quote
// that is not closed, different landmark counts, and a text with no specimen
// line.
ImportedLandmarks readMorphoJ(std::string_view text, const std::string& fileName);
// readMorphoJ that, with marks.keep, reads an empty field between others, NA,
// NaN (any letter case) or marks.code as a missing value, and a landmark with
// a missing x or y as missing (x and y NaN). An empty field at the end of a
// line is still passed over: a missing last landmark is written NA.
ImportedLandmarks readMorphoJKeepingMissing(std::string_view text, const std::string& fileName,
                                            const MissingMarks& marks);

}  // namespace morvane
