// SPDX-License-Identifier: GPL-3.0-or-later
#include "files/morphoj_file.h"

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
using landmark_text::fail;
using landmark_text::Line;
using landmark_text::Lines;
using landmark_text::quoted;
using landmark_text::specimenName;
using landmark_text::trim;

// quoted tells a field written "" from an empty one: splitFields drops only unquoted empty fields
// at a line's end, while marksMissing takes both as missing.
struct Field {
  std::string_view text;  // without its quotes; a doubled quote still doubled
  bool quoted = false;
};

// The separator of a line: a tab, else a semicolon, else a comma, looked for
// outside double quotes; 0 when the line has none.
char separatorOf(std::string_view line) {
  // Each quote toggles inQuotes, so a doubled quote inside a quoted field toggles twice and stays
  // inside. The priority holds whatever comes first: in 12,5;40 the separator is ';'.
  bool inQuotes = false;
  bool tab = false;
  bool semicolon = false;
  bool comma = false;
  for (const char c : line) {
    if (c == '"') inQuotes = !inQuotes;
    if (inQuotes) continue;
    tab = tab || c == '\t';
    semicolon = semicolon || c == ';';
    comma = comma || c == ',';
  }
  return tab ? '\t' : semicolon ? ';' : comma ? ',' : '\0';
}

// Splits a line at sep into fields without their blanks, then drops empty
// fields at the end. Returns false for a quote that is not closed or text
// after a closing quote.
bool splitFields(std::string_view line, char sep, std::vector<Field>& fields) {
  fields.clear();
  // The separator never counts as a blank, so with tab separators an empty field between two tabs
  // stays a field.
  const auto blank = [&](char c) { return c != sep && (c == ' ' || c == '\t'); };
  std::size_t p = 0;
  const std::size_t n = line.size();
  for (;;) {
    while (p < n && blank(line[p])) ++p;
    Field field;
    // A quoted field runs to the first quote not followed by another; one that reaches the end of
    // the line is unclosed and refused.
    if (p < n && line[p] == '"') {
      const std::size_t start = ++p;
      for (;;) {
        if (p >= n) return false;
        if (line[p] == '"') {
          if (p + 1 < n && line[p + 1] == '"') {
            p += 2;
            continue;
          }
          break;
        }
        ++p;
      }
      field.text = line.substr(start, p - start);
      field.quoted = true;
      ++p;
      while (p < n && blank(line[p])) ++p;
      // After the closing quote only blanks may come before the separator: "a"b;1 is refused.
      if (p < n && line[p] != sep) return false;
    } else {
      const std::size_t start = p;
      while (p < n && line[p] != sep) ++p;
      // An unquoted field keeps any quotes inside it as text.
      field.text = trim(line.substr(start, p - start));
    }
    fields.push_back(field);
    if (p >= n) break;
    // A line ending in the separator yields one more empty field on the next pass, which the loop
    // below drops.
    ++p;  // the separator
  }
  while (!fields.empty() && fields.back().text.empty() && !fields.back().quoted) fields.pop_back();
  return true;
}

// Only the label is unquoted; a doubled quote becomes one, so a""b gives a"b. Numeric fields are
// parsed from their raw text.
std::string unquote(const Field& field) {
  if (!field.quoted) return std::string(field.text);
  std::string out;
  for (std::size_t i = 0; i < field.text.size(); ++i) {
    out += field.text[i];
    if (field.text[i] == '"') ++i;  // a doubled quote
  }
  return out;
}

// Whether a field marks a missing value: empty, NA, NaN (any letter case) or
// the code given, and only when missing values are kept.
bool marksMissing(const Field& field, const MissingMarks& marks) {
  // Without keep nothing is missing, so an empty field or NA fails later as a number. The code
  // must match exactly, letter case included.
  if (!marks.keep) return false;
  return field.text.empty() || landmark_text::equalsNoCase(field.text, "na") ||
         landmark_text::equalsNoCase(field.text, "nan") ||
         (!marks.code.empty() && field.text == marks.code);
}

// Used only to tell a header from data; a line with a label alone is not data.
bool allNumbersAfterFirst(const std::vector<Field>& fields, const MissingMarks& marks) {
  if (fields.size() < 2) return false;
  return std::all_of(fields.begin() + 1, fields.end(), [&marks](const Field& f) {
    return parseNumber(f.text).has_value() || marksMissing(f, marks);
  });
}

std::string separatorName(char sep) {
  return sep == '\t' ? "tabs" : sep == ';' ? "semicolons" : "commas";
}

}  // namespace

ImportedLandmarks readMorphoJ(std::string_view text, const std::string& fileName) {
  return readMorphoJKeepingMissing(text, fileName, MissingMarks{});
}

