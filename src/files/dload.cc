// SPDX-License-Identifier: GPL-3.0-or-later
#include "files/dload.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <filesystem>
#include <limits>
#include <string>
#include <string_view>
#include <vector>

#include "files/landmark_file.h"
#include "files/text_file.h"
#include "platform/error.h"
#include "platform/outside_text.h"
#include "platform/text.h"

namespace morvane {
namespace {

bool isSeparator(char c) { return c == ' ' || c == '\t' || c == ',' || c == '\r' || c == '\n'; }

bool isDigit(char c) { return c >= '0' && c <= '9'; }

// For a number from_chars found out of range: whether it is too large (true)
// or too small (false). text is digits, an optional point, and an optional
// exponent, already checked; the decimal order of magnitude of its first
// non-zero digit decides.
bool overflows(std::string_view text) {
  std::size_t integerDigits = 0;
  while (integerDigits < text.size() && isDigit(text[integerDigits])) ++integerDigits;
  long position = static_cast<long>(integerDigits) - 1;  // order of the digit at hand
  long order = 0;
  bool found = false;
  for (std::size_t k = 0; k < text.size() && !found; ++k) {
    const char c = text[k];
    if (c == 'e' || c == 'E') break;
    if (c == '.') continue;
    if (c != '0') {
      order = position;
      found = true;
    }
    --position;
  }
  // The exponent, saturated well beyond the range of a double.
  long exponent = 0;
  const std::size_t e = text.find_first_of("eE");
  if (e != std::string_view::npos) {
    std::size_t q = e + 1;
    const bool negative = q < text.size() && text[q] == '-';
    if (q < text.size() && (text[q] == '+' || text[q] == '-')) ++q;
    for (; q < text.size(); ++q) {
      if (exponent < 100000) exponent = exponent * 10 + (text[q] - '0');
    }
    if (negative) exponent = -exponent;
  }
  return found && order + exponent > 0;
}

// One number in decimal or exponent notation with an optional sign, or Inf or
// NaN in any letter case (as the program's other number reader takes them).
bool parseDloadNumber(std::string_view token, double& value) {
  bool negative = false;
  if (!token.empty() && (token[0] == '+' || token[0] == '-')) {
    negative = token[0] == '-';
    token.remove_prefix(1);
  }
  if (landmark_text::equalsNoCase(token, "inf")) {
    value = negative ? -std::numeric_limits<double>::infinity()
                     : std::numeric_limits<double>::infinity();
    return true;
  }
  if (landmark_text::equalsNoCase(token, "nan")) {
    value = std::numeric_limits<double>::quiet_NaN();
    return true;
  }
  // digits [. digits] [e [sign] digits], at least one mantissa digit. Checked
  // here because from_chars would also take "infinity" and "nan(...)".
  std::size_t p = 0;
  std::size_t digits = 0;
  for (; p < token.size() && isDigit(token[p]); ++p) ++digits;
  if (p < token.size() && token[p] == '.') {
    for (++p; p < token.size() && isDigit(token[p]); ++p) ++digits;
  }
  if (digits == 0) return false;
  if (p < token.size() && (token[p] == 'e' || token[p] == 'E')) {
    ++p;
    if (p < token.size() && (token[p] == '+' || token[p] == '-')) ++p;
    const std::size_t exponentStart = p;
    for (; p < token.size() && isDigit(token[p]); ++p) {
    }
    if (p == exponentStart) return false;
  }
  if (p != token.size()) return false;

  double magnitude = 0.0;
  const auto [end, error] = std::from_chars(token.data(), token.data() + token.size(), magnitude);
  if (error == std::errc::result_out_of_range) {
    // Too large becomes Inf and too small 0, as strtod rounds them.
    magnitude = overflows(token) ? std::numeric_limits<double>::infinity() : 0.0;
  } else if (error != std::errc() || end != token.data() + token.size()) {
    return false;
  }
  value = negative ? -magnitude : magnitude;
  return true;
}

[[noreturn]] void rowError(const std::string& name, std::size_t line, const std::string& what) {
  throw Error(name + " line " + std::to_string(line) + ": " + what);
}

// Appends the numbers of one line to values and returns how many there were.
// Throws for a piece of text between separators that is not a number.
std::size_t readRow(std::string_view line, std::vector<double>& values, const std::string& name,
                    std::size_t lineNumber) {
  std::size_t count = 0;
  std::size_t p = 0;
  const std::size_t n = line.size();
  while (p < n) {
    while (p < n && isSeparator(line[p])) ++p;
    if (p == n) break;
    const std::size_t start = p;
    while (p < n && !isSeparator(line[p])) ++p;
    const std::string_view token = line.substr(start, p - start);
    double value = 0.0;
    if (!parseDloadNumber(token, value)) {
      rowError(name, lineNumber,
               "not a row of numbers (" + landmark_text::quoted(token, 20) + " is not a number)");
    }
    // A row is a specimen: its line number is its number.
    if (!std::isfinite(value)) {
      rowError(name, lineNumber,
               "expected finite numbers, found " + landmark_text::quoted(token, 20));
    }
    if (std::abs(value) > landmark_text::kMaxCoordinate) {
      rowError(name, lineNumber,
               landmark_text::tooLarge("specimen " + std::to_string(lineNumber),
                                       landmark_text::quoted(token, 20)));
    }
    values.push_back(value);
    ++count;
  }
  return count;
}

// The next line of bytes from pos, with its line feed if it has one (the
// runtime's fgets in byte mode: only a line feed ends a line).
std::string_view nextLine(std::string_view bytes, std::size_t pos) {
  const std::size_t lf = bytes.find('\n', pos);
  const std::size_t end = lf == std::string_view::npos ? bytes.size() : lf + 1;
  return bytes.substr(pos, end - pos);
}

}  // namespace

std::optional<Matrix> dloadText(std::string_view file, const std::string& name) {
  const std::string_view bytes = withoutByteOrderMark(file);
  if (bytes.empty()) return std::nullopt;

  std::vector<double> values;
  std::size_t pos = 0;
  std::size_t lineNumber = 1;
  std::size_t columns = 0;
  std::size_t rows = 0;
  while (pos < bytes.size()) {
    const std::string_view line = nextLine(bytes, pos);
    pos += line.size();
    if (line.size() - (line.back() == '\n' ? 1 : 0) > kMaxLineBytes) {
      refuseLongLine(name, static_cast<long long>(lineNumber), kMaxLineBytes);
    }
    // After the first line, a line of exactly one character (with its line
    // end) ends the table: a lone line feed, or a lone last character.
    if (lineNumber > 1 && line.size() == 1) break;
    const std::size_t count = readRow(line, values, name, lineNumber);
    if (count == 0) {
      rowError(name, lineNumber, "not a row of numbers (the line holds no number)");
    }
    if (lineNumber == 1) {
      columns = count;
      // Reserve for the whole file, judged by the length of the first line.
      values.reserve(columns * (bytes.size() / line.size() + 1));
    } else if (count != columns) {
      rowError(name, lineNumber,
               std::to_string(count) + (count == 1 ? " value" : " values") +
                   " where the first row has " + std::to_string(columns));
    }
    ++rows;
    ++lineNumber;
  }

  Matrix table(static_cast<Eigen::Index>(rows), static_cast<Eigen::Index>(columns));
  std::copy(values.begin(), values.end(), table.data());
  return table;
}

std::optional<Matrix> dload(const std::string& path) {
  const std::string name = std::filesystem::path(path).filename().string();
  // Nothing after the line that ends the table is read.
  const std::optional<std::string> bytes = readDataFile(
      path, name, LineEnds::kLineFeed, kMaxLineBytes,
      [](std::string_view line, long long number) { return number > 1 && line.empty(); });
  if (!bytes) return std::nullopt;
  return dloadText(*bytes, name);
}

}  // namespace morvane
