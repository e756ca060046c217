// SPDX-License-Identifier: GPL-3.0-or-later
#include "files/landmark_file.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <utility>

#include "platform/error.h"
#include "platform/outside_text.h"
#include "platform/text.h"

namespace morvane::landmark_text {

Lines::Lines(std::string_view text) : text_(text) {
  // The byte-order mark is dropped first, so positions and the first line feed are found in the
  // text after it.
  text_ = withoutByteOrderMark(text_);
  findNewline();
}

// The next line feed is looked for once: a file whose lines end in lone
// carriage returns would otherwise be searched to its end for every line.
void Lines::findNewline() {
  // Past the end, newline_ is set to the text size, so the rest counts as a last line with no line
  // feed.
  if (pos_ >= text_.size()) {
    newline_ = text_.size();
    return;
  }
  const void* lf = std::memchr(text_.data() + pos_, '\n', text_.size() - pos_);
  newline_ = lf != nullptr ? static_cast<std::size_t>(static_cast<const char*>(lf) - text_.data())
                           : text_.size();
}

bool Lines::next(Line& line) {
  if (pos_ >= text_.size()) return false;
  // The feed is searched for again only once pos_ has passed it; lines cut earlier by lone
  // carriage returns reuse the position already found.
  if (newline_ < pos_) findNewline();
  std::size_t end = newline_;
  std::size_t after = newline_ < text_.size() ? newline_ + 1 : text_.size();
  // The first carriage return ends the line's text; just before the feed (CR LF) the next line
  // starts after the feed, otherwise right after the CR. The bytes a, CR, b, LF give lines a and
  // b.
  if (const void* cr = std::memchr(text_.data() + pos_, '\r', end - pos_)) {
    const auto at = static_cast<std::size_t>(static_cast<const char*>(cr) - text_.data());
    if (at + 1 < end) after = at + 1;  // a lone carriage return ends the line
    end = at;
  }
  line.text = trim(text_.substr(pos_, end - pos_));
  // Blank lines are counted too, so each number matches the file's line.
  line.number = ++number_;
  pos_ = after;
  return true;
}

bool isBlank(char c) { return c == ' ' || c == '\t'; }

std::string_view trim(std::string_view text, std::string_view blanks) {
  const std::size_t b = text.find_first_not_of(blanks);
  if (b == std::string_view::npos) return {};
  return text.substr(b, text.find_last_not_of(blanks) - b + 1);
}

// lowerWord must already be lower case; only ASCII A to Z in text are folded.
bool equalsNoCase(std::string_view text, std::string_view lowerWord) {
  if (text.size() != lowerWord.size()) return false;
  for (std::size_t i = 0; i < text.size(); ++i) {
    char c = text[i];
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    if (c != lowerWord[i]) return false;
  }
  return true;
}

std::string quoted(std::string_view text, std::size_t maxChars) {
  std::string out = "\"";
  for (std::size_t i = 0; i < text.size() && i < maxChars; ++i) {
    const auto c = static_cast<unsigned char>(text[i]);
    // Bytes outside printable ASCII are written as \xHH, and text cut at maxChars ends in three
    // dots.
    if (c >= 0x20 && c < 0x7f) {
      out += static_cast<char>(c);
    } else {
      char buffer[8];
      std::snprintf(buffer, sizeof buffer, "\\x%02X", static_cast<unsigned>(c));
      out += buffer;
    }
  }
  if (text.size() > maxChars) out += "...";
  return out + "\"";
}

std::string specimenName(int number, std::string_view id) {
  std::string name = "specimen " + std::to_string(number);
  if (!id.empty()) {
    name += ' ';
    name += quoted(id);
  }
  return name;
}

std::string counted(long long n, std::string_view one, std::string_view many) {
  // Only exactly 1 takes the singular: counted(0, "row", "rows") gives "0 rows".
  return std::to_string(n) + " " + std::string(n == 1 ? one : many);
}

void fail(const std::string& file, int line, const std::string& what) {
  throw Error(file + " line " + std::to_string(line) + ": " + what);
}

std::string tooLarge(const std::string& specimen, const std::string& found) {
  return "expected the coordinates of " + specimen + " no larger than " + kMaxCoordinateText +
         " in magnitude, found " + found;
}

std::optional<long long> parseCount(std::string_view text, long long limit) {
  const std::optional<double> value = parseNumber(text);
  // The negated test also refuses NaN, infinity fails the limit, and a fraction fails the floor
  // test.
  if (!value || !(*value >= 0) || *value > static_cast<double>(limit) ||
      *value != std::floor(*value)) {
    return std::nullopt;
  }
  return static_cast<long long>(*value);
}

std::optional<double> parseFinite(std::string_view text) {
  const std::optional<double> value = parseNumber(text);
  if (!value || !std::isfinite(*value)) return std::nullopt;
  return value;
}

void Notes::add(std::string note) {
  constexpr std::size_t kKept = 20;
  // Only the first 20 notes are kept; later ones are just counted, and take reports that count as
  // one line.
  if (kept_.size() < kKept) {
    kept_.push_back(std::move(note));
  } else {
    ++more_;
  }
}

std::vector<std::string> Notes::take() {
  std::vector<std::string> out = std::move(kept_);
  if (more_ > 0) out.push_back(std::to_string(more_) + " more like these not listed");
  // Clearing after the move leaves the object empty and ready to collect again.
  kept_.clear();
  more_ = 0;
  return out;
}

}  // namespace morvane::landmark_text
