// SPDX-License-Identifier: GPL-3.0-or-later
#include "files/tps_file.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <optional>
#include <utility>

#include "platform/error.h"
#include "platform/text.h"

namespace morvane {
namespace {

using landmark_text::counted;
using landmark_text::equalsNoCase;
using landmark_text::fail;
using landmark_text::kMaxCount;
using landmark_text::Line;
using landmark_text::Lines;
using landmark_text::quoted;
using landmark_text::specimenName;
using landmark_text::trim;

// The line (after COMMENT=) that makes negative numbers coordinates.
constexpr const char* kNegativeDeclaration = "negative coordinates are coordinates";

// Named in the messages for a line that is neither a known key nor expected there; POINTS= and
// LM3= are left out because each is refused with a message of its own.
constexpr const char* kKeyList = "LM=, ID=, IMAGE=, SCALE=, COMMENT= or CURVES=";

// kNone is a line with no '=', kUnknown a key missing from the table in splitKey; kLm3 and kPoints
// are recognized only so that they can be refused, or, for POINTS=, taken inside readCurves.
enum class Key { kNone, kUnknown, kLm, kLm3, kImage, kId, kScale, kComment, kCurves, kPoints };

struct KeyLine {
  Key key = Key::kNone;
  // A view into the line given to splitKey, valid only while that text is.
  std::string_view value;
};

// "KEY=value", the key in any letter case with blanks around the '='. kNone
// for a line with no '='.
KeyLine splitKey(std::string_view line) {
  // The first '=' splits the line, so "ID=a=b" has the key "ID" and the value "a=b".
  const std::size_t eq = line.find('=');
  if (eq == std::string_view::npos) return {};
  const std::string_view key = trim(line.substr(0, eq));
  const std::string_view value = trim(line.substr(eq + 1));
  struct Known {
    const char* word;
    Key key;
  };
  // Each word is compared with the trimmed key in any letter case, so " Lm = 5" gives kLm with the
  // value "5".
  static constexpr Known kKnown[] = {{"lm", Key::kLm},         {"lm3", Key::kLm3},
                                     {"image", Key::kImage},   {"id", Key::kId},
                                     {"scale", Key::kScale},   {"comment", Key::kComment},
                                     {"curves", Key::kCurves}, {"points", Key::kPoints}};
  for (const Known& k : kKnown) {
    if (equalsNoCase(key, k.word)) return {k.key, value};
  }
  return {Key::kUnknown, value};
}

// Exactly two numbers, with the separators parseNumbers takes.
bool twoNumbers(std::string_view line, double& x, double& y) {
  // One or three numbers fail as surely as text does; x and y are left untouched when false is
  // returned.
  const std::optional<RowVector> row = parseNumbers(line);
  if (!row || row->size() != 2) return false;
  x = (*row)(0);
  y = (*row)(1);
  return true;
}

// The specimen whose lines are being read.
struct Block {
  // True from an LM= line until finish, which the next LM= or the end of the text calls.
  bool open = false;
  // Counts LM= lines across specimens, as start adds one without resetting it: the second LM=
  // gives 2.
  int number = 0;  // 1-based
  int line = 0;    // of its LM=
  int landmarks = 0;
  std::vector<double> xy;
  std::string id;
  bool hasId = false;
  // One when there is no SCALE= line, so the coordinates are kept as read.
  double scale = 1;
  bool hasScale = false;
  int scaleLine = 0;
  std::string scaleText;
  // Zero for none, as landmarks are numbered from 1.
  int missingLandmark = 0;  // the first landmark with a negative coordinate
  int missingLine = 0;
  std::string missingText;
  std::vector<int> missing;  // every landmark with a negative coordinate
  int curvesLine = 0;        // of its first CURVES=
  // Zero for none; kept even when a scale below one later brings the values within range, since
  // finish reports it only when a scaled value is too large.
  int largeLine = 0;         // the first landmark line beyond kMaxCoordinate
  std::string largeText;
};

// One pass over the lines: each LM= line closes the block before it and opens a new one, the ID=,
// SCALE= and CURVES= lines after it attach to the open block, and finish turns each closed block
// into a specimen.
class TpsReader {
 public:
  TpsReader(std::string_view text, const std::string& fileName, bool negativeAllowed,
            bool keepMissing = false)
      : lines_(text),
        file_(fileName),
        negativeAllowed_(negativeAllowed),
        keepMissing_(keepMissing) {}

