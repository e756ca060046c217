#include "report/methods_gathered.h"

#include <cmath>
#include <cstdlib>
#include <optional>
#include <sstream>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "app/actions/context.h"
#include "platform/error.h"

namespace morvane::methods {
namespace {

struct Run {
  Analysis analysis = Analysis::GroupToGrandMean;
  bool replicates = false;  // reads the replicate setting
  bool squared = false;     // 100 times the square of it
};

// The action strings that run an analysis, and what each reads.
const std::map<std::string, Run, std::less<>>& analysesByAction() {
  static const std::map<std::string, Run, std::less<>> table = {
      {"GroupMtoGrandM", {Analysis::GroupToGrandMean}},
      {"DistanceWGroup", {Analysis::WithinGroupPairs}},
      {"PairDistBet", {Analysis::BetweenGroupPairs}},
      {"SizeMeanstoGrand", {Analysis::SizeCorrectedMeans}},
      {"BootMeantoGrandMean", {Analysis::BootMeans, true}},
      {"BootPartialMean", {Analysis::BootPartialMeans, true}},
      {"BootSizeMean", {Analysis::BootSizeMeans, true}},
      {"BootSizePartial", {Analysis::BootSizePartial, true}},
      {"BootRMSMean", {Analysis::BootOneGroup, true}},
      {"BootPartialOne", {Analysis::BootOneGroupSize, true}},
      {"RarifyOne", {Analysis::LandmarkRarefaction, true}},
      {"FooteNNModel", {Analysis::NNMeans, true}},
      {"FooteNNModelWithin", {Analysis::NNWithin, true}},
      {"FooteNNSize", {Analysis::NNSize, true}},
      {"CalcHD", {Analysis::Hierarchical}},
      {"BootCalcHD", {Analysis::BootHierarchical, true, true}},
      {"TradGroup", {Analysis::TradGroup}},
      {"CompareTrad", {Analysis::CompareTrad}},
      {"BootTradMean", {Analysis::BootTrad, true}},
      {"BootSizeMeanTrad", {Analysis::BootSizeTrad, true}},
      {"BootDualSizeTrad", {Analysis::BootDualTrad, true}},
      {"BendingEnergy", {Analysis::Bending}},
      {"BootBending", {Analysis::BootBending, true}},
  };
  return table;
}

// The replicate count a run read from the controls: 100 times the setting, or
// 100 times its square; none for a setting no run takes.
std::optional<int> replicateCount(const ReportControls& controls, bool squared) {
  const double v = controls.boot;
  const double most = squared ? 1000.0 : ActionContext::kMostBootBoxValue;
  if (!(v >= 1.0 && v <= most && v == std::floor(v))) return std::nullopt;
  const auto value = static_cast<long long>(v);
  return static_cast<int>(ActionContext::kReplicatesPerValue * (squared ? value * value : value));
}




// A step's result that shows a refusal instead of a result: a guard, or an
// action string the switchyard does not know.
bool refused(const std::string& result) {
  for (const char* refusal : {"Cannot Do this calculation until a GrandMean is calculated",
                              "Sorry, no traditional length protocol is currently loaded",
                              "Sorry, no target sizes currently loaded",
                              "Fell through Case statement in Switchyard"}) {
    if (result.find(refusal) != std::string::npos) return true;
  }
  return false;
}

std::string trimmed(const std::string& line) {
  const std::size_t start = line.find_first_not_of(" \t\r\n");
  if (start == std::string::npos) return {};
  return line.substr(start, line.find_last_not_of(" \t\r\n") - start + 1);
}

// {the first word, the rest without the blanks around it}.
std::pair<std::string, std::string> firstWord(const std::string& line) {
  const std::size_t start = line.find_first_not_of(" \t");
  if (start == std::string::npos) return {};
  const std::size_t end = line.find_first_of(" \t", start);
  if (end == std::string::npos) return {line.substr(start), {}};
  return {line.substr(start, end - start), trimmed(line.substr(end))};
}

// The arguments of a call line as the runner reads them: [] is empty, a
// number a number, any other word a text.
std::vector<Value> callArguments(const std::string& words) {
  std::vector<Value> out;
  std::istringstream in(words);
  std::string word;
  while (in >> word) {
    char* end = nullptr;
    const double v = std::strtod(word.c_str(), &end);
    if (word == "[]") {
      out.emplace_back(Empty{});
    } else if (end != nullptr && *end == '\0' && std::isfinite(v)) {
      out.emplace_back(v);
    } else {
      out.emplace_back(word);
    }
  }
  return out;
}

std::string asWritten(const std::string& path) { return path; }

// What a line asks for: the runner line's word (a call of the function a
// runner line runs counts as that line) with its options, or an action string.
struct Asked {
  std::string word;  // a runner line's word, or empty for an action string
  std::string rest;
  std::vector<Value> arguments;  // for a call of the import function
  std::string action;
};

Asked askedBy(const std::string& line) {
  auto [word, rest] = firstWord(line);
  if (word != "call") {
    for (const std::string_view runner :
         {kImportLine, kCompareDisparityLine, kRarefySpecimensLine, kMorphospaceLine,
          kDeformationGridLine}) {
      if (word == runner) return {word, rest, {}, {}};
    }
    return {{}, {}, {}, firstWord(line).first.empty() ? std::string() : trimmed(line)};
  }
  auto [name, arguments] = firstWord(rest);
  if (name == "MorvaneSwitch") return {{}, {}, {}, firstWord(arguments).first};
  if (name == "landmarkRarefaction") return {{}, {}, {}, "RarifyOne"};
  if (name == kImportFunction) return {std::string(kImportLine), {}, callArguments(arguments), {}};
  const std::pair<const char*, std::string_view> functions[] = {
      {kCompareDisparityFunction, kCompareDisparityLine},
      {kRarefySpecimensFunction, kRarefySpecimensLine},
      {kMorphospaceFunction, kMorphospaceLine},
      {kDeformationGridFunction, kDeformationGridLine}};
  for (const auto& [function, runner] : functions) {
    if (name == function) return {std::string(runner), arguments, {}, {}};
  }
  return {};
}

class Gatherer {
 public:
  void step(const ReportStep& s) {
    const Asked asked = askedBy(s.line);
    const bool ran = !s.failed && !refused(s.result);
    // The kind of the grand mean in force follows the loads and computations
    // that ran.
    if (ran && !asked.action.empty()) grandMeanAfter(asked.action);
    if (!ran) return;
    if (!asked.action.empty()) {
      action(asked.action, s);
    } else if (!asked.word.empty()) {
      try {
        runnerLine(asked, s);
      } catch (const Error&) {
        // A line the runner could not read ran nothing.
      }
    }
    if (s.result.find("again in every replicate") != std::string::npos) {
      addOnce(g_.again, asked.word == kCompareDisparityLine   ? Again::Permutation
                        : asked.word == kRarefySpecimensLine ? Again::RarefactionDraw
                                                             : Again::Bootstrap);
    }
  }

