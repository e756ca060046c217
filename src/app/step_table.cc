#include "app/step_table.h"

#include <sstream>
#include <type_traits>
#include <utility>

#include "app/control_tags.h"
#include "app/actions/actions.h"
#include "platform/error.h"
#include "platform/text.h"

namespace morvane {
namespace {

using A = Analysis;
using R = ReplicateRule;
using G = GrandMeanEffect;

StepRow action(std::string_view name, void (*run)(ActionContext&), Analysis analysis = A::None,
               ReplicateRule replicates = R::kNone, GrandMeanEffect grandMean = G::kKeeps) {
  StepRow row;
  row.name = name;
  row.form = StepForm::kAction;
  row.action = run;
  row.analysis = analysis;
  row.replicates = replicates;
  row.grandMean = grandMean;
  return row;
}

std::string textArgument(const std::vector<Value>& args, std::size_t i, std::string_view function) {
  if (i >= args.size() || std::holds_alternative<Empty>(args[i])) return std::string();
  return asText(args[i], std::string(function) + " argument " + std::to_string(i + 1));
}

// A line of options (morphospace, deformation-grid, compare-disparity,
// rarefy-specimens): read from the text after its word, written from its
// request, and run by a function of one argument, that text.
template <class Request>
StepRow optionsLine(std::string_view word, std::string_view function, Analysis analysis,
                    ReplicateRule replicates, Request (*parse)(const std::string&),
                    ScriptLine (*format)(const Request&),
                    void (*run)(ActionContext&, const Request&)) {
  StepRow row;
  row.name = word;
  row.form = StepForm::kLine;
  row.analysis = analysis;
  row.replicates = replicates;
  row.parse = [parse](const std::string& rest, const LinePaths&) -> Step { return parse(rest); };
  row.format = [format](const Step& s) { return format(std::get<Request>(s)); };
  row.function = function;
  row.inputs = 1;
  row.fromArguments = [parse, function](const std::vector<Value>& args) -> Step {
    return parse(textArgument(args, 0, function));
  };
  row.run = [run](ActionContext& c, const Step& s) { run(c, std::get<Request>(s)); };
  return row;
}

template <class Request>
StepRow setting(std::string_view word, Request (*parse)(const std::string&),
                ScriptLine (*format)(const Request&)) {
  StepRow row;
  row.name = word;
  row.form = StepForm::kSetting;
  row.parse = [parse](const std::string& rest, const LinePaths&) -> Step { return parse(rest); };
  row.format = [format](const Step& s) { return format(std::get<Request>(s)); };
  return row;
}

std::string trimmed(std::string_view s) {
  const std::size_t start = s.find_first_not_of(" \t\r\n");
  if (start == std::string_view::npos) return {};
  return std::string(s.substr(start, s.find_last_not_of(" \t\r\n") - start + 1));
}

// {the first word, the rest with its leading blanks dropped}.
std::pair<std::string, std::string> firstWord(const std::string& s) {
  const std::size_t end = s.find_first_of(" \t");
  if (end == std::string::npos) return {s, ""};
  const std::size_t rest = s.find_first_not_of(" \t", end);
  return {s.substr(0, end), rest == std::string::npos ? "" : s.substr(rest)};
}

PathResolver reading(const LinePaths& paths) {
  return [&paths](const std::string& written) { return paths.read(written).path(); };
}
PathResolver writing(const LinePaths& paths) {
  return [&paths](const std::string& written) { return paths.write(written).path(); };
}

StepRow importLine() {
  StepRow row;
  row.name = kImportLine;
  row.form = StepForm::kLine;
  row.analysis = A::Import;
  row.grandMean = G::kForgets;
  row.parse = [](const std::string& rest, const LinePaths& paths) -> Step {
    return parseImportLine(rest, reading(paths));
  };
  row.format = [](const Step& s) { return formatImportLine(std::get<ImportRequest>(s)); };
  row.function = kImportFunction;
  row.inputs = 7;
  row.fromArguments = [](const std::vector<Value>& args) -> Step { return importRequestOf(args); };
  row.run = [](ActionContext& c, const Step& s) {
    actions::importLandmarks(c, std::get<ImportRequest>(s));
    c.ui.plotsChanged();
  };
  return row;
}

StepRow exportTpsLine() {
  StepRow row;
  row.name = kExportTpsLine;
  row.form = StepForm::kLine;
  row.parse = [](const std::string& rest, const LinePaths& paths) -> Step {
    return parseExportTpsLine(rest, writing(paths));
  };
  row.format = [](const Step& s) { return formatExportTpsLine(std::get<ExportTpsRequest>(s)); };
  row.function = kExportTpsFunction;
  row.inputs = 3;
  row.fromArguments = [](const std::vector<Value>& args) -> Step {
    return exportTpsRequestOf(args);
  };
  row.run = [](ActionContext& c, const Step& s) {
    actions::exportTps(c, std::get<ExportTpsRequest>(s));
  };
  return row;
}

StepRow exportMorphospaceLine() {
  StepRow row;
  row.name = kExportMorphospaceLine;
  row.form = StepForm::kLine;
  row.parse = [](const std::string& rest, const LinePaths& paths) -> Step {
    return parseExportMorphospaceLine(rest, writing(paths));
  };
  row.format = [](const Step& s) {
    return formatExportMorphospaceLine(std::get<ExportMorphospaceRequest>(s));
  };
  row.function = kExportMorphospaceFunction;
  row.inputs = 2;
  row.fromArguments = [](const std::vector<Value>& args) -> Step {
    return exportMorphospaceRequestOf(args);
  };
  row.run = [](ActionContext& c, const Step& s) {
    actions::exportMorphospace(c, std::get<ExportMorphospaceRequest>(s));
  };
  return row;
}

StepRow estimationReportLine() {
  StepRow row;
  row.name = kEstimationReportLine;
  row.form = StepForm::kLine;
  row.parse = [](const std::string& rest, const LinePaths&) -> Step {
    if (!rest.empty()) throw Error("estimation-report takes nothing after it");
    return EstimationReportRequest{};
  };
  row.format = [](const Step&) { return ScriptLine{std::string(kEstimationReportLine), {}}; };
  row.function = kEstimationReportFunction;
  row.fromArguments = [](const std::vector<Value>&) -> Step { return EstimationReportRequest{}; };
  row.run = [](ActionContext& c, const Step&) { actions::estimationReport(c); };
  return row;
}

StepRow landmarkRarefactionFunction() {
  StepRow row;
  row.name = "landmarkRarefaction";
  row.form = StepForm::kFunction;
  row.analysis = A::LandmarkRarefaction;
  row.replicates = R::kBootBox;
  row.function = row.name;
  row.fromArguments = [](const std::vector<Value>& args) -> Step {
    return CallStep{"landmarkRarefaction", args};
  };
  row.run = [](ActionContext& c, const Step&) { actions::landmarkRarefaction(c); };
  return row;
}

// The text of a call's argument as the runner reads it back.
std::string argumentText(const Value& v) {
  if (std::holds_alternative<Empty>(v)) return "[]";
  if (const double* d = std::get_if<double>(&v)) return num2str(*d);
  if (const std::string* s = std::get_if<std::string>(&v)) return *s;
  if (const Handle* h = std::get_if<Handle>(&v)) {
    if (h->kind == Handle::Kind::Axes) return "gca";
    if (h->kind == Handle::Kind::Figure) return "gcf";
  }
  throw Error("A call line cannot write " + describe(v));
}

StepRow callLine() {
  StepRow row;
  row.name = "call";
  row.form = StepForm::kCall;
  row.parse = [](const std::string& rest, const LinePaths&) -> Step {
    auto [name, args] = firstWord(rest);
    if (name.empty()) throw Error("call needs a function name");
    CallStep call{name, {}};
    std::istringstream words(args);
    std::string a;
    while (words >> a) {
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
  row.format = [](const Step& s) {
    const CallStep& call = std::get<CallStep>(s);
    std::string line = "call " + call.function;
    for (const Value& v : call.args) line += " " + argumentText(v);
    return ScriptLine{line, {}};
  };
  return row;
}


StepRow setLine() {
  StepRow row;
  row.name = "set";
  row.form = StepForm::kSetting;
  row.parse = [](const std::string& rest, const LinePaths&) -> Step {
    auto [tag, value] = firstWord(rest);
    SetRequest set{tag, value, 0, false};
    if (tags::isActiveGroupBox(tag)) {
      // The String is the text after the tag, as written.
      set.text = trimmed(std::string_view(rest).substr(tag.size()));
    } else if (tags::isValueControl(tag)) {
      std::optional<double> v = parseNumber(value);
      if (!v) throw Error("set " + tag + " needs a number, not \"" + value + "\"");
      set.value = *v;
      set.isValue = true;
    } else {
      throw Error(
          "set takes Active1Box, Active2Box, BootBox, SadlerButton or GaussianButton, not \"" +
          tag + "\"");
    }
    return set;
  };
  row.format = [](const Step& s) {
    const SetRequest& set = std::get<SetRequest>(s);
    return ScriptLine{"set " + set.tag + " " + (set.isValue ? num2str(set.value) : set.text), {}};
  };
  return row;
}

StepRow answerLine() {
  StepRow row;
  row.name = "answer";
  row.form = StepForm::kSetting;
  row.parse = [](const std::string& rest, const LinePaths& paths) -> Step {
    if (rest.empty()) throw Error("answer needs a file path or the word cancel");
    if (rest == "cancel") return AnswerRequest{};
    return AnswerRequest{paths.read(rest), paths.write(rest)};
  };
  row.format = [](const Step& s) {
    const AnswerRequest& answer = std::get<AnswerRequest>(s);
    if (!answer.toOpen) return ScriptLine{"answer cancel", {}};
    return ScriptLine{"answer {}", {answer.toOpen->path()}};
  };
  return row;
}

std::vector<StepRow> makeTable() {
  namespace x = actions;
  std::vector<StepRow> t = {
      // The switchyard's cases, in the order they are compared.
      action("LoadData", x::LoadData),
      action("LoadFileList", x::LoadFileList, A::None, R::kNone, G::kForgets),
      action("LoadTargets", x::LoadTargets),
      action("LoadProtocol", x::LoadProtocol),
      action("init", x::init),
      action("ListLoad", x::ListLoad),
      action("ComputeGrand", x::ComputeGrand, A::None, R::kNone, G::kAllSpecimens),
      action("ComputeGrandGroup", x::ComputeGrandGroup, A::None, R::kNone, G::kGroupMeans),
      action("FooteNNModel", x::FooteNNModel, A::NNMeans, R::kBootBox),
      action("FooteNNModelWithin", x::FooteNNModelWithin, A::NNWithin, R::kBootBox),
      action("FooteNNSize", x::FooteNNSize, A::NNSize, R::kBootBox),
      action("LoadSubClade", x::LoadSubClade),
      action("CalcHD", x::CalcHD, A::Hierarchical),
      action("BootCalcHD", x::BootCalcHD, A::BootHierarchical, R::kBootBoxSquared),
      action("LoadGrandMean", x::LoadGrandMean, A::None, R::kNone, G::kLoaded),
      action("SaveGrandMean", x::SaveGrandMean),
      action("GroupMtoGrandM", x::GroupMtoGrandM, A::GroupToGrandMean),
      action("TradGroup", x::TradGroup, A::TradGroup),
      action("BootMeantoGrandMean", x::BootMeantoGrandMean, A::BootMeans, R::kBootBox),
      action("BootPartialMean", x::BootPartialMean, A::BootPartialMeans, R::kBootBox),
      action("CompareTrad", x::CompareTrad, A::CompareTrad),
      action("SaveAllSizeTrad", x::SaveAllSizeTrad),
      action("BootTradMean", x::BootTradMean, A::BootTrad, R::kBootBox),
      action("SizeMeanstoGrand", x::SizeMeanstoGrand, A::SizeCorrectedMeans),
      action("BootSizeMean", x::BootSizeMean, A::BootSizeMeans, R::kBootBox),
      action("BootSizePartial", x::BootSizePartial, A::BootSizePartial, R::kBootBox),
      action("BootSizeMeanTrad", x::BootSizeMeanTrad, A::BootSizeTrad, R::kBootBox),
      action("BootDualSizeTrad", x::BootDualSizeTrad, A::BootDualTrad, R::kBootBox),
      action("RarifyOne", x::RarifyOne, A::LandmarkRarefaction, R::kBootBox),
      action("BootRMSMean", x::BootRMSMean, A::BootOneGroup, R::kBootBox),
      action("BootPartialOne", x::BootPartialOne, A::BootOneGroupSize, R::kBootBox),
      action("DistanceWGroup", x::DistanceWGroup, A::WithinGroupPairs),
      action("PairDistBet", x::PairDistBet, A::BetweenGroupPairs),
      action("Clear", x::Clear),
      action("AppendResults", x::AppendResults),
      action("SaveResults", x::SaveResults),
      action("SaveAllGroups", x::SaveAllGroups),
      action("SaveGroupList", x::SaveGroupList),
      action("BendingEnergy", x::BendingEnergy, A::Bending),
      action("BootBending", x::BootBending, A::BootBending, R::kBootBox),
      action("ShowData1", x::ShowData1),
      action("ShowData2", x::ShowData2),
      action("Active1Up", x::Active1Up),
      action("Active2Up", x::Active2Up),
      action("Active1Down", x::Active1Down),
      action("Active2Down", x::Active2Down),
      // The named functions that run an analysis.
      landmarkRarefactionFunction(),
      // The runner's own lines.
      importLine(),
      exportTpsLine(),
      estimationReportLine(),
      optionsLine<MorphospaceRequest>(kMorphospaceLine, kMorphospaceFunction, A::Morphospace,
                                      R::kNone, parseMorphospaceLine, formatMorphospaceLine,
                                      actions::morphospace),
      exportMorphospaceLine(),
      optionsLine<DeformationGridRequest>(kDeformationGridLine, kDeformationGridFunction,
                                          A::DeformationGrid, R::kNone, parseDeformationGridLine,
                                          formatDeformationGridLine, actions::deformationGrid),
      optionsLine<CompareDisparityRequest>(kCompareDisparityLine, kCompareDisparityFunction,
                                           A::PermutationTests, R::kPermutations,
                                           parseCompareDisparityLine, formatCompareDisparityLine,
                                           actions::compareDisparity),
      optionsLine<RarefySpecimensRequest>(kRarefySpecimensLine, kRarefySpecimensFunction,
                                          A::SpecimenRarefaction, R::kDraws,
                                          parseRarefySpecimensLine, formatRarefySpecimensLine,
                                          actions::rarefySpecimens),
      callLine(),
      // The lines that set up the steps after them.
      setLine(),
      answerLine(),
      setting<SeedRequest>(kSeedLine, parseSeedLine, formatSeedLine),
      setting<FigureRequest>(kFigureLine, parseFigureLine, formatFigureLine),
      setting<ReplicatesRequest>(kReplicatesLine, parseReplicatesLine, formatReplicatesLine),
      setting<ViewOptions>(kViewLine, parseViewLine, formatViewLine),
  };
  return t;
}

// The row name of each kind of step that is not an action or a call.
template <class T>
constexpr std::string_view wordOf() {
  if constexpr (std::is_same_v<T, ImportRequest>) return kImportLine;
  if constexpr (std::is_same_v<T, ExportTpsRequest>) return kExportTpsLine;
  if constexpr (std::is_same_v<T, EstimationReportRequest>) return kEstimationReportLine;
  if constexpr (std::is_same_v<T, MorphospaceRequest>) return kMorphospaceLine;
  if constexpr (std::is_same_v<T, ExportMorphospaceRequest>) return kExportMorphospaceLine;
  if constexpr (std::is_same_v<T, DeformationGridRequest>) return kDeformationGridLine;
  if constexpr (std::is_same_v<T, CompareDisparityRequest>) return kCompareDisparityLine;
  if constexpr (std::is_same_v<T, RarefySpecimensRequest>) return kRarefySpecimensLine;
  if constexpr (std::is_same_v<T, SeedRequest>) return kSeedLine;
  if constexpr (std::is_same_v<T, FigureRequest>) return kFigureLine;
  if constexpr (std::is_same_v<T, ReplicatesRequest>) return kReplicatesLine;
  if constexpr (std::is_same_v<T, ViewOptions>) return kViewLine;
  if constexpr (std::is_same_v<T, SetRequest>) return "set";
  if constexpr (std::is_same_v<T, AnswerRequest>) return "answer";
  return {};
}

const StepRow* findRow(std::string_view name, bool (*fits)(const StepRow&)) {
  for (const StepRow& row : stepTable()) {
    if (row.name == name && fits(row)) return &row;
  }
  return nullptr;
}

}  // namespace

const std::vector<StepRow>& stepTable() {
  static const std::vector<StepRow> kTable = makeTable();
  return kTable;
}

const StepRow* actionRow(std::string_view action) {
  return findRow(action, [](const StepRow& r) { return r.form == StepForm::kAction; });
}

const StepRow* functionRow(std::string_view function) {
  for (const StepRow& row : stepTable()) {
    if (!row.function.empty() && row.function == function) return &row;
  }
  return nullptr;
}

const StepRow* lineRow(std::string_view word) {
  return findRow(word, [](const StepRow& r) {
    return r.form == StepForm::kLine || r.form == StepForm::kSetting || r.form == StepForm::kCall;
  });
}

const StepRow* rowOf(const Step& step) {
  return std::visit(
      [](const auto& s) -> const StepRow* {
        using T = std::decay_t<decltype(s)>;
        if constexpr (std::is_same_v<T, ActionStep>) {
          return actionRow(s.action);
        } else if constexpr (std::is_same_v<T, CallStep>) {
          return functionRow(s.function);
        } else {
          return lineRow(wordOf<T>());
        }
      },
      step);
}

Step parseStep(const std::string& line, const LinePaths& paths) {
  auto [word, rest] = firstWord(line);
  const StepRow* row = lineRow(word);
  if (row == nullptr) return ActionStep{line};
  return row->parse(rest, paths);
}

ScriptLine formatStep(const Step& step) {
  if (const ActionStep* a = std::get_if<ActionStep>(&step)) return {a->action, {}};
  if (std::holds_alternative<CallStep>(step)) return lineRow("call")->format(step);
  return rowOf(step)->format(step);
}

bool isSetting(const Step& step) {
  return std::holds_alternative<SetRequest>(step) || std::holds_alternative<AnswerRequest>(step) ||
         std::holds_alternative<SeedRequest>(step) || std::holds_alternative<FigureRequest>(step) ||
         std::holds_alternative<ReplicatesRequest>(step) ||
         std::holds_alternative<ViewOptions>(step);
}

StepOutcome outcomeOf(const StepRow& row, const Step& step) {
  StepOutcome o;
  o.ran = std::string(row.name);
  o.analysis = row.analysis;
  o.rule = row.replicates;
  o.grandMean = row.grandMean;
  o.request = step;
  if (const CompareDisparityRequest* r = std::get_if<CompareDisparityRequest>(&step)) {
    o.replicates = r->permutations;
  } else if (const RarefySpecimensRequest* r = std::get_if<RarefySpecimensRequest>(&step)) {
    o.replicates = r->draws;
  }
  return o;
}

void runRow(const StepRow& row, ActionContext& c, const Step& step) {
  if (c.outcome != nullptr && c.outcome->ran.empty()) {
    StepOutcome noted = outcomeOf(row, step);
    noted.status = c.outcome->status;
    *c.outcome = std::move(noted);
  }
  if (row.action != nullptr) {
    row.action(c);
  } else {
    row.run(c, step);
  }
}

}  // namespace morvane