  ImportedLandmarks read() {
    Line line;
    while (lines_.next(line)) {
      // Blank lines between keys are passed over; within landmark lines they are refused by
      // readLandmarks.
      if (line.text.empty()) continue;
      const KeyLine key = splitKey(line.text);
      switch (key.key) {
        case Key::kLm:
          // The block before must be checked and kept before start resets the fields it still
          // needs.
          finish();
          start(key.value, line);
          readLandmarks();
          break;
        case Key::kLm3:
          fail(
              file_, line.number,
              "expected two-dimensional landmarks (LM=), found three-dimensional ones (LM3=) for " +
                  specimenName(block_.number + 1, {}));
        case Key::kImage: break;
        case Key::kComment:
          // A file of centred coordinates says so before its first specimen.
          if (out_.specimens.empty() && !block_.open &&
              equalsNoCase(key.value, kNegativeDeclaration)) {
            negativeAllowed_ = true;
          }
          break;
        case Key::kId: readId(key.value, line); break;
        case Key::kScale: readScale(key.value, line); break;
        case Key::kCurves: readCurves(key.value, line); break;
        case Key::kPoints:
          fail(file_, line.number,
               "expected POINTS= only inside a CURVES= block, found " + quoted(line.text));
        case Key::kUnknown:
          fail(file_, line.number,
               std::string("expected a key line (") + kKeyList + "), found " + quoted(line.text));
        case Key::kNone: {
          double x = 0;
          double y = 0;
          // readLandmarks took exactly the declared count, so a pair of numbers here is one
          // landmark line too many, named as such rather than as an unknown key.
          if (block_.open && twoNumbers(line.text, x, y)) {
            fail(file_, line.number,
                 "expected " + counted(block_.landmarks, "landmark line", "landmark lines") +
                     sprintf(" after LM=%d (line %d), found one more: ",
                             {block_.landmarks, block_.line}) +
                     quoted(line.text));
          }
          fail(file_, line.number,
               std::string("expected a key line (") + kKeyList + "), found " + quoted(line.text));
        }
      }
    }
    finish();
    if (out_.specimens.empty()) {
      fail(file_, std::max(lines_.number(), 1),
           "expected at least one specimen (an LM= line), found the end of the file");
    }
    out_.notes = notes_.take();
    return std::move(out_);
  }

 private:
  void start(std::string_view count, const Line& line) {
    const std::optional<long long> k = landmark_text::parseCount(count, kMaxCount);
    // Zero is refused here, as a count of zero landmarks makes no specimen.
    if (!k || *k == 0) {
      fail(file_, line.number,
           sprintf("expected a landmark count from 1 to %d after LM=, found ", {kMaxCount}) +
               quoted(line.text));
    }
    block_.open = true;
    block_.number += 1;
    block_.line = line.number;
    block_.landmarks = static_cast<int>(*k);
    block_.xy.clear();
    // Capped at 4096 doubles, so a count such as LM=100000 reserves no more than that before any
    // of its lines are read.
    block_.xy.reserve(static_cast<std::size_t>(std::min<long long>(2 * *k, 4096)));
    block_.id.clear();
    block_.hasId = false;
    block_.scale = 1;
    block_.hasScale = false;
    block_.missingLandmark = 0;
    block_.missing.clear();
    block_.curvesLine = 0;
    block_.largeLine = 0;
    block_.largeText.clear();
  }