  const Gathered& gathered() const { return g_; }

 private:
  void grandMeanAfter(const std::string& action) {
    if (action == "ComputeGrand") type_ = 1;
    if (action == "ComputeGrandGroup") type_ = 2;
    if (action == "LoadGrandMean") type_ = 3;
    if (action == "LoadFileList") type_ = 0;
    if (type_ != 0 && (action == "ComputeGrand" || action == "ComputeGrandGroup" ||
                       action == "LoadGrandMean")) {
      addOnce(g_.grandMeans, type_);
    }
  }

  void action(const std::string& action, const ReportStep& s) {
    const auto at = analysesByAction().find(action);
    if (at == analysesByAction().end()) return;
    const Run& run = at->second;
    std::vector<int>& counts = g_.ran[run.analysis];
    if (run.replicates) {
      if (const std::optional<int> n = replicateCount(s.controls, run.squared)) addOnce(counts, *n);
    }
    switch (run.analysis) {
      case Analysis::BootMeans:
      case Analysis::BootPartialMeans:
        (type_ == 3 ? g_.rawAboutLoaded : g_.rawAboutConsensus) = true;
        (type_ == 2 ? g_.rawReplicatesFixed : g_.rawReplicatesOwn) = true;
        break;
      case Analysis::BootSizeMeans:
      case Analysis::BootSizePartial:
        (type_ == 3 ? g_.sizeReplicatesLoaded : g_.sizeReplicatesOwn) = true;
        break;
      case Analysis::NNMeans:
      case Analysis::NNWithin:
      case Analysis::NNSize:
        addOnce(g_.nnModels, NNModel{s.controls.gaussian != 0.0, s.controls.sadler != 0.0});
        break;
      default:
        break;
    }
  }

  void runnerLine(const Asked& asked, const ReportStep& s) {
    if (asked.word == kImportLine) {
      const ImportRequest r = asked.arguments.empty() ? parseImportLine(asked.rest, asWritten)
                                                      : importRequestOf(asked.arguments);
      // A file without missing landmarks has nothing to estimate; the
      // session says so by not mentioning estimates.
      if (!r.estimate.empty() &&
          (s.result.empty() || s.result.find("estimated") != std::string::npos)) {
        addOnce(g_.estimation, r.estimate);
      }
      type_ = 0;
    } else if (asked.word == kCompareDisparityLine) {
      const CompareDisparityRequest r = parseCompareDisparityLine(asked.rest);
      addOnce(g_.compareMetrics, r.metric);
      addOnce(g_.permutations, r.permutations);
    } else if (asked.word == kRarefySpecimensLine) {
      const RarefySpecimensRequest r = parseRarefySpecimensLine(asked.rest);
      addOnce(g_.rarefyMetrics, r.metric);
      addOnce(g_.draws, r.draws);
      (r.sizes.empty() ? g_.rarefyEverySize : g_.rarefyChosenSizes) = true;
    } else if (asked.word == kMorphospaceLine) {
      const MorphospaceRequest r = parseMorphospaceLine(asked.rest);
      g_.morphospace = true;
      g_.hulls = g_.hulls || r.hulls;
      g_.ellipses = g_.ellipses || r.ellipses;
    } else if (asked.word == kDeformationGridLine) {
      const DeformationGridRequest r = parseDeformationGridLine(asked.rest);
      (r.group > 0 ? g_.gridOntoGroup : g_.gridOntoComponent) = true;
    }
  }

  Gathered g_;
  int type_ = 0;  // the kind of the grand mean in force
};

}  // namespace

Gathered gatheredFrom(const std::vector<ReportStep>& steps) {
  Gatherer gatherer;
  for (const ReportStep& s : steps) gatherer.step(s);
  return gatherer.gathered();
}

}  // namespace morvane::methods
