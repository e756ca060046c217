// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/script_lines.h"

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <optional>
#include <utility>
#include <cstdlib>
#include <sstream>
#include <variant>

#include "platform/error.h"

namespace morvane {
namespace {

// Ends with an opening quote: each throw appends the refused word and the closing quote.
const char* const kImportOptions =
    "import options are format=F, split=SEP, classifier=FILE, negative=coordinates, "
    "estimate=spline|regression or missing-code=C, not \"";

}  // namespace

// An index past the end or an Empty value is the empty text; any other value goes through asText,
// named for instance "importLandmarks argument 5" for i = 4.
std::string textArgument(const std::vector<Value>& args, std::size_t i, std::string_view function) {
  if (i >= args.size() || std::holds_alternative<Empty>(args[i])) return std::string();
  return asText(args[i], std::string(function) + " argument " + std::to_string(i + 1));
}

// The first word is the path; every later word must be key=value with a value. A key given twice
// keeps its last value. Only negative and estimate have their values checked here; format, split
// and missing-code are taken as written.
ImportRequest parseImportLine(const std::string& rest, const PathResolver& resolve) {
  std::istringstream words(rest);
  std::string path;
  if (!(words >> path)) throw Error("import needs the file to import");
  ImportRequest r;
  std::string option;
  while (words >> option) {
    const std::size_t eq = option.find('=');
    const std::string key = option.substr(0, eq);
    const std::string value = eq == std::string::npos ? "" : option.substr(eq + 1);
    // A word such as "tps" or "split=" is refused with the list of options.
    if (eq == std::string::npos || value.empty()) throw Error(kImportOptions + option + "\"");
    if (key == "format") {
      r.format = value;
    } else if (key == "split") {
      r.split = value;
    } else if (key == "classifier") {
      // The classifier path is resolved as soon as it is read, the main path only after every
      // option has been accepted.
      r.classifier = resolve(value);
    } else if (key == "negative" && (value == "coordinates" || value == "missing")) {
      r.negativeCoordinates = value == "coordinates";
    } else if (key == "estimate" && (value == "spline" || value == "regression")) {
      r.estimate = value;
    } else if (key == "missing-code") {
      r.missingCode = value;
    } else {
      throw Error(kImportOptions + option + "\"");
    }
  }
  r.path = resolve(path);
  return r;
}

// The search for the next "{}" starts after the text just put in, so a "{}" inside a shown path is
// never taken for a placeholder. Paths beyond the placeholders are ignored and placeholders beyond
// the paths are left as they are.
std::string filledIn(const ScriptLine& line,
                     const std::function<std::string(const std::string&)>& shown) {
  std::string text = line.text;
  std::size_t from = 0;
  for (const std::string& path : line.paths) {
    const std::size_t at = text.find("{}", from);
    if (at == std::string::npos) break;
    const std::string written = shown(path);
    text.replace(at, 2, written);
    from = at + written.size();
  }
  return text;
}

ScriptLine formatImportLine(const ImportRequest& r) {
  // The import path is always the first "{}" and the classifier, when given, the second, the same
  // order as paths.
  ScriptLine line{std::string(kImportLine) + " {}", {r.path}};
  if (!r.format.empty()) line.text += " format=" + r.format;
  if (!r.split.empty()) line.text += " split=" + r.split;
  if (!r.classifier.empty()) {
    line.text += " classifier={}";
    line.paths.push_back(r.classifier);
  }
  // negative=missing is the default and is never written.
  if (r.negativeCoordinates) line.text += " negative=coordinates";
  if (!r.estimate.empty()) line.text += " estimate=" + r.estimate;
  if (!r.missingCode.empty()) line.text += " missing-code=" + r.missingCode;
  return line;
}

ImportRequest importRequestOf(const std::vector<Value>& args) {
  // The fifth argument is read and checked before the others, so a bad value there is reported
  // ahead of any later argument error.
  const std::string negative = textArgument(args, 4, kImportFunction);
  if (!negative.empty() && negative != "coordinates" && negative != "missing") {
    throw Error("importLandmarks argument 5 takes coordinates or missing, not \"" + negative +
                "\"");
  }
  // The seven arguments fill the request in order: path, format, split, classifier, negative,
  // estimate and missing code; an absent one stays empty.
  ImportRequest r{textArgument(args, 0, kImportFunction),
                  textArgument(args, 1, kImportFunction),
                  textArgument(args, 2, kImportFunction),
                  textArgument(args, 3, kImportFunction),
                  negative == "coordinates",
                  textArgument(args, 5, kImportFunction),
                  textArgument(args, 6, kImportFunction)};
  if (r.path.empty()) throw Error("importLandmarks needs the file to import");
  if (!r.estimate.empty() && r.estimate != "spline" && r.estimate != "regression") {
    throw Error("importLandmarks argument 6 takes spline or regression, not \"" + r.estimate +
                "\"");
  }
  return r;
}

// Each kind of option may appear at most once, even with the same value: "coordinates=loaded
// coordinates=loaded" is refused. Without one, the request keeps loaded coordinates and estimated
// landmarks.
ExportTpsRequest parseExportTpsLine(const std::string& rest, const PathResolver& resolve) {
  std::istringstream words(rest);
  std::string path, option;
  if (!(words >> path)) throw Error("export-tps needs one file path");
  ExportTpsRequest r;
  bool coordinates = false, missing = false;
  while (words >> option) {
    const bool isCoordinates = option == "coordinates=superimposed" ||
                               option == "coordinates=loaded";
    const bool isMissing = option == "missing=marked" || option == "missing=estimated";
    if ((isCoordinates && coordinates) || (isMissing && missing)) {
      throw Error("export-tps takes one file path and one option of each kind");
    }
    if (isCoordinates) {
      r.superimposed = option == "coordinates=superimposed";
      coordinates = true;
    } else if (isMissing) {
      r.markMissing = option == "missing=marked";
      missing = true;
    } else {
      throw Error("export-tps takes one file path and coordinates=loaded or "
                  "coordinates=superimposed, and missing=estimated or missing=marked, not \"" +
                  option + "\"");
    }
  }
  r.path = resolve(path);
  return r;
}

// Only options that differ from the defaults are written, so a request for loaded, estimated
// coordinates is the path alone.
ScriptLine formatExportTpsLine(const ExportTpsRequest& r) {
  return {std::string(kExportTpsLine) + " {}" +
              (r.superimposed ? " coordinates=superimposed" : "") +
              (r.markMissing ? " missing=marked" : ""),
          {r.path}};
}

ExportTpsRequest exportTpsRequestOf(const std::vector<Value>& args) {
  // Only the path is required; the other two arguments may be absent or empty and then keep their
  // defaults.
  ExportTpsRequest r{asText(argumentAt(args, 0, kExportTpsFunction), "exportTps argument 1")};
  const std::string coordinates = textArgument(args, 1, kExportTpsFunction);
  if (coordinates != "" && coordinates != "loaded" && coordinates != "superimposed") {
    throw Error("exportTps argument 2 takes loaded or superimposed, not \"" + coordinates + "\"");
  }
  r.superimposed = coordinates == "superimposed";
  const std::string missing = textArgument(args, 2, kExportTpsFunction);
  if (missing != "" && missing != "estimated" && missing != "marked") {
    throw Error("exportTps argument 3 takes estimated or marked, not \"" + missing + "\"");
  }
  r.markMissing = missing == "marked";
  return r;
}

SeedRequest parseSeedLine(const std::string& rest) {
  char* end = nullptr;
  errno = 0;
  // strtoull would accept an empty text as 0 with end at the terminator, and would negate after a
  // '-', so both are refused explicitly. The end must reach the terminator, so "12x" fails, and
  // ERANGE catches numbers above 2^64 - 1.
  const unsigned long long n = std::strtoull(rest.c_str(), &end, 10);
  if (rest.empty() || rest[0] == '-' || end == nullptr || *end != '\0' || errno != 0) {
    throw Error("seed needs a whole number from 0, not \"" + rest + "\"");
  }
  return {static_cast<std::uint64_t>(n)};
}

ScriptLine formatSeedLine(const SeedRequest& r) {
  return {std::string(kSeedLine) + " " + std::to_string(r.seed), {}};
}

FigureRequest parseFigureLine(const std::string& rest) {
  char* end = nullptr;
  errno = 0;
  const long n = std::strtol(rest.c_str(), &end, 10);
  const bool whole = !rest.empty() && end != nullptr && *end == '\0';
  // A whole number from 1 that is too large, such as "2000000" or one past long's range, gets the
  // message with the upper bound; "0", "-3" or "x" get the plainer one below.
  if (whole && n >= 1 && (errno == ERANGE || n > kMostFigureNumber)) {
    throw Error("figure needs a figure number from 1 to " + std::to_string(kMostFigureNumber) +
                ", not \"" + rest + "\"");
  }
  if (!whole || errno != 0 || n < 1) {
    throw Error("figure needs a figure number from 1, not \"" + rest + "\"");
  }
  return {static_cast<int>(n)};
}

ScriptLine formatFigureLine(const FigureRequest& r) {
  return {std::string(kFigureLine) + " " + std::to_string(r.figure), {}};
}

ReplicatesRequest parseReplicatesLine(const std::string& rest) {
  // Only the exact words on and off are taken; "On" is refused.
  if (rest == "on") return {true};
  if (rest == "off") return {false};
  throw Error("replicates needs on or off, not \"" + rest + "\"");
}

ScriptLine formatReplicatesLine(const ReplicatesRequest& r) {
  return {std::string(kReplicatesLine) + (r.on ? " on" : " off"), {}};
}

namespace {

// Pairs each option word with the ViewOptions member it sets, so parsing and formatting share one
// table and one order.
struct ViewKey {
  const char* name;
  bool ViewOptions::*option;
};
constexpr ViewKey kViewKeys[] = {{"scale", &ViewOptions::scale},
                                 {"legend", &ViewOptions::legend},
                                 {"numbers", &ViewOptions::landmarkNumbers},
                                 {"means-on-top", &ViewOptions::meansOnTop},
                                 {"annotations", &ViewOptions::annotations}};

}  // namespace

ViewOptions parseViewLine(const std::string& rest) {
  ViewOptions view;
  std::istringstream words(rest);
  std::string option;
  // A key given twice keeps its last value; a word without '=' has an empty value and is refused.
  while (words >> option) {
    const std::size_t eq = option.find('=');
    const std::string key = option.substr(0, eq);
    const std::string value = eq == std::string::npos ? "" : option.substr(eq + 1);
    const ViewKey* found = nullptr;
    for (const ViewKey& k : kViewKeys) {
      if (key == k.name) found = &k;
    }
    if (found == nullptr || (value != "on" && value != "off")) {
      throw Error("view options are scale=, legend=, numbers=, means-on-top= and annotations=, "
                  "each on or off, not \"" +
                  option + "\"");
    }
    view.*(found->option) = value == "on";
  }
  return view;
}

// Writes all five options, each explicitly on or off, in table order, e.g. "view scale=on
// legend=off numbers=off means-on-top=off annotations=off".
ScriptLine formatViewLine(const ViewOptions& view) {
  std::string line(kViewLine);
  for (const ViewKey& k : kViewKeys)
    line += std::string(" ") + k.name + (view.*(k.option) ? "=on" : "=off");
  return {line, {}};
}

}  // namespace morvane

