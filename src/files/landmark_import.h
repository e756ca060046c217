// SPDX-License-Identifier: GPL-3.0-or-later
// Importing a landmark file of the field's formats as groups of specimens.
//
// The file is read by the format named or, with none, by its extension (.tps,
// .nts; anything else is MorphoJ text). Its specimens make one group named
// after the file, or one group per ID prefix (split), or one per group of a
// classifier file. Groups come in the order of their first specimen; a
// group's specimens keep their file order.
#pragma once

#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "files/landmark_file.h"
#include "platform/types.h"

namespace morvane {

// What to import and how to group it. An empty text means "not given".
struct ImportRequest {
  std::string path;        // the landmark file
  std::string format;      // tps, nts or morphoj (any letter case); empty: by the extension
  std::string split;       // one group per ID prefix up to this separator
  std::string classifier;  // path of an ID,group file: one group per group
  bool negativeCoordinates = false;  // TPS: negative numbers are coordinates,
                                     // not missing landmarks
  // How missing landmarks are estimated ("spline" or "regression"); empty:
  // a file with a missing landmark is refused. With a method, the readers
  // keep missing landmarks as NaN for the caller to estimate.
  std::string estimate = {};
  std::string missingCode = {};  // delimited tables: a further mark of a missing value
  bool operator==(const ImportRequest&) const = default;
};

struct ImportedGroups {
  std::vector<std::string> names;   // in the order of their first specimen
  std::vector<Matrix> coordinates;  // per group, its specimens as rows x1 y1 ... xk yk
  // Per group, per specimen (in the rows' order): its ID as the file names
  // it, empty for a specimen the file names not.
  std::vector<std::vector<std::string>> ids;
  std::vector<std::string> notes;  // the reader's notes (ImportedLandmarks::notes)
};

// The reader of a file: "tps", "nts" or "morphoj", from format (any letter
// case) or, when it is empty, from the extension of path. Throws Error for
// another format name.
std::string landmarkFormat(const std::string& path, const std::string& format);

// A classifier text: one "ID,group" pair a line (comma, semicolon or tab;
// blanks around the fields dropped; blank lines skipped), as a map from ID to
// group. Throws Error naming fileName and the line for a line without both
// fields and for an ID put in two groups.
std::map<std::string, std::string> readClassifier(std::string_view text,
                                                  const std::string& fileName);

// The specimens of file (read from the file at path) as groups: all in one
// group named fileName, or by ID prefix up to split, or by the classes (ID to
// group) of the classifier file classifierName; split and classes are not both
// given. Throws Error for a specimen without an ID (split) or not in the
// classifier.
ImportedGroups groupSpecimens(const ImportedLandmarks& file, const std::string& fileName,
                              const std::string& split,
                              const std::map<std::string, std::string>& classes,
                              const std::string& classifierName);

// Reads and groups what the request names. Throws Error, with nothing read
// further, for split and classifier both given, an unknown format, a file that
// cannot be read, and every refusal of the readers and of the grouping.
ImportedGroups importLandmarkGroups(const ImportRequest& request);

// Whether the request's file is a TPS file whose negative numbers are the only
// thing that keeps it from being read: it is refused as it stands (they mark
// missing landmarks) but reads with them as coordinates, so the user may be
// asked which they are. False for every other file, for a request that
// already reads them as coordinates, and for a file that cannot be read
// either way.
bool negativeNumbersAreAChoice(const ImportRequest& request);

// How many landmarks of the request's file are missing when it is read
// keeping them (estimate= as if given): 0 for a file without any, for a TPS
// file read with its negative numbers as coordinates, and for a file that
// cannot be read either way.
int missingLandmarkCount(const ImportRequest& request);

// The missing landmarks missingLandmarkCount counts, by specimen in file
// order: the specimen's ID (or "specimen N" for one without), and its
// landmarks' numbers from 1.
struct MissingInSpecimen {
  std::string specimen;
  std::vector<int> landmarks;
};
std::vector<MissingInSpecimen> missingLandmarks(const ImportRequest& request);

}  // namespace morvane
