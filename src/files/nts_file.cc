// SPDX-License-Identifier: GPL-3.0-or-later
#include "files/nts_file.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <optional>
#include <utility>
#include <vector>

#include "platform/error.h"
#include "platform/text.h"

namespace morvane {
namespace {

using landmark_text::counted;
using landmark_text::equalsNoCase;
using landmark_text::fail;
using landmark_text::isBlank;
using landmark_text::kMaxCount;
using landmark_text::Line;
using landmark_text::Lines;
using landmark_text::quoted;
using landmark_text::specimenName;

// Lines has trimmed the blanks, so a line whose first visible character is a double quote is a
// comment.
bool isComment(const Line& line) { return !line.text.empty() && line.text.front() == '"'; }

// The blank-separated words of a text.
std::vector<std::string_view> words(std::string_view text) {
  std::vector<std::string_view> out;
  std::size_t p = 0;
  while (p < text.size()) {
    while (p < text.size() && isBlank(text[p])) ++p;
    const std::size_t start = p;
    while (p < text.size() && !isBlank(text[p])) ++p;
    if (p > start) out.push_back(text.substr(start, p - start));
  }
  return out;
}

// Rows are specimens and columns are x and y of every landmark; missingCode counts only when
// hasMissing.
struct Parameters {
  long long rows = 0;
  long long columns = 0;
  bool rowLabels = false;
  bool columnLabels = false;
  bool hasMissing = false;
  double missingCode = 0;
};

[[noreturn]] void refuseParameters(const Line& line, const std::string& file,
                                   const std::string& expected) {
  fail(file, line.number,
       "expected " + expected + " on the parameter line, found " + quoted(line.text));
}

Parameters readParameters(const Line& line, const std::string& file) {
  const auto refuse = [&](const std::string& expected) { refuseParameters(line, file, expected); };
  std::vector<std::string_view> w = words(line.text);

  // DIM=k closes the line; its words may have blanks between them.
  std::size_t dimAt = 0;
  // The first word beginning with DIM in any letter case starts the DIM part; it and every word
  // after it are joined, so "DIM = 2" reads as DIM=2.
  while (dimAt < w.size() &&
         !(w[dimAt].size() >= 3 && equalsNoCase(w[dimAt].substr(0, 3), "dim"))) {
    ++dimAt;
  }
  if (dimAt == w.size()) refuse("DIM=2 last");
  std::string dim;
  for (std::size_t i = dimAt; i < w.size(); ++i) dim += w[i];
  // A fourth character other than '=' is refused: "DIMS=2" fails here.
  if (dim.size() < 4 || dim[3] != '=') refuse("DIM=2 last");
  const std::optional<long long> k =
      landmark_text::parseCount(std::string_view(dim).substr(4), kMaxCount);
  if (!k) refuse("DIM=2 last");
  // A whole count other than 2 is named: "DIM=3" is refused as not two-dimensional.
  if (*k != 2) {
    fail(file, line.number,
         "expected DIM=2 (two-dimensional landmarks), found DIM=" + std::to_string(*k));
  }
  // The words before DIM are read in order: type 1, rows with an optional L, columns with an
  // optional L, the flag, and a code after flag 1. "1 10 16L 0 DIM=2" gives 10 specimens of 8
  // landmarks with column labels.
  w.resize(dimAt);

  Parameters p;
  std::size_t i = 0;
  if (w.empty() || w[0] != "1") refuse("matrix type 1 (a rectangular data matrix) first");
  ++i;
  // A count, then an L joined to it or as the next word.
  const auto count = [&](const char* what, bool& labels) -> long long {
    if (i >= w.size()) refuse(std::string("the ") + what + " count");
    std::string_view word = w[i++];
    if (!word.empty() && (word.back() == 'L' || word.back() == 'l')) {
      labels = true;
      word.remove_suffix(1);
    }
    const std::optional<long long> n = landmark_text::parseCount(word, kMaxCount);
    // A whole count beyond what the reader holds names the bound.
    const std::optional<double> beyond = n ? std::nullopt : parseNumber(word);
    if (beyond && *beyond > static_cast<double>(kMaxCount) && *beyond == std::floor(*beyond)) {
      refuse(std::string("a ") + what + " count from 1 to " + std::to_string(kMaxCount));
    }
    if (!n || *n == 0) refuse(std::string("a ") + what + " count of at least 1");
    // The L may also stand as a word of its own after the count: "16 L".
    if (i < w.size() && equalsNoCase(w[i], "l")) {
      labels = true;
      ++i;
    }
    return *n;
  };
  p.rows = count("row", p.rowLabels);
  p.columns = count("column", p.columnLabels);
  // Columns hold x and y in pairs, so an odd count is refused.
  if (p.columns % 2 != 0) {
    fail(file, line.number,
         sprintf("expected a column count that is a multiple of 2 (DIM=2), found %d",
                 {static_cast<double>(p.columns)}));
  }
  if (i >= w.size() || (w[i] != "0" && w[i] != "1")) {
    refuse("the missing-value flag 0 or 1 after the counts");
  }
  p.hasMissing = w[i++] == "1";
  if (p.hasMissing) {
    // Any number may be the code, negative ones included.
    const std::optional<double> code = i < w.size() ? parseNumber(w[i]) : std::nullopt;
    if (!code) refuse("the missing-value code after the flag 1");
    p.missingCode = *code;
    ++i;
  }
  // Any word left over is refused: "1 10 16 0 5 DIM=2" has one.
  if (i < w.size()) refuse("DIM=2 after the counts and the missing-value flag");
  return p;
}

// The words after the parameter line, over as many lines as they take, comment
// lines passed over.
class Words {
 public:
  explicit Words(Lines& lines) : lines_(lines) {}