namespace morvane {

// Splits at the first blank or tab: "seed  42" gives {"seed", "42"}, "seed " gives {"seed", ""}.
// Blanks at the end of the rest are kept.
std::pair<std::string, std::string> splitFirstWord(const std::string& s) {
  const std::size_t end = s.find_first_of(" \t");
  if (end == std::string::npos) return {s, ""};
  const std::size_t rest = s.find_first_not_of(" \t", end);
  return {s.substr(0, end), rest == std::string::npos ? "" : s.substr(rest)};
}

std::vector<std::pair<std::string, std::string>> keyValues(const std::string& rest,
                                                           const std::string& usage) {
  std::vector<std::pair<std::string, std::string>> out;
  std::istringstream words(rest);
  std::string word;
  while (words >> word) {
    const std::size_t eq = word.find('=');
    // Refuses "5", "=5" and "k=", i.e. a word with no '=', an empty key or an empty value.
    if (eq == std::string::npos || eq == 0 || eq + 1 == word.size()) {
      throw Error(usage + ", not \"" + word + "\"");
    }
    std::string key = word.substr(0, eq);
    // The duplicate check compares with every key kept so far; the pairs keep their written order.
    for (const auto& [known, value] : out) {
      if (known == key) throw Error(usage + "; " + key + "= is given twice");
    }
    out.emplace_back(std::move(key), word.substr(eq + 1));
  }
  return out;
}

// A whole number from low to high, as written.
int countIn(const std::string& key, const std::string& value, int low, int high) {
  // At most nine digits, so stoll cannot overflow and the result fits an int. A value with a sign,
  // a blank or any other character becomes -1, outside every range whose low is 0 or more. With
  // low 1 and high 10, "12" throws "key= needs a whole number from 1 to 10, not "12"".
  const bool digits = !value.empty() && value.size() <= 9 &&
                      value.find_first_not_of("0123456789") == std::string::npos;
  const long long n = digits ? std::stoll(value) : -1;
  if (n < low || n > high) {
    throw Error(key + "= needs a whole number from " + std::to_string(low) + " to " +
                std::to_string(high) + ", not \"" + value + "\"");
  }
  return static_cast<int>(n);
}

}  // namespace morvane
