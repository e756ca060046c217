// SPDX-License-Identifier: GPL-3.0-or-later
// The reader targets. Each reads the bytes as a file of its kind and holds
// the reader to what its header promises:
//  - a file that reads gives finite numbers (or, where missing landmarks are
//    kept, x and y both NaN) in rows of one width;
//  - a refusal is a morvane::Error whose message names the file and a line
//    of it ("NAME line N: ...", N from 1 to one past the last line), where
//    the reader says it does;
//  - what the landmark readers give, written as TPS, reads back the same.
// Reading in linear time is the fuzzer's to check: its -max_len bounds the
// input and its -timeout the time for one.
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "app/script_lines.h"
#include "app/step_table.h"
#include "batch/batch_runner.h"
#include "disparity/grand_mean.h"
#include "files/chain_file.h"
#include "files/dload.h"
#include "files/landmark_file.h"
#include "files/landmark_import.h"
#include "files/morphoj_file.h"
#include "files/nts_file.h"
#include "files/text_file.h"
#include "files/tps_file.h"
#include "fuzz/targets.h"
#include "morphospace/subclades.h"
#include "platform/error.h"
#include "platform/outside_text.h"
#include "platform/text.h"
#include "report/report_html.h"
#include "traditional/length_protocol.h"

namespace morvane::fuzz {
namespace {

void promise(bool kept, const std::string& what) {
  if (!kept) throw BrokenPromise(what);
}

bool startsWith(std::string_view text, std::string_view start) {
  return text.substr(0, start.size()) == start;
}

// The highest line number a message may name: one past the last line, with
// every line feed and every carriage return taken as a line end.
long lineBound(std::string_view text) {
  return 2 + static_cast<long>(std::count(text.begin(), text.end(), '\n') +
                               std::count(text.begin(), text.end(), '\r'));
}

// A message "NAME line N: what" with N from 1 to lineBound(text).
void namesFileAndLine(const std::string& message, const std::string& name, std::string_view text) {
  const std::string head = name + " line ";
  promise(startsWith(message, head), "the refusal does not name the file and line: " + message);
  std::size_t p = head.size();
  long line = 0;
  while (p < message.size() && message[p] >= '0' && message[p] <= '9' && line < 1000000000) {
    line = line * 10 + (message[p++] - '0');
  }
  promise(p > head.size() && message.compare(p, 2, ": ") == 0,
          "the refusal's line is no number: " + message);
  promise(line >= 1 && line <= lineBound(text),
          "the refusal names a line out of the file: " + message);
}

// Every number finite and within the coordinates' bound.
bool withinBound(const MatrixRef& m) {
  return m.allFinite() && (m.array().abs() <= landmark_text::kMaxCoordinate).all();
}

// A table the reader gave: at least one row of at least one number, every
// number within the bound.
void checkTable(const std::optional<Matrix>& t, std::string_view bytes) {
  promise(t.has_value() == !bytes.empty(), "a table is missing for a text that is not empty");
  if (t) promise(t->rows() >= 1 && t->cols() >= 1, "a table read without rows or columns");
  if (t) promise(withinBound(*t), "a table read with a number out of bounds");
}

// dloadText, with a refusal held to its promise; nothing for a refusal.
std::optional<Matrix> readTable(std::string_view bytes, const std::string& name) {
  try {
    std::optional<Matrix> t = dloadText(bytes, name);
    checkTable(t, bytes);
    return t;
  } catch (const Error& e) {
    namesFileAndLine(e.what(), name, bytes);
    return std::nullopt;
  }
}

bool allFinite(const MatrixRef& m) { return m.allFinite(); }

// Landmarks a reader gave: k >= 1, every row 2k values, finite or a missing
// landmark (x and y NaN) where allowed, lines in file order.
void checkLandmarks(const ImportedLandmarks& r, std::string_view text, const std::string& name,
                    bool missingAllowed) {
  promise(!r.specimens.empty(), name + ": read without a specimen");
  promise(r.landmarks >= 1, name + ": read with no landmark");
  int lastLine = 0;
  for (const ImportedSpecimen& s : r.specimens) {
    promise(s.xy.size() == 2 * r.landmarks, name + ": a specimen of another width than the first");
    for (Eigen::Index j = 0; j < r.landmarks; ++j) {
      const double x = s.xy(2 * j), y = s.xy(2 * j + 1);
      const bool missing = std::isnan(x) && std::isnan(y);
      promise((std::isfinite(x) && std::isfinite(y)) || (missingAllowed && missing),
              name + ": a coordinate that is not finite");
      promise(missing || (std::fabs(x) <= landmark_text::kMaxCoordinate &&
                          std::fabs(y) <= landmark_text::kMaxCoordinate),
              name + ": a coordinate beyond the bound");
    }
    promise(s.line >= lastLine && s.line >= 1 && s.line <= lineBound(text),
            name + ": a specimen's line is out of order or out of the file");
    lastLine = s.line;
    promise(s.id.find_first_of("\r\n") == std::string::npos, name + ": an ID with a line end");
  }
  for (std::size_t i = 0; i < r.notes.size(); ++i) {
    const std::string& note = r.notes[i];
    // The last may count the notes not listed ("12 more like these not listed").
    const bool count = i + 1 == r.notes.size() && note.ends_with(" more like these not listed");
    promise(count || startsWith(note, name),
            name + ": a note that does not name the file: " + note);
  }
}

// The specimens written by writeTps and read back: the same numbers and IDs.
void checkTpsRoundTrip(const ImportedLandmarks& r) {
  const auto n = static_cast<Eigen::Index>(r.specimens.size());
  Matrix rows(n, 2 * r.landmarks);
  std::vector<std::string> ids;
  bool anyMissing = false, anyNegative = false;
  for (Eigen::Index i = 0; i < n; ++i) {
    rows.row(i) = r.specimens[static_cast<std::size_t>(i)].xy;
    ids.push_back(r.specimens[static_cast<std::size_t>(i)].id);
  }
  anyMissing = rows.array().isNaN().any();
  for (Eigen::Index i = 0; i < rows.size(); ++i) {
    anyNegative = anyNegative || std::signbit(rows.data()[i]);
  }
  // The writer cannot tell a missing landmark from a negative coordinate (-0
  // counts as one).
  if (anyMissing && anyNegative) return;
  const std::string written = writeTps(ids, rows);
  const ImportedLandmarks again = readTpsKeepingMissing(written, "again.tps");
  promise(static_cast<Eigen::Index>(again.specimens.size()) == n && again.landmarks == r.landmarks,
          "written as TPS, the specimens read back in another shape");
  for (Eigen::Index i = 0; i < n; ++i) {
    const ImportedSpecimen& s = again.specimens[static_cast<std::size_t>(i)];
    for (Eigen::Index j = 0; j < rows.cols(); ++j) {
      const double a = rows(i, j), b = s.xy(j);
      promise(a == b || (std::isnan(a) && std::isnan(b)),
              "written as TPS, a coordinate reads back as another number");
    }
    promise(s.id == landmark_text::trim(ids[static_cast<std::size_t>(i)]),
            "written as TPS, an ID reads back as another");
  }
}

using LandmarkReader = ImportedLandmarks (*)(std::string_view, const std::string&);

// One reader on the text: what it reads is held to checkLandmarks and read
// back from TPS; a refusal names the file and line.
void readLandmarks(LandmarkReader reader, std::string_view text, const std::string& name,
                   bool missingAllowed) {
  ImportedLandmarks r;
  try {
    r = reader(text, name);
  } catch (const Error& e) {
    namesFileAndLine(e.what(), name, text);
    return;
  }
  checkLandmarks(r, text, name, missingAllowed);
  checkTpsRoundTrip(r);
}

// A specimen of k landmarks for group g, number i: a pentagon-like outline,
// varied, with its centroid size in the last column.
RowVector syntheticSpecimen(Eigen::Index k, int g, int i) {
  RowVector row(2 * k + 1);
  for (Eigen::Index j = 0; j < k; ++j) {
    const double angle = 6.283185307179586 * static_cast<double>(j) / static_cast<double>(k);
    const double r = 1.0 + 0.1 * g + 0.05 * std::sin(3.0 * i + static_cast<double>(j));
    row(2 * j) = r * std::cos(angle) + 0.01 * i;
    row(2 * j + 1) = r * std::sin(angle) - 0.02 * i;
  }
  row(2 * k) = 1.0 + 0.1 * i;
  return row;
}

Matrix syntheticGroup(Eigen::Index k, int g, int specimens) {
  Matrix m(specimens, 2 * k + 1);
  for (int i = 0; i < specimens; ++i) m.row(i) = syntheticSpecimen(k, g, i);
  return m;
}

// The words of a runner's line as the runner splits it.
std::pair<std::string, std::string> splitWord(const std::string& s) {
  const std::size_t end = s.find_first_of(" \t");
  if (end == std::string::npos) return {s, ""};
  const std::size_t rest = s.find_first_not_of(" \t", end);
  return {s.substr(0, end), rest == std::string::npos ? "" : s.substr(rest)};
}

// A formatted line with its paths put in place of the "{}", less its first
// word.
std::string filledRest(const ScriptLine& line) {
  std::string text = line.text;
  std::size_t from = 0;
  for (const std::string& path : line.paths) {
    const std::size_t at = text.find("{}", from);
    promise(at != std::string::npos, "a formatted line has fewer places than paths");
    text.replace(at, 2, path);
    from = at + path.size();
  }
  return splitWord(text).second;
}

// parse(rest) == parse(format(parse(rest))), for a line that parses.
template <class Request, class Parse, class Format>
void roundTrip(const std::string& rest, Parse parse, Format format) {
  Request r;
  try {
    r = parse(rest);
  } catch (const Error&) {
    return;
  }
  const Request again = parse(filledRest(format(r)));
  promise(again == r, "a runner's line, written again, parses to another request: " + rest);
}

// For a line that parses: a call of its function with the line's options, as
// the line is written, asks for the same request.
template <class Request, class Parse>
void callRoundTrip(std::string_view word, const std::string& rest, Parse parse) {
  try {
    const Request r = parse(rest);
    const Step again = lineRow(word)->fromArguments({filledRest(formatStep(r))});
    promise(std::get<Request>(again) == r, "a request changed through its function's argument");
  } catch (const Error&) {
  }
}

void scriptLineRoundTrip(const std::string& line) {
  const auto [word, rest] = splitWord(line);
  // Paths are taken as written; a "{}" written in an option would be taken
  // for a path's place.
  if (rest.find("{}") != std::string::npos) return;
  const PathResolver asWritten = [](const std::string& p) { return p; };
  if (word == kImportLine) {
    const auto parse = [&](const std::string& r) { return parseImportLine(r, asWritten); };
    roundTrip<ImportRequest>(rest, parse, formatImportLine);
  } else if (word == kExportTpsLine) {
    const auto parse = [&](const std::string& r) { return parseExportTpsLine(r, asWritten); };
    roundTrip<ExportTpsRequest>(rest, parse, formatExportTpsLine);
  } else if (word == kExportMorphospaceLine) {
    const auto parse = [&](const std::string& r) {
      return parseExportMorphospaceLine(r, asWritten);
    };
    roundTrip<ExportMorphospaceRequest>(rest, parse, formatExportMorphospaceLine);
  } else if (word == kSeedLine) {
    roundTrip<SeedRequest>(rest, parseSeedLine, formatSeedLine);
  } else if (word == kFigureLine) {
    roundTrip<FigureRequest>(rest, parseFigureLine, formatFigureLine);
  } else if (word == kReplicatesLine) {
    roundTrip<ReplicatesRequest>(rest, parseReplicatesLine, formatReplicatesLine);
  } else if (word == kViewLine) {
    roundTrip<ViewOptions>(rest, parseViewLine, formatViewLine);
  } else if (word == kMorphospaceLine) {
    roundTrip<MorphospaceRequest>(rest, parseMorphospaceLine, formatMorphospaceLine);
    callRoundTrip<MorphospaceRequest>(word, rest, parseMorphospaceLine);
  } else if (word == kDeformationGridLine) {
    roundTrip<DeformationGridRequest>(rest, parseDeformationGridLine, formatDeformationGridLine);
    callRoundTrip<DeformationGridRequest>(word, rest, parseDeformationGridLine);
  } else if (word == kCompareDisparityLine) {
    roundTrip<CompareDisparityRequest>(rest, parseCompareDisparityLine, formatCompareDisparityLine);
    callRoundTrip<CompareDisparityRequest>(word, rest, parseCompareDisparityLine);
  } else if (word == kRarefySpecimensLine) {
    roundTrip<RarefySpecimensRequest>(rest, parseRarefySpecimensLine, formatRarefySpecimensLine);
    callRoundTrip<RarefySpecimensRequest>(word, rest, parseRarefySpecimensLine);
  }
}

}  // namespace

void table(std::string_view bytes) {
  const std::optional<Matrix> t = readTable(bytes, "table.txt");
  if (!t || !allFinite(*t)) return;
  // Written as the program writes tables and read again: the same shape, the
  // numbers to the six digits written.
  const std::string written = formatTableRows(*t);
  const std::optional<Matrix> again = dloadText(written, "again.txt");
  promise(again && again->rows() == t->rows() && again->cols() == t->cols(),
          "a table written and read again has another shape");
  for (Eigen::Index i = 0; i < t->size(); ++i) {
    const double a = t->data()[i], b = again->data()[i];
    // %g keeps six significant digits; the smallest numbers keep fewer.
    promise(std::fabs(a - b) <= 1e-5 * std::fabs(a) + 1e-300 || !std::isfinite(b),
            "a table written and read again has other numbers");
  }
}

void chain(std::string_view bytes) {
  const std::vector<std::string> names = chainFileNames(bytes);
  std::size_t total = 0;
  for (const std::string& name : names) {
    promise(!name.empty(), "a chain file gave an empty name");
    promise(name.find('\n') == std::string::npos, "a chain file gave a name with a line feed");
    total += name.size() + 1;
  }
  promise(total <= bytes.size() + 1, "a chain file gave more than it holds");
}

void reference(std::string_view bytes) {
  const std::optional<Matrix> t = readTable(bytes, "reference.txt");
  // The action refuses more than one row, and a width that is no
  // configuration of at least two landmarks with its size cannot match data.
  if (!t || t->rows() != 1 || t->cols() < 5 || t->cols() % 2 == 0) return;
  const Eigen::Index k = (t->cols() - 1) / 2;
  const std::vector<Matrix> groups = {syntheticGroup(k, 0, 3), syntheticGroup(k, 1, 4)};
  GrandMean g;
  try {
    g = grandMeanOfReference(t->row(0), groups);
  } catch (const Error&) {
    return;  // a reference it cannot fit onto (of no size) is refused
  }
  promise(g.grandmean.size() == t->cols(), "the grand mean's width is not the reference's");
  promise(g.groups.size() == groups.size(), "a group is lost fitting onto the reference");
  for (std::size_t i = 0; i < groups.size(); ++i) {
    promise(g.groups[i].rows() == groups[i].rows() && g.groups[i].cols() == groups[i].cols(),
            "a group changed shape fitting onto the reference");
  }
  if (allFinite(*t)) {
    promise(allFinite(g.grandmean), "a finite reference gave a grand mean that is not finite");
  }
}

void subclades(std::string_view bytes) {
  const std::string name = "subclades.txt";
  const SubcladeFile f = readSubcladeFile(bytes, name);
  promise(f.count >= 0, "a negative number of subclades");
  promise(f.headerRead || !f.error.empty(),
          "a subclade file's header was not read, and no word why");
  if (f.headerRead) {
    promise(f.names.size() == static_cast<std::size_t>(f.count), "not one name per subclade");
  }
  promise(static_cast<long>(f.members.size()) < lineBound(bytes), "more members than lines");
  if (!f.error.empty() &&
      f.error != name + " is empty: its first line must hold the number of subclades") {
    namesFileAndLine(f.error, name, bytes);
  }
  if (!f.headerRead) return;
  try {
    subcladeListing(name, f.count, f.names, f.members, {"a.txt", "b.txt", "c.txt"});
  } catch (const Error& e) {
    namesFileAndLine(e.what(), name, bytes);
  }
}

void protocol(std::string_view bytes) {
  const std::optional<Matrix> t = readTable(bytes, "protocol.txt");
  if (!t) return;
  constexpr Eigen::Index kLandmarks = 8;
  if (protocolProblem(*t, 2 * kLandmarks + 1)) return;
  promise(t->cols() >= 3, "a protocol of fewer than three columns passed");
  const Matrix group = syntheticGroup(kLandmarks, 0, 4);
  Matrix lengths;
  try {
    lengths = formtrad2(group, t->middleCols(1, 2));
  } catch (const Error& e) {
    throw BrokenPromise(std::string("a protocol that passed was refused: ") + e.what());
  }
  promise(lengths.rows() == group.rows() && lengths.cols() == t->rows() + 1,
          "the lengths have another shape than the protocol");
  promise(allFinite(lengths) && (lengths.array() >= 0).all(), "a length that is not a length");
}

void targetSizes(std::string_view bytes) {
  const std::optional<Matrix> t = readTable(bytes, "targets.txt");
  if (!t) return;
  for (int count = 0; count <= std::min<Eigen::Index>(t->rows() + 1, 1000); ++count) {
    const std::optional<std::vector<double>> sizes = targetsFromTable(*t, count);
    promise(sizes.has_value() == (t->rows() == count), "target sizes taken for another count");
    if (!sizes) continue;
    promise(sizes->size() == static_cast<std::size_t>(count), "not one target size a group");
    for (int i = 0; i < count; ++i) {
      const double a = (*sizes)[static_cast<std::size_t>(i)], b = (*t)(i, 0);
      promise(a == b || (std::isnan(a) && std::isnan(b)), "a target size is not the row's first");
    }
  }
}

void tps(std::string_view bytes) {
  readLandmarks(readTps, bytes, "input.tps", false);
  readLandmarks(readTpsKeepingMissing, bytes, "input.tps", true);
  readLandmarks(readTpsNegativeAsCoordinates, bytes, "input.tps", false);
}

void nts(std::string_view bytes) {
  readLandmarks(readNts, bytes, "input.nts", false);
  readLandmarks(readNtsKeepingMissing, bytes, "input.nts", true);
}

void morphoj(std::string_view bytes) {
  readLandmarks(readMorphoJ, bytes, "input.csv", false);
  static const LandmarkReader keeping = [](std::string_view text, const std::string& name) {
    return readMorphoJKeepingMissing(text, name, MissingMarks{true, ""});
  };
  static const LandmarkReader keepingCode = [](std::string_view text, const std::string& name) {
    return readMorphoJKeepingMissing(text, name, MissingMarks{true, "-999"});
  };
  readLandmarks(keeping, bytes, "input.csv", true);
  readLandmarks(keepingCode, bytes, "input.csv", true);
}

void classifier(std::string_view bytes) {
  const std::string name = "groups.csv";
  std::map<std::string, std::string> classes;
  try {
    classes = readClassifier(bytes, name);
  } catch (const Error& e) {
    namesFileAndLine(e.what(), name, bytes);
    return;
  }
  // Specimens named by the classifier's IDs, grouped by it: every specimen
  // lands in its group, each group once.
  ImportedLandmarks file;
  file.landmarks = 1;
  std::set<std::string> groups;
  for (const auto& [id, group] : classes) {
    promise(!id.empty() && !group.empty(), "a classifier gave an empty ID or group");
    promise(landmark_text::trim(id, " \t\r") == id && landmark_text::trim(group, " \t\r") == group,
            "a classifier gave a field with blanks around it");
    if (file.specimens.size() < 64) {
      file.specimens.push_back(ImportedSpecimen{id, RowVector::Zero(2), 1});
      groups.insert(group);
    }
  }
  if (file.specimens.empty()) return;
  const ImportedGroups grouped = groupSpecimens(file, "input.tps", "", classes, name);
  promise(grouped.names.size() == groups.size(), "the classifier's groups came out otherwise");
  Eigen::Index rows = 0;
  for (const Matrix& g : grouped.coordinates) rows += g.rows();
  promise(rows == static_cast<Eigen::Index>(file.specimens.size()), "a specimen was lost grouping");
}

namespace {

// A control character (but the tab) or a C1 control that visibleText left.
bool showsControl(std::string_view shown) {
  for (std::size_t i = 0; i < shown.size(); ++i) {
    const auto c = static_cast<unsigned char>(shown[i]);
    if ((c < 0x20 && c != '\t') || c == 0x7F) return true;
    if (c == 0xC2 && i + 1 < shown.size() && static_cast<unsigned char>(shown[i + 1]) >= 0x80 &&
        static_cast<unsigned char>(shown[i + 1]) < 0xA0) {
      return true;
    }
  }
  return false;
}

void readPage(std::string_view page) {
  StoredReport stored;
  try {
    stored = readReportHtml(page);
  } catch (const Error& e) {
    promise(std::string_view(e.what()).size() > 0, "a page refused without a word why");
    return;
  }
  // What the page gave is its own text, unescaped: never more than it holds.
  std::size_t total = stored.script.size() + stored.scriptName.size();
  for (const ReportInput& in : stored.inputs) total += in.key.size() + in.sha256.size();
  for (const StoredStep& step : stored.steps) {
    total += step.line.size() + step.result.size();
    promise(!showsControl(visibleText(step.line)) && !showsControl(visibleText(step.result)),
            "a step's text shows a control character to the terminal");
  }
  promise(total <= page.size(), "a page gave more text than it holds");
}

}  // namespace

std::optional<std::string> expanded(std::string_view bytes, std::size_t most) {
  constexpr std::string_view kOpen = "<!--repeat ", kEnd = "<!--end-->";
  const std::size_t open = bytes.find(kOpen);
  if (open == std::string_view::npos) return std::nullopt;
  const std::size_t count = open + kOpen.size();
  const std::size_t close = bytes.find("-->", count);
  if (close == std::string_view::npos) return std::nullopt;
  const std::optional<double> times = parseNumber(bytes.substr(count, close - count));
  if (!times || !(*times >= 1)) return std::nullopt;
  const std::size_t from = close + 3;
  std::size_t end = bytes.find(kEnd, from);
  if (end == std::string_view::npos) end = bytes.size();
  const std::string_view part = bytes.substr(from, end - from);
  const std::string_view after = bytes.substr(std::min(bytes.size(), end + kEnd.size()));
  std::string out(bytes.substr(0, open));
  const std::size_t room = most > out.size() + after.size() ? most - out.size() - after.size() : 0;
  const std::size_t n = part.empty() ? 0 : std::min<double>(*times, room / part.size());
  out.reserve(out.size() + n * part.size() + after.size());
  for (std::size_t i = 0; i < n; ++i) out += part;
  out += after;
  return out;
}

void report(std::string_view bytes) {
  readPage(bytes);
  if (const std::optional<std::string> large = expanded(bytes, std::size_t{2} << 20)) {
    readPage(*large);
  }
}

namespace {

void readScriptText(std::string_view bytes) {
  const std::string text(bytes);
  const std::string name = "session.morvane";
  try {
    readScript(text, name, "/scripts", "/output");
  } catch (const Error& e) {
    const std::string message = e.what();
    promise(startsWith(message, name + ":"), "a script's refusal does not name it: " + message);
    const long line = std::strtol(message.c_str() + name.size() + 1, nullptr, 10);
    promise(line >= 1 && line <= lineBound(bytes), "a script's refusal names no line of it");
  }
  // Each line as the runner takes it: split at line feeds, blanks dropped;
  // a line met before is not taken again (a large input repeats its lines).
  std::set<std::string_view> seen;
  std::size_t pos = 0;
  while (pos < text.size()) {
    const std::size_t lf = text.find('\n', pos);
    const std::size_t end = lf == std::string::npos ? text.size() : lf;
    const std::string_view trimmed =
        landmark_text::trim(std::string_view(text).substr(pos, end - pos), " \t\r\n");
    pos = end + 1;
    if (trimmed.empty() || trimmed[0] == '#' || !seen.insert(trimmed).second) continue;
    scriptLineRoundTrip(std::string(trimmed));
  }
}

}  // namespace

void script(std::string_view bytes) {
  readScriptText(bytes);
  if (const std::optional<std::string> large = expanded(bytes, std::size_t{1} << 20)) {
    readScriptText(*large);
  }
}

const std::vector<Target>& targets() {
  static const std::vector<Target> kTargets = {
      {"table", table},
      {"chain", chain},
      {"reference", reference},
      {"subclades", subclades},
      {"protocol", protocol},
      {"target_sizes", targetSizes},
      {"tps", tps},
      {"nts", nts},
      {"morphoj", morphoj},
      {"classifier", classifier},
      {"script", script},
      {"report", report},
      {"actions", actions},
  };
  return kTargets;
}

}  // namespace morvane::fuzz