  void readLandmarks() {
    const int k = block_.landmarks;
    Line line;
    // The landmark lines must follow LM= directly, one per landmark, with no blank line among
    // them.
    for (int j = 1; j <= k; ++j) {
      const auto expected = [&] {
        return "expected " + counted(k, "landmark line", "landmark lines") +
               sprintf(" of two numbers after LM=%d, found ", {k});
      };
      if (!lines_.next(line)) {
        fail(file_, std::max(lines_.number(), 1), expected() + "the end of the file");
      }
      double x = 0;
      double y = 0;
      if (!twoNumbers(line.text, x, y)) {
        fail(file_, line.number,
             expected() + (line.text.empty() ? "a blank line" : quoted(line.text)));
      }
      if (!std::isfinite(x) || !std::isfinite(y)) {
        fail(file_, line.number, "expected finite coordinates, found " + quoted(line.text));
      }
      // A landmark is missing when either coordinate is negative: "5 -1" makes landmark j missing,
      // and finish sets both of its coordinates to NaN.
      const bool missing = x < 0 || y < 0;
      // A negative pair that marks a missing landmark is not taken as a large coordinate, since it
      // becomes NaN.
      if ((negativeAllowed_ || !missing) && block_.largeLine == 0 &&
          (std::abs(x) > landmark_text::kMaxCoordinate ||
           std::abs(y) > landmark_text::kMaxCoordinate)) {
        block_.largeLine = line.number;
        block_.largeText = std::string(line.text);
      }
      if (missing) {
        block_.missing.push_back(j);
        if (block_.missingLandmark == 0) {
          block_.missingLandmark = j;
          block_.missingLine = line.number;
          block_.missingText = std::string(line.text);
        }
      }
      block_.xy.push_back(x);
      block_.xy.push_back(y);
    }
  }

  void readId(std::string_view value, const Line& line) {
    // An ID= before any LM= only adds a note; a second one for the same block is refused.
    if (!block_.open) {
      notes_.add(file_ + " line " + std::to_string(line.number) +
                 ": ID= before the first LM= belongs to no specimen; skipped");
      return;
    }
    if (block_.hasId) {
      fail(file_, line.number,
           "expected one ID= for " + specimenName(block_.number, block_.id) +
               ", found another: " + quoted(line.text));
    }
    block_.id = std::string(value);
    block_.hasId = true;
  }

  void readScale(std::string_view value, const Line& line) {
    double scale = 1;
    // An empty value keeps the scale at one but still counts as the block's one SCALE= line; zero
    // and negative values are refused.
    if (!value.empty()) {
      const std::optional<double> s = landmark_text::parseFinite(value);
      if (!s || !(*s > 0)) {
        fail(file_, line.number,
             "expected a positive number after SCALE=, found " + quoted(line.text));
      }
      scale = *s;
    }
    // The value is checked before this test, so a malformed SCALE= before the first LM= is refused
    // rather than noted.
    if (!block_.open) {
      notes_.add(file_ + " line " + std::to_string(line.number) +
                 ": SCALE= before the first LM= belongs to no specimen; skipped");
      return;
    }
    if (block_.hasScale) {
      fail(file_, line.number,
           "expected one SCALE= for " + specimenName(block_.number, block_.id) +
               ", found another: " + quoted(line.text));
    }
    block_.scale = scale;
    block_.hasScale = true;
    block_.scaleLine = line.number;
    block_.scaleText = line.text;
  }

