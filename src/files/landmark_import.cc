// SPDX-License-Identifier: GPL-3.0-or-later
#include "files/landmark_import.h"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <optional>

#include "files/file_trail.h"
#include "files/morphoj_file.h"
#include "files/nts_file.h"
#include "files/text_file.h"
#include "files/tps_file.h"
#include "platform/error.h"

namespace morvane {
namespace {

// The last component of path, so messages name "a.tps" rather than "data/a.tps"; only the refusal
// to open a file names the full path.
std::string fileNameOf(const std::string& path) {
  return std::filesystem::path(path).filename().string();
}

// The file at path, its lines ended as its reader ends them, a line too long
// for any reader refused before it is read whole.
std::string readWhole(const std::string& path, LineEnds ends = LineEnds::kAll) {
  std::optional<std::string> text = readDataFile(path, fileNameOf(path), ends);
  if (!text) throw Error("Cannot open " + path + " for reading");
  return std::move(*text);
}

// A classifier field: blanks, tabs and carriage returns at both ends dropped.
std::string_view trimField(std::string_view s) { return landmark_text::trim(s, " \t\r"); }

// Unlike landmark_text::specimenName, the ID appears without quotes, and a specimen without one is
// named by its 1-based position in the file: "specimen 3".
std::string specimenName(const ImportedSpecimen& s, std::size_t i) {
  return s.id.empty() ? "specimen " + std::to_string(i + 1) : "specimen " + s.id;
}

}  // namespace

std::string landmarkFormat(const std::string& path, const std::string& format) {
  // With no format, the extension decides regardless of letter case: "a.TPS" gives "tps", while
  // "a.csv" or a path without an extension gives "morphoj".
  if (format.empty()) {
    const std::string ext = std::filesystem::path(path).extension().string();
    if (landmark_text::equalsNoCase(ext, ".tps")) return "tps";
    if (landmark_text::equalsNoCase(ext, ".nts")) return "nts";
    return "morphoj";
  }
  // A given format comes back in its lower-case spelling, so callers can compare the result with
  // == as importLandmarkGroups and missingLandmarks do.
  for (const char* kind : {"tps", "nts", "morphoj"}) {
    if (landmark_text::equalsNoCase(format, kind)) return kind;
  }
  throw Error("format= takes tps, nts or morphoj, not \"" + format + "\"");
}

std::map<std::string, std::string> readClassifier(std::string_view text,
                                                  const std::string& fileName) {
  std::map<std::string, std::string> groupOf;
  int number = 0;
  while (!text.empty()) {
    // Lines end at a line feed, as std::getline splits them.
    const std::size_t nl = text.find('\n');
    const std::string_view line = text.substr(0, nl);
    // Without a further line feed the rest of the text is the last line; a carriage return left by
    // CR LF ends is dropped by trimField.
    text = nl == std::string_view::npos ? std::string_view() : text.substr(nl + 1);
    ++number;
    if (trimField(line).empty()) continue;
    // Only the first comma, semicolon or tab separates: "a,b;c" gives ID "a" and group "b;c". A
    // line without any separator has no ID and is refused.
    const std::size_t at = line.find_first_of(",;\t");
    const std::string id(at == std::string_view::npos ? "" : trimField(line.substr(0, at)));
    const std::string group(at == std::string_view::npos ? "" : trimField(line.substr(at + 1)));
    if (id.empty() || group.empty()) {
      throw Error(fileName + " line " + std::to_string(number) +
                  ": expected a specimen ID and its group, separated by a comma");
    }
    // Repeating an ID with the same group is allowed; only a second, different group is refused.
    auto [it, added] = groupOf.emplace(id, group);
    if (!added && it->second != group) {
      throw Error(fileName + " line " + std::to_string(number) + ": specimen " + id +
                  " is put in group " + group + " after group " + it->second);
    }
  }
  return groupOf;
}

ImportedGroups groupSpecimens(const ImportedLandmarks& file, const std::string& fileName,
                              const std::string& split,
                              const std::map<std::string, std::string>& classes,
                              const std::string& classifierName) {
  ImportedGroups out;
  // The members of every group, groups in order of their first specimen.
  std::vector<std::vector<std::size_t>> members;
  for (std::size_t i = 0; i < file.specimens.size(); ++i) {
    const ImportedSpecimen& s = file.specimens[i];
    std::string group;
    // split is tried before the classifier, and the classifier only when classifierName is given;
    // with neither, every specimen goes to one group named after the file.
    if (!split.empty()) {
      if (s.id.empty()) throw Error(specimenName(s, i) + " has no ID to take its group from");
      // The prefix runs to the first occurrence of split; find gives npos for an ID without it,
      // and substr then keeps the whole ID: with split "_", "gor_12" goes to "gor" and "gor12" to
      // "gor12".
      group = s.id.substr(0, s.id.find(split));
    } else if (!classifierName.empty()) {
      // A specimen without an ID is looked up as the empty text, which readClassifier never
      // stores, so it is refused.
      auto it = classes.find(s.id);
      if (it == classes.end()) {
        throw Error(specimenName(s, i) + " is not in the classifier file " + classifierName);
      }
      group = it->second;
    } else {
      group = fileName;
    }
    // A linear search keeps groups in the order of their first specimen; members shares its index
    // with names.
    auto at = std::find(out.names.begin(), out.names.end(), group);
    if (at == out.names.end()) {
      out.names.push_back(group);
      members.emplace_back();
      at = out.names.end() - 1;
    }
    members[static_cast<std::size_t>(at - out.names.begin())].push_back(i);
  }
  // Every specimen's xy has 2k entries, as the readers refuse differing counts, so each fills one
  // row.
  const Eigen::Index width = 2 * file.landmarks;
  for (const std::vector<std::size_t>& group : members) {
    Matrix rows(static_cast<Eigen::Index>(group.size()), width);
    std::vector<std::string> ids;
    for (std::size_t t = 0; t < group.size(); ++t) {
      rows.row(static_cast<Eigen::Index>(t)) = file.specimens[group[t]].xy;
      ids.push_back(file.specimens[group[t]].id);
    }
    out.coordinates.push_back(std::move(rows));
    out.ids.push_back(std::move(ids));
  }
  out.notes = file.notes;
  return out;
}

ImportedGroups importLandmarkGroups(const ImportRequest& r) {
  if (!r.split.empty() && !r.classifier.empty()) {
    throw Error("split= and classifier= cannot both be given");
  }
  const std::string name = fileNameOf(r.path);
  const std::string kind = landmarkFormat(r.path, r.format);
  const std::string text = readWhole(r.path);
  // Any estimate method keeps missing landmarks; which method is not looked at here.
  const MissingMarks marks{!r.estimate.empty(), r.missingCode};
  ImportedLandmarks file;
  // For TPS, negative numbers read as coordinates take precedence over keeping missing landmarks,
  // even when an estimate is given.
  if (kind == "tps") {
    file = r.negativeCoordinates ? readTpsNegativeAsCoordinates(text, name)
           : marks.keep          ? readTpsKeepingMissing(text, name)
                                 : readTps(text, name);
  } else if (kind == "nts") {
    file = marks.keep ? readNtsKeepingMissing(text, name) : readNts(text, name);
  } else {
    // The MorphoJ reader takes the marks itself; with marks.keep false it reads as readMorphoJ
    // does.
    file = readMorphoJKeepingMissing(text, name, marks);
  }
  std::map<std::string, std::string> classes;
  std::string classifierName;
  if (!r.classifier.empty()) {
    classifierName = fileNameOf(r.classifier);
    // The classifier is read after the landmark file, so the landmark file's refusals come first;
    // readClassifier splits at line feeds itself, hence LineEnds::kLineFeed.
    classes = readClassifier(readWhole(r.classifier, LineEnds::kLineFeed), classifierName);
  }
  return groupSpecimens(file, name, r.split, classes, classifierName);
}

std::vector<MissingInSpecimen> missingLandmarks(const ImportRequest& r) {
  if (r.negativeCoordinates) return {};
  // Any Error, from an unknown format name to a reader's refusal, gives an empty list, the same as
  // a file with nothing missing.
  try {
    const std::string kind = landmarkFormat(r.path, r.format);
    const std::string name = fileNameOf(r.path);
    const std::string text = readWhole(r.path);
    // The readers that keep missing landmarks are used whether or not the request names an
    // estimate.
    const ImportedLandmarks file =
        kind == "tps"   ? readTpsKeepingMissing(text, name)
        : kind == "nts" ? readNtsKeepingMissing(text, name)
                        : readMorphoJKeepingMissing(text, name, {true, r.missingCode});
    std::vector<MissingInSpecimen> out;
    for (std::size_t i = 0; i < file.specimens.size(); ++i) {
      const ImportedSpecimen& s = file.specimens[i];
      MissingInSpecimen missing{s.id.empty() ? "specimen " + std::to_string(i + 1) : s.id, {}};
      // Only x is tested, since the readers make both coordinates NaN when either is missing; j =
      // 4 is x of landmark 3.
      for (Eigen::Index j = 0; j < s.xy.size(); j += 2) {
        if (std::isnan(s.xy(j))) missing.landmarks.push_back(static_cast<int>(j / 2) + 1);
      }
      if (!missing.landmarks.empty()) out.push_back(std::move(missing));
    }
    return out;
  } catch (const Error&) {
    return {};
  }
}

int missingLandmarkCount(const ImportRequest& r) {
  int count = 0;
  // Each call reads and parses the file again through missingLandmarks.
  for (const MissingInSpecimen& s : missingLandmarks(r))
    count += static_cast<int>(s.landmarks.size());
  return count;
}

bool negativeNumbersAreAChoice(const ImportRequest& r) {
  if (r.negativeCoordinates) return false;
  try {
    if (landmarkFormat(r.path, r.format) != "tps") return false;
    const std::string name = fileNameOf(r.path);
    const std::string text = readWhole(r.path);
    try {
      // Readable as it stands: its negative numbers block nothing, so there is no choice to offer.
      readTps(text, name);
      return false;
    } catch (const Error&) {
    }
    // This throws too when the file is refused for another reason; the outer catch then gives
    // false.
    readTpsNegativeAsCoordinates(text, name);
    return true;
  } catch (const Error&) {
    return false;
  }
}

}  // namespace morvane