  // Takes further lines when the current one is used up, skipping empty and comment lines; false
  // only at the end of the text.
  bool next(std::string_view& word) {
    for (;;) {
      std::size_t p = 0;
      while (p < rest_.size() && isBlank(rest_[p])) ++p;
      if (p < rest_.size()) {
        const std::size_t start = p;
        while (p < rest_.size() && !isBlank(rest_[p])) ++p;
        word = rest_.substr(start, p - start);
        rest_.remove_prefix(p);
        return true;
      }
      if (!nextLine()) return false;
    }
  }

  // What is left of the current line, then the next lines, one at a time.
  bool nextPiece(std::string_view& piece) {
    while (landmark_text::trim(rest_).empty()) {
      if (!nextLine()) return false;
    }
    piece = landmark_text::trim(rest_);
    rest_ = {};
    return true;
  }

  int line() const { return line_; }

 private:
  // line_ follows the line rest_ came from, so messages name where the word or piece was read.
  bool nextLine() {
    Line l;
    do {
      if (!lines_.next(l)) return false;
    } while (l.text.empty() || isComment(l));
    rest_ = l.text;
    line_ = l.number;
    return true;
  }

  Lines& lines_;
  std::string_view rest_;
  int line_ = 0;
};

}  // namespace

namespace {
// Declared ahead so the public readers below can call it before its definition.
ImportedLandmarks readNtsMarking(std::string_view text, const std::string& fileName,
                                 const MissingMarks& marks);
}  // namespace

// Without keep, a value equal to the missing-value code is refused.
ImportedLandmarks readNts(std::string_view text, const std::string& fileName) {
  return readNtsMarking(text, fileName, MissingMarks{});
}

ImportedLandmarks readNtsKeepingMissing(std::string_view text, const std::string& fileName) {
  return readNtsMarking(text, fileName, MissingMarks{true, {}});
}

namespace {

ImportedLandmarks readNtsMarking(std::string_view text, const std::string& fileName,
                                 const MissingMarks& marks) {
  Lines lines(text);
  Line line;
  bool found = false;
  // The first line that is neither empty nor a comment is the parameter line.
  while (lines.next(line)) {
    if (!line.text.empty() && !isComment(line)) {
      found = true;
      break;
    }
  }
  if (!found) {
    fail(fileName, std::max(lines.number(), 1),
         "expected the parameter line (as \"1 10 16L 0 DIM=2\"), found the end of the file");
  }
  const Parameters p = readParameters(line, fileName);
  Words words(lines);

  std::vector<std::string> labels;
  // One word per row label, so a label cannot hold blanks; labels may share lines or spread over
  // several.
  if (p.rowLabels) {
    std::string_view word;
    while (static_cast<long long>(labels.size()) < p.rows) {
      if (!words.next(word)) {
        fail(fileName, std::max(lines.number(), 1),
             "expected " + counted(p.rows, "row label", "row labels") + ", found " +
                 std::to_string(labels.size()) + " before the end of the file");
      }
      labels.emplace_back(word);
    }
  }
  // Column labels are read only to pass them over; none is kept.
  if (p.columnLabels) {
    std::string_view word;
    for (long long c = 0; c < p.columns; ++c) {
      if (!words.next(word)) {
        fail(fileName, std::max(lines.number(), 1),
             "expected " + counted(p.columns, "column label", "column labels") + ", found " +
                 std::to_string(c) + " before the end of the file");
      }
    }
  }

  // Each count is at most 1e8, so the product fits in a long long.
  const long long total = p.rows * p.columns;
  const auto expectedValues = [&] {
    return "expected " + counted(total, "value", "values") + " (" + counted(p.rows, "row", "rows") +
           " of " + counted(p.columns, "column", "columns") + "), found ";
  };
  std::vector<double> values;
  // The reservation is capped at 65536, so a large declared count allocates only as values arrive.
  values.reserve(static_cast<std::size_t>(std::min<long long>(total, 1 << 16)));
  std::vector<int> rowLines;
  std::string_view piece;
  // A line is parsed whole by parseNumbers; a failure names the position of its first value among
  // the total.
  while (words.nextPiece(piece)) {
    const std::optional<RowVector> row = parseNumbers(piece);
    if (!row) {
      fail(fileName, words.line(),
           sprintf("expected numbers (value %d of %d), found ",
                   {values.size() + 1, static_cast<double>(total)}) +
               quoted(piece));
    }
    // Refused at the line that takes the count past what the parameters declare.
    if (static_cast<long long>(values.size()) + row->size() > total) {
      fail(fileName, words.line(), expectedValues() + "more");
    }
    for (Eigen::Index j = 0; j < row->size(); ++j) {
      const double v = (*row)(j);
      const long long at = static_cast<long long>(values.size());
      // The position in the stream gives specimen and landmark: with 16 columns, at = 34 is the
      // third specimen, column 2, x of landmark 2.
      const long long specimen = at / p.columns;
      const auto name = [&] {
        return specimenName(static_cast<int>(specimen + 1),
                            p.rowLabels ? std::string_view(labels[specimen]) : std::string_view());
      };
      // The comparison is exact: with code 9999, 9999.0001 is an ordinary value.
      if (p.hasMissing && v == p.missingCode && marks.keep) {
        // The line of a row's first value becomes the specimen's line, missing or not.
        if (at % p.columns == 0) rowLines.push_back(words.line());
        values.push_back(std::numeric_limits<double>::quiet_NaN());
        continue;
      }
      if (p.hasMissing && v == p.missingCode) {
        fail(fileName, words.line(),
             sprintf("expected landmark %d of ", {static_cast<double>(at % p.columns / 2 + 1)}) +
                 name() + " to be placed, found the missing-value code " + num2str(v));
      }
      // A non-finite number is refused, with its whole line quoted.
      if (!std::isfinite(v)) {
        fail(fileName, words.line(), "expected finite values, found " + quoted(piece));
      }
      if (std::abs(v) > landmark_text::kMaxCoordinate) {
        fail(fileName, words.line(), landmark_text::tooLarge(name(), quoted(piece)));
      }
      if (at % p.columns == 0) rowLines.push_back(words.line());
      values.push_back(v);
    }
  }
  // Too few values are found only after the whole text.
  if (static_cast<long long>(values.size()) < total) {
    fail(fileName, std::max(lines.number(), 1),
         expectedValues() + std::to_string(values.size()) + " before the end of the file");
  }

  ImportedLandmarks out;
  out.landmarks = static_cast<int>(p.columns / 2);
  out.specimens.resize(static_cast<std::size_t>(p.rows));
  for (std::size_t i = 0; i < out.specimens.size(); ++i) {
    ImportedSpecimen& s = out.specimens[i];
    if (p.rowLabels) s.id = std::move(labels[i]);
    // Every row got a line when its first value was stored, and exactly rows rows were filled.
    s.line = rowLines[i];
    // Specimen i takes the columns values starting at i * columns, copied out of the stream.
    s.xy = Eigen::Map<const RowVector>(values.data() + i * static_cast<std::size_t>(p.columns),
                                       static_cast<Eigen::Index>(p.columns));
    // A landmark with one coordinate missing is missing.
    for (Eigen::Index j = 0; j + 1 < s.xy.size(); j += 2) {
      // One coordinate missing makes the landmark missing whole.
      if (std::isnan(s.xy(j)) || std::isnan(s.xy(j + 1))) {
        s.xy(j) = s.xy(j + 1) = std::numeric_limits<double>::quiet_NaN();
      }
    }
  }
  return out;
}

}  // namespace

}  // namespace morvane
