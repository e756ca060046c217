// SPDX-License-Identifier: GPL-3.0-or-later
// Landmark files written by digitising and analysis programs: what their
// readers give back, and the pieces of text handling the readers share.
//
// A reader takes the whole file as text and returns its specimens, or throws
// Error with a message that names the file, the line and what was expected
// there ("specimens.tps line 14: expected 8 landmark lines of two numbers after
// LM=8, found "12.5""). Readers only read: nothing is written or shown. Every
// reader takes line feeds, carriage return + line feed pairs and lone carriage
// returns as line ends, blanks and tabs at the ends of lines, blank lines
// between blocks and a UTF-8 byte order mark at the start. Numbers are read
// with parseNumbers, with a decimal point whatever the locale; a coordinate
// must be finite and no larger than kMaxCoordinate in magnitude. A file whose
// specimens differ in landmark count is refused at the first specimen that
// differs from the first; a file with no specimen is refused.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/types.h"

namespace morvane {

struct ImportedSpecimen {
  std::string id;  // as the file names it; empty when it names none
  RowVector xy;    // x1 y1 ... xk yk, any scale of the file applied
  int line = 0;    // 1-based line where the specimen starts
};

// How a reader treats the marks of missing landmarks: refused (the
// default), or kept as a landmark whose x and y are both NaN. code: for the
// delimited tables, a further text that marks a missing value besides an
// empty field, NA and NaN (any letter case); empty for none.
struct MissingMarks {
  bool keep = false;
  std::string code;
};

struct ImportedLandmarks {
  std::vector<ImportedSpecimen> specimens;  // in file order, at least one
  int landmarks = 0;                        // k, the same for every specimen
  // What the reader passed over that the user may want to know about, one
  // sentence each naming the file and line ("a.tps line 12: CURVES= of
  // specimen 3 skipped").
  std::vector<std::string> notes;
};

// What the readers share. Not for other callers.
namespace landmark_text {

struct Line {
  std::string_view text;  // blanks and tabs at both ends removed
  int number = 0;         // 1-based
};

// The lines of a text, one at a time, without copying: a line ends at a line
// feed, a carriage return + line feed pair or a lone carriage return. A byte
// order mark at the start is passed over; a line end at the very end of the
// text starts no further line.
class Lines {
 public:
  explicit Lines(std::string_view text);
  // The next line; false at the end of the text.
  bool next(Line& line);
  // The number of the last line returned (0 before the first).
  int number() const { return number_; }

 private:
  void findNewline();

  std::string_view text_;
  std::size_t pos_ = 0;
  std::size_t newline_ = 0;  // position of the next line feed at or after pos_
  int number_ = 0;
};

// text without the characters of blanks at either end (by default blanks and
// tabs).
std::string_view trim(std::string_view text, std::string_view blanks = " \t");
bool isBlank(char c);
bool equalsNoCase(std::string_view text, std::string_view lowerWord);

// A piece of the file as it may appear in a message: in double quotes, at most
// maxChars characters (then "..."), any byte that is not printable ASCII as
// \xNN.
std::string quoted(std::string_view text, std::size_t maxChars = 40);

// How a specimen is named in messages: "specimen 3", or specimen 3 "gor 12"
// when the file gives it a name.
std::string specimenName(int number, std::string_view id);

// "1 landmark", "8 landmarks".
std::string counted(long long n, std::string_view one, std::string_view many);

// Throws Error("<file> line <line>: <what>").
[[noreturn]] void fail(const std::string& file, int line, const std::string& what);

// The largest count a landmark file may declare (landmarks, curves, points).
// Far more than any digitised specimen; it keeps a mistyped count a message
// instead of an attempt at an enormous block.
constexpr long long kMaxCount = 100000000;

// The largest magnitude a coordinate may have. Sizes and distances sum the
// squares of coordinates over every landmark of every specimen; a square of at
// most 1e300 keeps such sums finite over 10^8 terms, where a coordinate of
// 1e160 would make every one of them Inf and every distance NaN. Readers
// refuse larger numbers, naming the specimen and this bound as written here.
constexpr double kMaxCoordinate = 1e150;
constexpr const char* kMaxCoordinateText = "1e150";

// "expected the coordinates of <specimen> no larger than 1e150 in magnitude,
// found <found>": the refusal of a number beyond kMaxCoordinate.
std::string tooLarge(const std::string& specimen, const std::string& found);

// A count in a file: one whole number from 0 to limit, else no value.
std::optional<long long> parseCount(std::string_view text, long long limit);

// One finite number, else no value.
std::optional<double> parseFinite(std::string_view text);

// Notes for ImportedLandmarks::notes: the first few kept, the rest counted so
// that a file with a skipped block in every specimen gives a short list.
class Notes {
 public:
  void add(std::string note);
  std::vector<std::string> take();

 private:
  std::vector<std::string> kept_;
  int more_ = 0;
};

}  // namespace landmark_text
}  // namespace morvane
