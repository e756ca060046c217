// SPDX-License-Identifier: GPL-3.0-or-later
// The session runner's own lines, beside the action strings and the set,
// answer and call lines: import, export-tps and seed. The runner reads them
// and the window's session record writes them, both through this file, so an
// option is added in one place.
//
// Each kind of line has a request (what the line asks for), a parse function
// (the text after the line's first word to the request, throwing Error with
// the message the runner reports for a line it cannot read) and a format
// function (the request to the line, with "{}" in place of each path, as
// SessionRecord::step takes it). A line that a function of the table runs
// from a call line takes its options as that function's one argument, read
// as the line reads them; those whose function takes its options one by one
// (importLandmarks, exportTps) take the request back from them. The lines of
// an analysis with options of its own live with its action
// (app/actions/morphospace_explorer.h, permutation_tests.h,
// specimen_rarefaction.h). The step table (app/step_table.h) gives each line
// its row.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "app/value.h"
#include "display/view_options.h"
#include "files/landmark_import.h"

namespace morvane {

// A line with "{}" for each path, and the paths in their order.
struct ScriptLine {
  std::string text;
  std::vector<std::string> paths;
  bool operator==(const ScriptLine&) const = default;
};

// The line with each "{}" replaced by shown(path) of its path, in order; a
// "{}" that a path itself holds is written as it is, never filled in.
std::string filledIn(const ScriptLine& line,
                     const std::function<std::string(const std::string&)>& shown);

// A path as written in a line to the path to use (the runner takes a relative
// path from the script's folder).
using PathResolver = std::function<std::string(const std::string&)>;

// import PATH [format=F] [split=SEP | classifier=FILE] [negative=coordinates]
// [estimate=spline|regression] [missing-code=C] (negative=missing, the
// default, may be written too). Runs the function importLandmarks(path,
// format, split, classifier, negative, estimate, missing-code); an absent or
// empty argument is "not given". Without estimate= a missing landmark is
// refused; with it, missing landmarks are estimated by that method.
inline constexpr std::string_view kImportLine = "import";
inline constexpr const char* kImportFunction = "importLandmarks";
ImportRequest parseImportLine(const std::string& rest, const PathResolver& resolve);
ScriptLine formatImportLine(const ImportRequest& request);
// Throws Error for an argument that is not a text, a fifth argument other than
// coordinates or missing, and no file.
ImportRequest importRequestOf(const std::vector<Value>& args);

// export-tps PATH [coordinates=loaded|superimposed] [missing=estimated|marked]:
// every loaded group to one TPS file, as loaded (the default) or as fitted
// onto the grand mean; landmarks estimated at load written with their
// estimates (the default) or marked missing again. Runs exportTps(path,
// coordinates, missing).
struct ExportTpsRequest {
  std::string path;
  bool superimposed = false;
  bool markMissing = false;  // landmarks estimated at load written as missing (-1 -1)
  bool operator==(const ExportTpsRequest&) const = default;
};
inline constexpr std::string_view kExportTpsLine = "export-tps";
inline constexpr const char* kExportTpsFunction = "exportTps";
ExportTpsRequest parseExportTpsLine(const std::string& rest, const PathResolver& resolve);
ScriptLine formatExportTpsLine(const ExportTpsRequest& request);
ExportTpsRequest exportTpsRequestOf(const std::vector<Value>& args);

// estimation-report: every landmark estimated when the groups were loaded, by
// group, specimen and number, with the method, in the results box. Runs
// estimationReport().
inline constexpr std::string_view kEstimationReportLine = "estimation-report";
inline constexpr const char* kEstimationReportFunction = "estimationReport";

// seed N: the random source starts again from N (a recorded window session
// reseeds where it set its seed or cancelled a run). The runner does it
// itself; no function of the table runs it.
struct SeedRequest {
  std::uint64_t seed = 0;
  bool operator==(const SeedRequest&) const = default;
};
inline constexpr std::string_view kSeedLine = "seed";
SeedRequest parseSeedLine(const std::string& rest);
ScriptLine formatSeedLine(const SeedRequest& request);

// figure N: the step on the next line acts on figure N, as the window's
// figure commands act on the figure its user last clicked (a figure that does
// not exist then is figure 1). The runner does it itself.
struct FigureRequest {
  int figure = 1;
  bool operator==(const FigureRequest&) const = default;
};
inline constexpr std::string_view kFigureLine = "figure";
// The largest figure number a figure line takes: far more figures than any
// session draws (the program's own are numbered 1 to 6).
inline constexpr long kMostFigureNumber = 1'000'000;
FigureRequest parseFigureLine(const std::string& rest);
ScriptLine formatFigureLine(const FigureRequest& request);

// replicates on|off: whether the runs with replicates after it (bootstraps,
// simulations, permutation tests, rarefactions) draw a histogram of each
// reported quantity's replicates in figure 6 (off until a line turns it on).
// The runner does it itself.
struct ReplicatesRequest {
  bool on = false;
  bool operator==(const ReplicatesRequest&) const = default;
};
inline constexpr std::string_view kReplicatesLine = "replicates";
ReplicatesRequest parseReplicatesLine(const std::string& rest);
ScriptLine formatReplicatesLine(const ReplicatesRequest& request);

// view [scale=on|off] [legend=on|off] [numbers=on|off] [means-on-top=on|off]
// [annotations=on|off]: the View options the window's plots had, for the
// figure files written after it (an option not named is off). The runner
// keeps them itself.
inline constexpr std::string_view kViewLine = "view";
ViewOptions parseViewLine(const std::string& rest);
ScriptLine formatViewLine(const ViewOptions& view);

// Argument i of a call's arguments as a text; absent or [] is the empty
// text; throws Error naming "function argument i+1" for a value that is no
// text.
std::string textArgument(const std::vector<Value>& args, std::size_t i, std::string_view function);

// A script line's first word and the rest, the blanks after the word
// dropped: {"import", "a.tps format=tps"}; {line, ""} for a line of one word.
std::pair<std::string, std::string> splitFirstWord(const std::string& line);

// The words of a line of options: "key=value" words, each key once; throws
// Error(usage) for a word without '=' or a key given twice.
std::vector<std::pair<std::string, std::string>> keyValues(const std::string& rest,
                                                           const std::string& usage);
// A whole number from low to high as written (digits only), for the option
// key; throws Error "key= needs a whole number from low to high, not ...".
int countIn(const std::string& key, const std::string& value, int low, int high);

}  // namespace morvane