  // CURVES=n and its n blocks of POINTS=p and p lines of x y, passed over.
  void readCurves(std::string_view value, const Line& curvesLine) {
    // Zero curves, and below zero points, are taken; each point line is checked for two numbers
    // and then dropped.
    const std::optional<long long> n = landmark_text::parseCount(value, kMaxCount);
    if (!n) {
      fail(file_, curvesLine.number,
           "expected a curve count after CURVES=, found " + quoted(curvesLine.text));
    }
    Line line;
    for (long long c = 1; c <= *n; ++c) {
      const std::string expectPoints =
          sprintf("expected POINTS= for curve %d of the %d after CURVES= (line %d), found ",
                  {static_cast<double>(c), static_cast<double>(*n), curvesLine.number});
      // Blank lines are passed over before each POINTS= line, but not among its point lines.
      do {
        if (!lines_.next(line)) fail(file_, lines_.number(), expectPoints + "the end of the file");
      } while (line.text.empty());
      const KeyLine key = splitKey(line.text);
      if (key.key != Key::kPoints) fail(file_, line.number, expectPoints + quoted(line.text));
      const std::optional<long long> p = landmark_text::parseCount(key.value, kMaxCount);
      if (!p) {
        fail(file_, line.number,
             "expected a point count after POINTS=, found " + quoted(line.text));
      }
      for (long long i = 0; i < *p; ++i) {
        const std::string expected = "expected " +
                                     counted(*p, "curve point line", "curve point lines") +
                                     sprintf(" of two numbers after POINTS=%d, found ", {*p});
        if (!lines_.next(line)) fail(file_, lines_.number(), expected + "the end of the file");
        double x = 0;
        double y = 0;
        if (!twoNumbers(line.text, x, y)) {
          fail(file_, line.number,
               expected + (line.text.empty() ? "a blank line" : quoted(line.text)));
        }
      }
    }
    // Checked even when no block is open; for an open block only the first CURVES= line is kept
    // for the note.
    if (!block_.open) {
      notes_.add(file_ + " line " + std::to_string(curvesLine.number) +
                 ": CURVES= before the first LM= skipped");
    } else if (block_.curvesLine == 0) {
      block_.curvesLine = curvesLine.number;
    }
  }

  // The block is complete: checked, scaled and kept.
  void finish() {
    if (!block_.open) return;
    block_.open = false;
    const std::string name = specimenName(block_.number, block_.id);
    // The first specimen sets out_.landmarks, and every later one must match it.
    if (!out_.specimens.empty() && block_.landmarks != out_.landmarks) {
      fail(file_, block_.line,
           sprintf("expected LM=%d as for the specimens before, found LM=%d for ",
                   {out_.landmarks, block_.landmarks}) +
               name);
    }
    // keepMissing_ lets missing landmarks through as NaN; with negativeAllowed_ no landmark is
    // missing.
    if (block_.missingLandmark > 0 && !negativeAllowed_ && !keepMissing_) {
      fail(file_, block_.missingLine,
           sprintf("expected landmark %d of ", {block_.missingLandmark}) + name +
               " to be placed, found a negative coordinate " +
               // Qualified: for a std::string, lookup also finds std::quoted.
               landmark_text::quoted(block_.missingText) + ", which marks a missing landmark");
    }
    if (block_.curvesLine > 0) {
      notes_.add(file_ + " line " + std::to_string(block_.curvesLine) + ": CURVES= of " + name +
                 " skipped");
    }
    ImportedSpecimen specimen;
    specimen.id = std::move(block_.id);
    specimen.line = block_.line;
    specimen.xy.resize(static_cast<Eigen::Index>(block_.xy.size()));
    // The landmarks that are missing become NaN below, whatever their numbers.
    std::vector<bool> isMissing;
    // Built only when negatives mark missing landmarks; entry j - 1 is landmark j.
    if (!negativeAllowed_) {
      isMissing.assign(static_cast<std::size_t>(block_.landmarks), false);
      for (const int j : block_.missing) isMissing[static_cast<std::size_t>(j - 1)] = true;
    }
    for (std::size_t i = 0; i < block_.xy.size(); ++i) {
      // The markers of missing landmarks are scaled too, but are overwritten with NaN below.
      const double scaled = block_.xy[i] * block_.scale;
      if (!std::isfinite(scaled)) {
        // Each factor is finite: only a scale that is too large gets here.
        fail(file_, block_.scaleLine,
             "expected a scale that keeps the coordinates of " + name + " finite, found " +
                 landmark_text::quoted(block_.scaleText) + ", which takes " +
                 landmark_text::quoted(sprintf("%.17g", {block_.xy[i]})) +
                 " beyond the largest number");
      }
      // The coordinate with index i belongs to landmark i / 2 counted from 0: i = 5 is the y of
      // landmark 3.
      if (std::abs(scaled) > landmark_text::kMaxCoordinate &&
          (isMissing.empty() || !isMissing[i / 2])) {
        // When a line was already beyond the limit before scaling, that line is named; otherwise
        // the scale took the value beyond it.
        if (block_.largeLine > 0) {
          fail(file_, block_.largeLine,
               landmark_text::tooLarge(name, landmark_text::quoted(block_.largeText)));
        }
        fail(file_, block_.scaleLine,
             "expected a scale that keeps the coordinates of " + name + " no larger than " +
                 landmark_text::kMaxCoordinateText + " in magnitude, found " +
                 landmark_text::quoted(block_.scaleText) + ", which takes " +
                 landmark_text::quoted(sprintf("%.17g", {block_.xy[i]})) + " beyond it");
      }
      specimen.xy(static_cast<Eigen::Index>(i)) = scaled;
    }
    // Missing landmarks get here only under keepMissing_, as the check above refuses them
    // otherwise.
    if (!negativeAllowed_) {
      for (const int j : block_.missing) {
        specimen.xy(2 * j - 2) = specimen.xy(2 * j - 1) = std::numeric_limits<double>::quiet_NaN();
      }
    }
    out_.landmarks = block_.landmarks;
    out_.specimens.push_back(std::move(specimen));
  }

