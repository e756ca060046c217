// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/line_rows.h"

#include <sstream>
#include <utility>

#include "app/actions/actions.h"
#include "app/control_tags.h"
#include "files/landmark_file.h"
#include "platform/error.h"
#include "platform/text.h"

namespace morvane {
namespace {

using A = Analysis;
using R = ReplicateRule;
using G = GrandMeanEffect;


// A word with '=' where a line takes a path is an option whose path was
// forgotten (export-tps coordinates=superimposed), never a file to write.
void refuseOptionAsPath(std::string_view word, const std::string& written) {
  // Any '=' anywhere in the text refuses it, so a file name such as a=b.tps is refused as well;
  // the check runs before the path is resolved.
  if (written.find('=') == std::string::npos) return;
  throw Error(std::string(word) + " needs a file path where \"" + written +
              "\" stands: a word with \"=\" is an option, never a path");
}

PathResolver reading(const LinePaths& paths) {
  // Both resolvers keep a reference to paths, so they must not be called after the LinePaths they
  // were made from is gone.
  return [&paths](const std::string& written) { return paths.read(written).path(); };
}
PathResolver writing(const LinePaths& paths) {
  return [&paths](const std::string& written) { return paths.write(written).path(); };
}

// A line of paths and options (import, export-tps, export-morphospace): its
// paths read from the script's folder (readsFiles) or written to the output
// folder, and run by a function that takes the request's parts one by one.
template <class Request>
StepRow pathsLine(std::string_view word, std::string_view function, int inputs, bool readsFiles,
                  Request (*parse)(const std::string&, const PathResolver&),
                  ScriptLine (*format)(const Request&),
                  Request (*fromArguments)(const std::vector<Value>&),
                  void (*run)(ActionContext&, const Request&), std::string_view syntax,
                  std::string_view meaning) {
  StepRow row = describedRow(word, StepForm::kLine, syntax, meaning);
  // The resolver is chosen once per row. It is then wrapped so that each path the request's parser
  // resolves is first checked for '='. word is captured as a string_view, so the text it views
  // must outlive the row.
  row.parse = [parse, readsFiles, word](const std::string& rest, const LinePaths& paths) -> Step {
    const PathResolver resolve = readsFiles ? reading(paths) : writing(paths);
    return parse(rest, [&](const std::string& written) {
      refuseOptionAsPath(word, written);
      return resolve(written);
    });
  };
  // std::get throws std::bad_variant_access unless the step holds this row's Request, so format
  // and run must only receive steps that this row's parse or fromArguments made.
  row.format = [format](const Step& s) { return format(std::get<Request>(s)); };
  row.function = function;
  row.inputs = inputs;
  row.fromArguments = [fromArguments](const std::vector<Value>& args) -> Step {
    return fromArguments(args);
  };
  row.run = [run](ActionContext& c, const Step& s) { run(c, std::get<Request>(s)); };
  return row;
}

void importAndShow(ActionContext& c, const ImportRequest& request) {
  // If the import throws, plotsChanged is not reached and the interface is not told that the plots
  // changed.
  actions::importLandmarks(c, request);
  c.ui.plotsChanged();
}

// The text of a call's argument as the runner reads it back.
std::string argumentText(const Value& v) {
  // This reverses the call line's reading of each word: [] for nothing, numbers through num2str,
  // words as they stand, and gca and gcf for the two handle kinds. A handle of any other kind
  // throws.
  if (std::holds_alternative<Empty>(v)) return "[]";
  if (const double* d = std::get_if<double>(&v)) return num2str(*d);
  if (const std::string* s = std::get_if<std::string>(&v)) return *s;
  if (const Handle* h = std::get_if<Handle>(&v)) {
    if (h->kind == Handle::Kind::Axes) return "gca";
    if (h->kind == Handle::Kind::Figure) return "gcf";
  }
  throw Error("A call line cannot write " + describe(v));
}

}  // namespace

StepRow describedRow(std::string_view name, StepForm form, std::string_view syntax,
                     std::string_view meaning) {
  // Only these four fields are set; parse, format, run and the rest keep StepRow's defaults.
  StepRow row;
  row.name = name;
  row.form = form;
  row.syntax = syntax;
  row.meaning = meaning;
  return row;
}

StepRow importLine() {
  // The import line reads its path from the script's folder and takes 7 inputs as a function. Once
  // it runs, the plots are marked changed.
  StepRow row = pathsLine<ImportRequest>(
      kImportLine, kImportFunction, 7, true, parseImportLine, formatImportLine, importRequestOf,
      importAndShow,
      "import PATH [format=tps|nts|morphoj] [split=SEP | classifier=CSV] "
      "[negative=coordinates] [estimate=spline|regression] [missing-code=C]",
      "import a landmark file; without `format=`, `.tps` and `.nts` go by their "
      "extension and anything else is read as MorphoJ text; without `split=` or "
      "`classifier=` the file is one group named after the file; "
      "`negative=coordinates` reads negative TPS numbers as coordinates (centred data) "
      "instead of missing landmarks; `estimate=` estimates missing landmarks by that "
      "method instead of refusing the file; `missing-code=` is a further mark of a "
      "missing value in a table");
  row.analysis = A::Import;
  row.grandMean = G::kForgets;
  return row;
}

// export-tps and export-morphospace resolve their paths into the output folder. As functions they
// take 3 and 2 inputs, and neither sets an analysis.
StepRow exportTpsLine() {
  return pathsLine<ExportTpsRequest>(
      kExportTpsLine, kExportTpsFunction, 3, false, parseExportTpsLine, formatExportTpsLine,
      exportTpsRequestOf, actions::exportTps,
      "export-tps PATH [coordinates=loaded|superimposed] [missing=estimated|marked]",
      "write every loaded group to one TPS file: the coordinates as loaded (the "
      "default), or those fitted onto the grand mean (the file's first comment and the "
      "console say so; they have lost the specimens' sizes); landmarks estimated at "
      "import written with their estimates (the default: the console lists them, and a "
      "`COMMENT=` line for each specimen names them, by its ID) or marked missing again");
}

StepRow exportMorphospaceLine() {
  return pathsLine<ExportMorphospaceRequest>(
      kExportMorphospaceLine, kExportMorphospaceFunction, 2, false, parseExportMorphospaceLine,
      formatExportMorphospaceLine, exportMorphospaceRequestOf, actions::exportMorphospace,
      "export-morphospace SCORES.csv [loadings=LOADINGS.csv]",
      "the scores (`specimen,group,PC1,...`, a row per specimen labelled `FILE:N`) and "
      "the loadings (`landmark,axis,PC1,...`) as CSV files; the loadings go to "
      "`SCORES-loadings.csv` unless said. The signs are those of the report, whatever "
      "axes the figure reverses.");
}

StepRow estimationReportLine() {
  StepRow row =
      describedRow(kEstimationReportLine, StepForm::kLine, "estimation-report",
                   "every landmark estimated when the groups were loaded, by group, specimen and "
                   "number, with the method, in the results box, as `File > Report estimated "
                   "landmarks` shows it");
  // Any text after the word is refused, and a call's arguments are ignored, so both ways give the
  // same empty request.
  row.parse = [](const std::string& rest, const LinePaths&) -> Step {
    if (!rest.empty()) throw Error("estimation-report takes nothing after it");
    return EstimationReportRequest{};
  };
  // The line is written back as the bare word, with no paths.
  row.format = [](const Step&) { return ScriptLine{std::string(kEstimationReportLine), {}}; };
  row.function = kEstimationReportFunction;
  row.fromArguments = [](const std::vector<Value>&) -> Step { return EstimationReportRequest{}; };
  row.run = [](ActionContext& c, const Step&) { actions::estimationReport(c); };
  return row;
}

StepRow landmarkRarefactionFunction() {
  // The row sets no parse or format, only fromArguments and run. run ignores the step, so a call's
  // arguments do not reach the rarefaction.
  StepRow row =
      describedRow("landmarkRarefaction", StepForm::kFunction, "call landmarkRarefaction",
                   "the landmark rarefaction of the first active group in figure 2, as `RarifyOne` "
                   "draws it, with its numbers (each stage's mean and range) in the results box");
  row.analysis = A::LandmarkRarefaction;
  row.replicates = R::kBootBox;
  row.function = row.name;
  row.fromArguments = [](const std::vector<Value>& args) -> Step {
    return CallStep{"landmarkRarefaction", args};
  };
  row.run = [](ActionContext& c, const Step&) { actions::landmarkRarefaction(c); };
  return row;
}

StepRow callLine() {
  // The call row sets no function, inputs or run of its own; its steps are CallStep values that
  // name the function to call.
  StepRow row;
  row.name = "call";
  row.form = StepForm::kCall;
  row.syntax = "call NAME [ARG ...]";
  row.meaning = "calls a function of the program by name (`call setsymbolfill gca 1`); each "
                "argument is a number, `[]` (nothing), `gca` (the current axes), `gcf` (the "
                "current figure) or a word, as written";
  row.parse = [](const std::string& rest, const LinePaths&) -> Step {
    // The first word is the function name; every further whitespace-separated word becomes one
    // argument.
    auto [name, args] = splitFirstWord(rest);
    if (name.empty()) throw Error("call needs a function name");
    CallStep call{name, {}};
    std::istringstream words(args);
    std::string a;
    while (words >> a) {
      // gca, gcf and [] are tested before numbers; a word that parseNumber reads becomes a number,
      // and anything else stays a word. For example, call setsymbolfill gca 1 gives the axes
      // handle and 1.0.
      if (a == "gca") {
        call.args.emplace_back(Handle{Handle::Kind::Axes, {}});
      } else if (a == "gcf") {
        call.args.emplace_back(Handle{Handle::Kind::Figure, {}});
      } else if (a == "[]") {
        call.args.emplace_back(Empty{});
      } else if (std::optional<double> v = parseNumber(a)) {
        call.args.emplace_back(*v);
      } else {
        call.args.emplace_back(a);
      }
    }
    return call;
  };
  // With no arguments the line is just call NAME. Each argument is written by argumentText, which
  // throws for a value a call line cannot hold.
  row.format = [](const Step& s) {
    const CallStep& call = std::get<CallStep>(s);
    std::string line = "call ";
    line += call.function;
    for (const Value& v : call.args) line += " " + argumentText(v);
    return ScriptLine{line, {}};
  };
  return row;
}


StepRow setLine() {
  StepRow row =
      describedRow("set", StepForm::kSetting, "set TAG VALUE",
                   "sets a control for the steps after it: the String of `Active1Box` or "
                   "`Active2Box` (the text after the tag, as written), or the Value of `BootBox` "
                   "(the replicates, in hundreds; a run keeps at most 2^25 values, 256 MiB, so "
                   "at most 33,554,432 replicates of one value each, fewer as a replicate "
                   "gives more), `SadlerButton` or `GaussianButton`");
  row.parse = [](const std::string& rest, const LinePaths&) -> Step {
    // The tag is the first word; value, the rest, is what a value control's number is read from.
    auto [tag, value] = splitFirstWord(rest);
    SetRequest set{tag, value, 0, false};
    // The text is cut from rest just after the tag and trimmed only at its ends, so inner spaces
    // stay: set Active1Box 2  3 keeps 2  3 whole.
    if (tags::isActiveGroupBox(tag)) {
      // The String is the text after the tag, as written.
      set.text =
          std::string(landmark_text::trim(std::string_view(rest).substr(tag.size()), " \t\r\n"));
    } else if (tags::isValueControl(tag)) {
      std::optional<double> v = parseNumber(value);
      if (!v) throw Error("set " + tag + " needs a number, not \"" + value + "\"");
      set.value = *v;
      set.isValue = true;
    } else {
      // A tag that is neither an active box nor a value control is refused while the line is read,
      // before any step runs.
      throw Error(
          "set takes Active1Box, Active2Box, BootBox, SadlerButton or GaussianButton, not \"" +
          tag + "\"");
    }
    return set;
  };
  row.format = [](const Step& s) {
    const SetRequest& set = std::get<SetRequest>(s);
    // A value is written back through num2str and a text as stored, so a number comes back in
    // num2str's form rather than as it was first typed.
    return ScriptLine{"set " + set.tag + " " + (set.isValue ? num2str(set.value) : set.text), {}};
  };
  return row;
}

StepRow answerLine() {
  StepRow row = describedRow(
      "answer", StepForm::kSetting, "answer PATH | answer cancel",
      "the answer of the next file dialog of the steps after it: a file to open (taken "
      "from the script's folder) or to save (in the output folder), or the dialog "
      "cancelled");
  row.parse = [](const std::string& rest, const LinePaths& paths) -> Step {
    // Only the exact word cancel gives the empty request, which is a cancelled dialog; any other
    // text is taken as a path.
    if (rest.empty()) throw Error("answer needs a file path or the word cancel");
    if (rest == "cancel") return AnswerRequest{};
    refuseOptionAsPath("answer", rest);
    // One text is resolved both ways, into the script's folder for an open dialog and into the
    // output folder for a save dialog, so the same answer fits whichever dialog comes next.
    return AnswerRequest{paths.read(rest), paths.write(rest)};
  };
  row.format = [](const Step& s) {
    const AnswerRequest& answer = std::get<AnswerRequest>(s);
    // Only toOpen is consulted: a request with no open path is written as cancel. The path goes in
    // the line's second field, apart from its text.
    if (!answer.toOpen) return ScriptLine{"answer cancel", {}};
    return ScriptLine{"answer {}", {answer.toOpen->path()}};
  };
  return row;
}

}  // namespace morvane
