// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/step_table.h"

#include <type_traits>
#include <utility>

#include "app/actions/actions.h"
#include "app/line_rows.h"
#include "platform/error.h"
#include "platform/text.h"

namespace morvane {
namespace {

using A = Analysis;
using R = ReplicateRule;
using G = GrandMeanEffect;


// Builds an action row: the action string is both its name and its syntax, so the script reference
// shows it bare. Parse, format and run stay empty, because runRow calls the action pointer
// directly and formatStep writes an ActionStep back as its string. Unless told otherwise the row
// counts as no analysis, has no replicate rule and keeps the grand mean.
StepRow action(std::string_view name, void (*run)(ActionContext&), std::string_view meaning,
               Analysis analysis = A::None, ReplicateRule replicates = R::kNone,
               GrandMeanEffect grandMean = G::kKeeps) {
  StepRow row;
  row.name = name;
  row.syntax = name;
  row.meaning = meaning;
  row.form = StepForm::kAction;
  row.action = run;
  row.analysis = analysis;
  row.replicates = replicates;
  row.grandMean = grandMean;
  return row;
}

// A line of options (morphospace, deformation-grid, compare-disparity,
// rarefy-specimens): read from the text after its word, written from its
// request, and run by a function of one argument, that text.
template <class Request>
StepRow optionsLine(std::string_view word, std::string_view function, Analysis analysis,
                    ReplicateRule replicates, Request (*parse)(const std::string&),
                    ScriptLine (*format)(const Request&),
                    void (*run)(ActionContext&, const Request&), std::string_view syntax,
                    std::string_view meaning,
                    void (*check)(const AnalysisState&, const Request&) = nullptr) {
  // The row starts as a kLine row with its word, syntax and meaning. The fields below make it
  // runnable both as its own line and through a call line.
  StepRow row = describedRow(word, StepForm::kLine, syntax, meaning);
  row.analysis = analysis;
  row.replicates = replicates;
  // The LinePaths are ignored because an options line names no file: its text alone gives the
  // request, and that request is itself the Step's alternative.
  row.parse = [parse](const std::string& rest, const LinePaths&) -> Step { return parse(rest); };
  // std::get throws std::bad_variant_access if the step holds another kind. rowOf only hands this
  // row steps whose type wordOf maps to the row's word.
  row.format = [format](const Step& s) { return format(std::get<Request>(s)); };
  row.function = function;
  row.inputs = 1;
  // A call passes one argument (inputs = 1), which is read as text at index 0 and parsed exactly
  // as the line's own text would be, so both routes give the same request; the function's name
  // goes along to textArgument.
  row.fromArguments = [parse, function](const std::vector<Value>& args) -> Step {
    return parse(textArgument(args, 0, function));
  };
  // Unwraps the request and hands it with the context to the action.
  row.run = [run](ActionContext& c, const Step& s) { run(c, std::get<Request>(s)); };
  // Only compare-disparity and rarefy-specimens pass a check. For morphospace and deformation-grid
  // check stays empty, which means nothing is known to refuse before the step runs.
  if (check != nullptr) {
    row.check = [check](const AnalysisState& state, const Step& s) {
      check(state, std::get<Request>(s));
    };
  }
  return row;
}

// Builds a setting row in which only parse and format are filled. It has no function, so
// functionRow never finds it and no call line can name it; it carries no analysis, replicate rule
// or grand-mean effect of its own.
template <class Request>
StepRow setting(std::string_view word, Request (*parse)(const std::string&),
                ScriptLine (*format)(const Request&), std::string_view syntax,
                std::string_view meaning) {
  StepRow row = describedRow(word, StepForm::kSetting, syntax, meaning);
  row.parse = [parse](const std::string& rest, const LinePaths&) -> Step { return parse(rest); };
  row.format = [format](const Step& s) { return format(std::get<Request>(s)); };
  return row;
}

// Builds the table once, and the order matters. actionRow, functionRow and lineRow each return the
// first row that fits, and MorvaneSwitch::actions lists the action rows in this order as the
// switchyard's case order. The analysis, replicate rule and grand-mean effect given here are what
// outcomeOf notes for a run: for example ComputeGrand notes kAllSpecimens, ComputeGrandGroup
// kGroupMeans and LoadFileList kForgets.
std::vector<StepRow> makeTable() {
  namespace x = actions;
  // The replicate rules decide how replicateUnit names the replicates. kBootBox rows say
  // replicates, or simulations for the three nearest-neighbour models, and BootCalcHD's
  // kBootBoxSquared says bootstrap sets. Compare-disparity counts permutations and
  // rarefy-specimens counts draws, and outcomeOf takes both counts from their requests.
  std::vector<StepRow> t = {
      // The switchyard's cases, in the order they are compared.
      action("LoadData", x::LoadData, "Add one landmark data file as a new group"),
      action("LoadFileList", x::LoadFileList, "Add every data file listed in a chain file", A::None,
             R::kNone, G::kForgets),
      action("LoadTargets", x::LoadTargets, "Read one target log centroid size per group"),
      action("LoadProtocol", x::LoadProtocol, "Read a traditional length protocol"),
      action("init", x::init, "Set the group count to 0, as at program start"),
      action("ListLoad", x::ListLoad, "List the loaded groups and the grand-mean status"),
      action("ComputeGrand", x::ComputeGrand,
             "Grand mean from all specimens; superimpose every group", A::None, R::kNone,
             G::kAllSpecimens),
      action("ComputeGrandGroup", x::ComputeGrandGroup,
             "Grand mean from the group means; superimpose every group", A::None, R::kNone,
             G::kGroupMeans),
      action("FooteNNModel", x::FooteNNModel,
             "Foote's nearest-neighbour model over the group means", A::NNMeans, R::kBootBox),
      action("FooteNNModelWithin", x::FooteNNModelWithin,
             "The nearest-neighbour model within the first active group", A::NNWithin, R::kBootBox),
      action("FooteNNSize", x::FooteNNSize,
             "The nearest-neighbour model over size-standardised group means", A::NNSize,
             R::kBootBox),
      action("LoadSubClade", x::LoadSubClade, "Read the subclade of every group"),
      action("CalcHD", x::CalcHD, "Disparity within and between subclades", A::Hierarchical),
      action("BootCalcHD", x::BootCalcHD, "Bootstrapped hierarchical disparity",
             A::BootHierarchical, R::kBootBoxSquared),
      action("LoadGrandMean", x::LoadGrandMean,
             "Read a reference grand mean and superimpose every group on it", A::None, R::kNone,
             G::kLoaded),
      action("SaveGrandMean", x::SaveGrandMean, "Write the grand mean to a reference file"),
      action("GroupMtoGrandM", x::GroupMtoGrandM,
             "Distances of the first active group's mean and specimens to the grand mean",
             A::GroupToGrandMean),
      action("TradGroup", x::TradGroup, "Traditional-length disparity of the first active group",
             A::TradGroup),
      action("BootMeantoGrandMean", x::BootMeantoGrandMean,
             "Bootstrapped disparity of the group means", A::BootMeans, R::kBootBox),
      action("BootPartialMean", x::BootPartialMean,
             "Bootstrapped disparity with each group's partial disparity", A::BootPartialMeans,
             R::kBootBox),
      action("CompareTrad", x::CompareTrad,
             "Partial-warp trace against traditional measures, per group", A::CompareTrad),
      action("SaveAllSizeTrad", x::SaveAllSizeTrad,
             "Write the size-corrected traditional lengths of each group"),
      action("BootTradMean", x::BootTradMean, "Bootstrapped traditional disparity", A::BootTrad,
             R::kBootBox),
      action("SizeMeanstoGrand", x::SizeMeanstoGrand,
             "Disparity of the group means at their target sizes", A::SizeCorrectedMeans),
      action("BootSizeMean", x::BootSizeMean, "Bootstrapped size-corrected disparity",
             A::BootSizeMeans, R::kBootBox),
      action("BootSizePartial", x::BootSizePartial, "Bootstrapped size-corrected partial disparity",
             A::BootSizePartial, R::kBootBox),
      action("BootSizeMeanTrad", x::BootSizeMeanTrad,
             "Bootstrapped size-corrected traditional disparity", A::BootSizeTrad, R::kBootBox),
      action("BootDualSizeTrad", x::BootDualSizeTrad,
             "Bootstrapped size-corrected traditional disparity, with dual standardisation",
             A::BootDualTrad, R::kBootBox),
      action("RarifyOne", x::RarifyOne,
             "Landmark rarefaction of the first active group, in figure 2", A::LandmarkRarefaction,
             R::kBootBox),
      action("BootRMSMean", x::BootRMSMean, "Bootstrapped disparity within the first active group",
             A::BootOneGroup, R::kBootBox),
      action("BootPartialOne", x::BootPartialOne,
             "Bootstrapped disparity within the first active group after size correction",
             A::BootOneGroupSize, R::kBootBox),
      action("DistanceWGroup", x::DistanceWGroup,
             "Pairwise distances within the first active group", A::WithinGroupPairs),
      action("PairDistBet", x::PairDistBet, "Pairwise distances between the two active groups",
             A::BetweenGroupPairs),
      action("Clear", x::Clear, "Forget the loaded groups and blank the results and the plot"),
      action("AppendResults", x::AppendResults, "Append the results box to a text file"),
      action("SaveResults", x::SaveResults, "Write the results box to a text file"),
      action("SaveAllGroups", x::SaveAllGroups, "Write every specimen of every group to one file"),
      action("SaveGroupList", x::SaveGroupList,
             "Write the group number of every specimen to a file"),
      action("BendingEnergy", x::BendingEnergy,
             "Bending energy from the mean of the first active group to that of the second",
             A::Bending),
      action("BootBending", x::BootBending,
             "Bootstrapped bending energy between the means of the two active groups",
             A::BootBending, R::kBootBox),
      action("ShowData1", x::ShowData1, "Draw the first active group in blue over the plot"),
      action("ShowData2", x::ShowData2, "Draw the second active group in red over the plot"),
      action("Active1Up", x::Active1Up,
             "The first active group number one up (its box and the group list)"),
      action("Active2Up", x::Active2Up, "The second active group number one up"),
      action("Active1Down", x::Active1Down, "The first active group number one down"),
      action("Active2Down", x::Active2Down, "The second active group number one down"),
      // The named functions that run an analysis.
      landmarkRarefactionFunction(),
      // The runner's own lines.
      importLine(),
      exportTpsLine(),
      estimationReportLine(),
      optionsLine<MorphospaceRequest>(
          kMorphospaceLine, kMorphospaceFunction, A::Morphospace, R::kNone, parseMorphospaceLine,
          formatMorphospaceLine, actions::morphospace,
          "morphospace [pcs=X,Y] [hulls=on|off] [ellipses=on|off] [flip-x=on|off] "
          "[flip-y=on|off]",
          "the principal components of shape: every specimen fitted onto the grand mean in "
          "force (or, when none is, onto that of all specimens, computed for it and not "
          "kept) and projected into the tangent space there; the report (eigenvalues, "
          "percent and cumulative percent of variance, each group's mean scores) in the "
          "results box, and the scores on components X and Y (PC1 and PC2 unless said; "
          "each from 1 to 999,999 and at most the components with variance) in "
          "figure 3, one colour and marker per group, with each group's convex hull and / "
          "or 95 percent ellipse, an axis reversed when asked. Each component is turned so "
          "that its largest loading is positive."),
      exportMorphospaceLine(),
      optionsLine<DeformationGridRequest>(
          kDeformationGridLine, kDeformationGridFunction, A::DeformationGrid, R::kNone,
          parseDeformationGridLine, formatDeformationGridLine, actions::deformationGrid,
          "deformation-grid [group=N | pc=K score=S] [magnification=M]",
          "figure 4: the thin-plate spline from the grand mean onto the mean of group N (1 "
          "unless said), or onto the shape at score S on component K, drawn as a "
          "deformation grid, the differences magnified M times (1 unless said; above 0 and "
          "at most 1,000,000)"),
      optionsLine<CompareDisparityRequest>(
          kCompareDisparityLine, kCompareDisparityFunction, A::PermutationTests, R::kPermutations,
          parseCompareDisparityLine, formatCompareDisparityLine, actions::compareDisparity,
          "compare-disparity [metric=pv|sv|mpd] [permutations=N]",
          "which groups differ in disparity: every specimen fitted onto the grand mean in "
          "force (or that of all specimens) as for the morphospace; the disparity of each "
          "group by the measure chosen (`pv` Procrustes variance, the default; `sv` the "
          "sum of the variances of the tangent coordinates; `mpd` the mean pairwise "
          "Procrustes distance), each group's partial disparity, and for every pair of "
          "groups the difference with its p-value from N permutations of the specimens "
          "among the groups (999 unless said, 1 to 10,000,000) and Holm's adjustment, in "
          "the results box. Each formula is stated in the report.",
          actions::checkCompareDisparity),
      optionsLine<RarefySpecimensRequest>(
          kRarefySpecimensLine, kRarefySpecimensFunction, A::SpecimenRarefaction, R::kDraws,
          parseRarefySpecimensLine, formatRarefySpecimensLine, actions::rarefySpecimens,
          "rarefy-specimens [metric=pv|sv|mpd] [draws=R] [sizes=all|M1,M2,...]",
          "is it sample size: each group's disparity with only M of its specimens, drawn "
          "without replacement R times (1000 unless said, 40 to 100,000) at every M from 3 "
          "to the group's size (or at the sizes given, each from 2 to the group's size), "
          "the mean and the 95 percent range at each M, and every group at the common size "
          "(the smallest group's), in the results box; the curves with their ranges in "
          "figure 5. The Procrustes variance divides by n, so its curve rises with m by "
          "the factor (m - 1)/m by construction; the sum of variances and the mean "
          "pairwise distance stay level on average.",
          actions::checkRarefySpecimens),
      callLine(),
      // The lines that set up the steps after them.
      setLine(),
      answerLine(),
      setting<SeedRequest>(kSeedLine, parseSeedLine, formatSeedLine, "seed N",
                           "the random numbers start again from the seed N"),
      setting<FigureRequest>(
          kFigureLine, parseFigureLine, formatFigureLine, "figure N",
          "the step on the next line acts on figure N (from 1 to 1,000,000), as the "
          "window's Figure menus act on "
          "the figure last clicked (a figure that does not exist is figure 1); the window "
          "records one before a command of a figure other than the main plot"),
      setting<ReplicatesRequest>(
          kReplicatesLine, parseReplicatesLine, formatReplicatesLine, "replicates on|off",
          "whether the runs with replicates after it draw the histograms of their "
          "replicates in figure 6, as View > Replicate histograms does (off unless a line "
          "turns it on); `--plots` then writes `figure6.png` and `.svg`. The window "
          "records one before the first step after the entry changed. Reports and the "
          "random draws are the same either way."),
      setting<ViewOptions>(
          kViewLine, parseViewLine, formatViewLine,
          "view [scale=on|off] [legend=on|off] [numbers=on|off] [means-on-top=on|off] "
          "[annotations=on|off]",
          "the View options for the figure files written after it, as the window's View "
          "menu sets them (an option not named is off); `annotations` are the window's "
          "titles, axis labels and guides (View > Titles and guides, on in the window "
          "unless turned off); the window records one before a figure export"),
  };
  return t;
}

// The row name of each kind of step that is not an action or a call.
template <class T>
constexpr std::string_view wordOf() {
  // Maps a Step alternative to its row's word at compile time, for rowOf. The first type that
  // matches returns, and a type not listed reaches the final empty view. rowOf never calls this
  // for ActionStep or CallStep, which it finds by their own names.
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
  // These two words are written out here, so they must equal the names the setLine and answerLine
  // rows carry, or lineRow finds no row for those steps.
  if constexpr (std::is_same_v<T, SetRequest>) return "set";
  if constexpr (std::is_same_v<T, AnswerRequest>) return "answer";
  return {};
}

// Scans the table in order and returns the first row with this name that fits accepts. The same
// name may therefore appear under different forms, with fits choosing among them. The pointer is
// into the static table and stays valid until program exit.
const StepRow* findRow(std::string_view name, bool (*fits)(const StepRow&)) {
  for (const StepRow& row : stepTable()) {
    if (row.name == name && fits(row)) return &row;
  }
  return nullptr;
}

}  // namespace

// The function-local static is built on the first call, and only once even if threads race
// (C++11). Every row pointer handed out therefore refers to this one vector, which is never
// changed.
const std::vector<StepRow>& stepTable() {
  static const std::vector<StepRow> kTable = makeTable();
  return kTable;
}

// Compares the whole string exactly and case-sensitively. Function, line and setting rows are
// passed over even when their name equals the string.
const StepRow* actionRow(std::string_view action) {
  return findRow(action, [](const StepRow& r) { return r.form == StepForm::kAction; });
}

// Compares against each row's function name, not its row name, so a line such as morphospace is
// found here by its function's name. Rows without a function, such as actions and settings, are
// skipped, and the first match in table order wins.
const StepRow* functionRow(std::string_view function) {
  for (const StepRow& row : stepTable()) {
    if (!row.function.empty() && row.function == function) return &row;
  }
  return nullptr;
}

// Lines, settings and the call line share this lookup, which is how parseStep reaches callLine.
// Action and function rows are left out, so an action string or a bare function name never parses
// as a line.
const StepRow* lineRow(std::string_view word) {
  return findRow(word, [](const StepRow& r) {
    return r.form == StepForm::kLine || r.form == StepForm::kSetting || r.form == StepForm::kCall;
  });
}

// An ActionStep is found by its action string and a CallStep by the function it calls, not by the
// call row. Every other kind is found by the word wordOf gives for its type. Returns nullptr for
// an unknown action or function.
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

// Only the first word decides. If it names a line row, the rest of the text goes to that row's
// parse, which may throw Error. Otherwise the whole line, first word included, becomes an
// ActionStep, so text that is no action either is left for the switchyard to refuse.
Step parseStep(const std::string& line, const LinePaths& paths) {
  auto [word, rest] = splitFirstWord(line);
  const StepRow* row = lineRow(word);
  if (row == nullptr) return ActionStep{line};
  return row->parse(rest, paths);
}

// An ActionStep is written back as its bare string with no paths. A CallStep goes through the call
// row, because rowOf would give the called function's row, whose format expects that function's
// request type. Every other kind is formatted by its own row.
ScriptLine formatStep(const Step& step) {
  if (const ActionStep* a = std::get_if<ActionStep>(&step)) return {a->action, {}};
  if (std::holds_alternative<CallStep>(step)) return lineRow("call")->format(step);
  return rowOf(step)->format(step);
}

// Action and call steps are never settings. Any other kind counts as one only when its row has the
// kSetting form, and a kind without a row does not.
bool isSetting(const Step& step) {
  if (std::holds_alternative<ActionStep>(step) || std::holds_alternative<CallStep>(step)) {
    return false;
  }
  const StepRow* row = rowOf(step);
  return row != nullptr && row->form == StepForm::kSetting;
}

// The explicit rules decide first, and kBootBox and kNone fall through to the analysis. For
// example FooteNNModel (kBootBox, NNMeans) gives "simulations", BootTradMean (kBootBox, BootTrad)
// gives "replicates", and BootCalcHD (kBootBoxSquared) gives "bootstrap sets".
std::string_view replicateUnit(const StepRow& row) {
  switch (row.replicates) {
    case ReplicateRule::kPermutations: return "permutations";
    case ReplicateRule::kDraws: return "draws";
    case ReplicateRule::kBootBoxSquared: return "bootstrap sets";
    default: break;
  }
  const bool simulated = row.analysis == Analysis::NNMeans || row.analysis == Analysis::NNWithin ||
                         row.analysis == Analysis::NNSize;
  return simulated ? "simulations" : "replicates";
}

// Copies the row's name and what it counts as into a fresh outcome, with the step as its request.
// Only compare-disparity and rarefy-specimens carry a replicate count in their request, as
// permutations and draws; for every other step replicates keeps StepOutcome's default.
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
  // Notes the outcome only when one exists and no row has been noted in it yet, so a later runRow
  // within the same outcome leaves the first note alone. The status already there is carried into
  // the fresh outcome instead of being reset.
  if (c.outcome != nullptr && c.outcome->ran.empty()) {
    StepOutcome noted = outcomeOf(row, step);
    noted.status = c.outcome->status;
    *c.outcome = std::move(noted);
  }
  // Action rows run their pointer with the context alone, while line and function rows need the
  // step to get their request.
  if (row.action != nullptr) {
    row.action(c);
  } else {
    row.run(c, step);
  }
}

}  // namespace morvane