  Lines lines_;
  // A reference to the caller's name: the public functions below use the reader only within their
  // own call.
  const std::string& file_;
  bool negativeAllowed_ = false;
  bool keepMissing_ = false;
  Block block_;
  // Grows by one specimen in each finish; its notes are taken from notes_ only at the end of read.
  ImportedLandmarks out_;
  landmark_text::Notes notes_;
};

}  // namespace

ImportedLandmarks readTps(std::string_view text, const std::string& fileName) {
  return TpsReader(text, fileName, false).read();
}

// The same as a file whose first lines declare kNegativeDeclaration after COMMENT=.
ImportedLandmarks readTpsNegativeAsCoordinates(std::string_view text, const std::string& fileName) {
  return TpsReader(text, fileName, true).read();
}

// Negative pairs are kept as NaN landmarks rather than refused.
ImportedLandmarks readTpsKeepingMissing(std::string_view text, const std::string& fileName) {
  return TpsReader(text, fileName, false, true).read();
}

std::string writeTps(const std::vector<std::string>& ids, const MatrixRef& rows) {
  if (static_cast<Eigen::Index>(ids.size()) != rows.rows()) {
    throw Error(sprintf("Cannot write the TPS file: %d IDs for %d rows",
                        {ids.size(), static_cast<double>(rows.rows())}));
  }
  // Columns are taken in pairs, so seven columns give three landmarks and the seventh is not
  // written.
  const Eigen::Index k = rows.cols() / 2;
  if (k == 0) throw Error("Cannot write the TPS file: the rows hold no landmark");
  bool negative = false;
  bool missing = false;
  for (Eigen::Index i = 0; i < rows.rows(); ++i) {
    for (Eigen::Index c = 0; c < 2 * k; ++c) {
      const double v = rows(i, c);
      // NaN marks a missing landmark; an infinite value is refused below.
      if (std::isnan(v)) {
        missing = true;
        continue;
      }
      if (!std::isfinite(v) || std::abs(v) > landmark_text::kMaxCoordinate) {
        // Neither would be read back.
        throw Error(sprintf("Cannot write the TPS file: row %d, landmark %d has the coordinate %g",
                            {static_cast<double>(i + 1), static_cast<double>(c / 2 + 1), v}) +
                    (std::isfinite(v) ? std::string(", larger than ") +
                                            landmark_text::kMaxCoordinateText + " in magnitude"
                                      : std::string()));
      }
      // signbit also counts -0.0, so a row holding one makes the file declare negative
      // coordinates.
      negative = negative || std::signbit(v);
    }
  }
  // Once the declaration is written, the "-1 -1" of a missing landmark would be read back as a
  // coordinate pair.
  if (missing && negative) {
    throw Error("Cannot write the TPS file: its missing landmarks would be marked by negative "
                "numbers, but it has negative coordinates too");
  }
  // Negative numbers mark missing landmarks in this format unless the file
  // says otherwise first.
  std::string out = negative ? std::string("COMMENT=") + kNegativeDeclaration + "\n" : "";
  for (Eigen::Index i = 0; i < rows.rows(); ++i) {
    out += "LM=" + std::to_string(k) + "\n";
    const RowVector xy = rows.row(i).head(2 * k);
    if (!missing) {
      // %.17g keeps enough digits for each double to be read back as the same value.
      out += sprintf("%.17g %.17g\n", {xy});
    } else {
      for (Eigen::Index j = 0; j < k; ++j) {
        // Either coordinate NaN writes the whole landmark as "-1 -1", which readTps reads back as
        // missing, both coordinates NaN.
        out += std::isnan(xy(2 * j)) || std::isnan(xy(2 * j + 1))
                   ? std::string("-1 -1\n")
                   : sprintf("%.17g %.17g\n", {xy(2 * j), xy(2 * j + 1)});
      }
    }
    std::string id = ids[static_cast<std::size_t>(i)];
    // Line ends within an ID become blanks, so that the ID stays on its ID= line and its remainder
    // is not read as a line of its own.
    std::replace(id.begin(), id.end(), '\r', ' ');
    std::replace(id.begin(), id.end(), '\n', ' ');
    // After the landmark lines, so that the ID attaches to the block its LM= opened.
    out += "ID=" + id + "\n";
  }
  return out;
}

// Each group is written by writeTps with IDs of the form "name:1", "name:2", and so on, and then a
// single negative declaration, when any group needs one, is moved to the top ahead of the
// comments.
std::string writeTpsGroups(std::span<const Matrix> groups, const std::vector<std::string>& names,
                           const std::vector<std::string>& comments) {
  if (names.size() != groups.size()) {
    throw Error(sprintf("Cannot write the TPS file: %d names for %d groups",
                        {names.size(), groups.size()}));
  }
  const std::string declaration = std::string("COMMENT=") + kNegativeDeclaration + "\n";
  std::string body;
  bool negative = false;
  bool missing = false;
  for (std::size_t g = 0; g < groups.size(); ++g) {
    const Eigen::Index k = groups[g].cols() / 2;
    // The same columns writeTps writes; the check below covers the case in which one group has
    // missing landmarks and another has negative coordinates, which writeTps, seeing one group at
    // a time, cannot catch.
    missing = missing || groups[g].leftCols(2 * k).hasNaN();
    std::vector<std::string> ids;
    for (Eigen::Index i = 0; i < groups[g].rows(); ++i) {
      ids.push_back(names[g] + ":" + std::to_string(i + 1));
    }
    std::string text = writeTps(ids, groups[g]);
    // A declaration after the first specimen counts for nothing: one, at the
    // top, covers every group.
    if (text.rfind(declaration, 0) == 0) {
      negative = true;
      text.erase(0, declaration.size());
    }
    body += text;
  }
  if (missing && negative) {
    throw Error("Cannot write the TPS file: its missing landmarks would be marked by negative "
                "numbers, but it has negative coordinates too");
  }
  std::string out = negative ? declaration : "";
  // Taken by value, so the replacements leave the caller's comments as they are.
  for (std::string comment : comments) {
    std::replace(comment.begin(), comment.end(), '\r', ' ');
    std::replace(comment.begin(), comment.end(), '\n', ' ');
    out += "COMMENT=" + comment + "\n";
  }
  return out + body;
}

}  // namespace morvane