ImportedLandmarks readMorphoJKeepingMissing(std::string_view text, const std::string& fileName,
                                            const MissingMarks& marks) {
  Lines lines(text);
  Line line;
  const auto nextFilled = [&] {
    while (lines.next(line)) {
      if (!line.text.empty()) return true;
    }
    return false;
  };
  const auto noSpecimen = [&] {
    fail(fileName, std::max(lines.number(), 1),
         "expected a specimen line (a label, then x and y of every landmark), found the end of "
         "the file");
  };
  if (!nextFilled()) noSpecimen();

  // Is the first line a header? Split at its own separator to see.
  std::vector<Field> fields;
  // The first line is split at its own separator; a line with none, or with text after its first
  // field, is taken as a header and passed over.
  char sep = separatorOf(line.text);
  const bool firstIsData = sep != '\0' && splitFields(line.text, sep, fields) &&
                           allNumbersAfterFirst(fields, marks);
  if (!firstIsData) {
    // After a header the separator is taken from the first data line, which may differ from the
    // header's.
    if (!nextFilled()) noSpecimen();
    sep = separatorOf(line.text);
  }
  if (sep == '\0') {
    fail(fileName, line.number,
         "expected a label, then x and y of every landmark, separated by commas, semicolons or "
         "tabs, found " +
             quoted(line.text));
  }

  ImportedLandmarks out;
  int firstLine = 0;
  do {
    // continue in a do-while goes to the condition, so blank lines between specimens are skipped.
    if (line.text.empty()) continue;
    const int number = static_cast<int>(out.specimens.size()) + 1;
    if (!splitFields(line.text, sep, fields)) {
      fail(fileName, line.number,
           "expected fields separated by " + separatorName(sep) +
               ", each closing quote followed by the separator, found " + quoted(line.text));
    }
    // Fields after the label: "gor 12;12.5;40;13;41.5" gives 4 values, so k = 2; none or an odd
    // count is refused.
    const std::size_t values = fields.empty() ? 0 : fields.size() - 1;
    if (values == 0 || values % 2 != 0) {
      fail(fileName, line.number,
           sprintf("expected a label, then x and y of every landmark (an even number of fields "
                   "after the label, separated by %s), found %d",
                   {separatorName(sep), values}) +
               (values == 1 ? " field" : " fields") + " after the label");
    }
    ImportedSpecimen specimen;
    specimen.id = unquote(fields[0]);
    specimen.line = line.number;
    const int k = static_cast<int>(values / 2);
    // The first specimen sets the landmark count and the line that a later differing specimen's
    // message names.
    if (out.specimens.empty()) {
      out.landmarks = k;
      firstLine = line.number;
    } else if (k != out.landmarks) {
      fail(fileName, line.number,
           "expected " + counted(out.landmarks, "landmark", "landmarks") +
               sprintf(" as for the first specimen (line %d), found %d for ", {firstLine, k}) +
               specimenName(number, specimen.id));
    }
    specimen.xy.resize(static_cast<Eigen::Index>(values));
    for (std::size_t j = 1; j < fields.size(); ++j) {
      // A missing field still takes its place, so later landmarks keep their numbers.
      if (marksMissing(fields[j], marks)) {
        specimen.xy(static_cast<Eigen::Index>(j - 1)) = std::numeric_limits<double>::quiet_NaN();
        continue;
      }
      const std::optional<double> v = landmark_text::parseFinite(fields[j].text);
      if (!v) {
        // Field j + 1 holds x when j is odd, y when even, of landmark (j + 1) / 2: j = 3 is x of
        // landmark 2. A comma inside the field of a table not separated by commas adds the
        // decimal-point hint, as for 12,5 in a semicolon table.
        fail(fileName, line.number,
             sprintf("expected a number for %s of landmark %d of ",
                     {j % 2 == 1 ? "x" : "y", static_cast<double>((j + 1) / 2)}) +
                 specimenName(number, specimen.id) + " (field " + std::to_string(j + 1) +
                 "), found " +
                 (fields[j].text.empty() ? "an empty field" : quoted(fields[j].text)) +
                 (sep != ',' && fields[j].text.find(',') != std::string_view::npos
                      ? " (numbers need a decimal point, not a comma)"
                      : ""));
      }
      // parseFinite has already refused Inf and NaN; this refuses finite numbers beyond the bound.
      if (std::abs(*v) > landmark_text::kMaxCoordinate) {
        fail(fileName, line.number,
             landmark_text::tooLarge(specimenName(number, specimen.id), quoted(fields[j].text)));
      }
      specimen.xy(static_cast<Eigen::Index>(j - 1)) = *v;
    }
    // A landmark with one coordinate missing is missing.
    for (Eigen::Index j = 0; j + 1 < specimen.xy.size(); j += 2) {
      // An x given with its y marked NA makes both NaN, so a landmark is missing whole.
      if (std::isnan(specimen.xy(j)) || std::isnan(specimen.xy(j + 1))) {
        specimen.xy(j) = specimen.xy(j + 1) = std::numeric_limits<double>::quiet_NaN();
      }
    }
    out.specimens.push_back(std::move(specimen));
  } while (lines.next(line));
  return out;
}

}  // namespace morvane
