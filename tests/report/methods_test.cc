// SPDX-License-Identifier: GPL-3.0-or-later
// The methods paragraph: built from the steps that ran, each method once with
// the numbers it ran with, and every work it cites in its references.
#include "report/methods.h"

#include "app/step_table.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <regex>
#include <set>
#include <string>
#include <vector>

namespace morvane {
namespace {

// How a step came out, as its outcome says.
enum class Came { kRan, kRefused, kFailed, kEstimated, kAgain };

// A step as the runner leaves it: its line read through the step table, and
// its outcome as its row notes it, with the replicates an action reads from
// BootBox (boot) and what came of it. result: what it showed, which the
// paragraph never reads.
ReportStep step(const std::string& line, double boot = 1, Came came = Came::kRan,
                std::string result = {}) {
  // Fills the ReportStep fields that methodsOf reads. The line is parsed with path hooks that wrap
  // each written path in a FileChoice with an empty first field, so no file is looked up.
  ReportStep s;
  s.line = line;
  s.controls.boot = boot;
  s.result = std::move(result);
  s.failed = came == Came::kFailed;
  const LinePaths asWritten{[](const std::string& w) {
                              return FileChoice{"", w};
                            },
                            [](const std::string& w) {
                              return FileChoice{"", w};
                            }};
  Step asked = parseStep(line, asWritten);
  // A MorvaneSwitch call becomes the action named by its first argument, as in "call MorvaneSwitch
  // BootRMSMean". A call to a function whose row has the line form is rebuilt from its arguments,
  // so "call compareDisparity permutations=99999" counts as that step.
  if (const CallStep* call = std::get_if<CallStep>(&asked);
      call && call->function == "MorvaneSwitch") {
    // at(0) and std::get throw if the call has no argument or its first argument is not text.
    asked = ActionStep{std::get<std::string>(call->args.at(0))};
  } else if (call != nullptr && functionRow(call->function) != nullptr &&
             functionRow(call->function)->form == StepForm::kLine) {
    asked = functionRow(call->function)->fromArguments(call->args);
  }
  // Settings get no outcome. Other steps take their row's outcome and then a replicate count from
  // BootBox. A kBootBox row with boot 10 gives 100 * 10 = 1000, and a kBootBoxSquared row with
  // boot 2 gives 100 * 2 * 2 = 400, as the BootCalcHD case expects.
  if (const StepRow* row = rowOf(asked); row != nullptr && row->form != StepForm::kSetting) {
    s.outcome = outcomeOf(*row, asked);
    const int b = static_cast<int>(boot);
    if (row->replicates == ReplicateRule::kBootBox) s.outcome.replicates = 100 * b;
    if (row->replicates == ReplicateRule::kBootBoxSquared) s.outcome.replicates = 100 * b * b;
  }
  // Applied after outcomeOf, so refusal, failure or estimation marks override what the row gave;
  // kRan keeps it.
  switch (came) {
    case Came::kRan: break;
    case Came::kRefused: s.outcome.status = StepStatus::kRefused; break;
    case Came::kFailed: s.outcome.status = StepStatus::kFailed; break;
    case Came::kEstimated: s.outcome.estimatedAtLoad = true; break;
    case Came::kAgain: s.outcome.reestimated = true; break;
  }
  return s;
}

// Stores both settings in the controls, and turns each into an on or off flag of the model by
// whether it is nonzero. So (1, 0) and (0, 1) give the two models the cases below test.
ReportStep nearestNeighbours(const std::string& line, double gaussian, double sadler) {
  ReportStep s = step(line);
  s.controls.gaussian = gaussian;
  s.controls.sadler = sadler;
  s.outcome.model = NearestNeighbourModel{gaussian != 0.0, sadler != 0.0};
  return s;
}

// A guard's words, used as a step's result, show that the result text never decides whether a step
// counts as refused.
const char* const kGuard = "msgbox: Cannot Do this calculation until a GrandMean is calculated";

// Every string in says must appear in the prose, and none in never may appear. An empty says list
// also requires empty prose and no references.
struct Case {
  const char* name;
  std::vector<ReportStep> steps;
  std::vector<std::string> says;
  std::vector<std::string> never;
};

// Returned by value, so each caller gets its own copies of the steps.
std::vector<Case> cases() {
  // Percentile ranks follow the replicate count. 1000 give the 25th and 975th, 200 the 5th and
  // 195th, and 400 the 10th and 390th. 100 give the 2nd and 98th, which the prose marks as rounded
  // down because 2.5 is not whole.
  return {
      {"GrandMeanAndDistancesOnly",
       {step("answer data/apes/groups.chain"), step("LoadFileList"), step("ComputeGrand"),
        step("GroupMtoGrandM"), step("DistanceWGroup"), step("PairDistBet")},
       {"generalised Procrustes analysis (Gower 1975; Rohlf and Slice 1990)",
        "all specimens of all groups pooled", "full Procrustes distances",
        "all pairs of specimens of a group", "distance-based disparity (Foote 1993)"},
       {"bootstrap", "replicate", "Efron", "permutation", "tangent"}},
      {"BootstrapOfTenHundreds",
       {step("ComputeGrand"), step("BootMeantoGrandMean", 10)},
       {"with 1000 replicates", "from the 25th to the 975th of 1000",
        "(the 2.5th and 97.5th percentiles)", "(Efron 1979; Efron and Tibshirani 1993)",
        "standard deviation of the replicate values"},
       {"rounded down", "partial disparity"}},
      {"EachDistinctCountOnce",
       {step("ComputeGrand"), step("BootMeantoGrandMean", 2), step("BootPartialMean", 10),
        step("BootMeantoGrandMean", 10)},
       {"with 200 and 1000 replicates", "from the 5th to the 195th of 200",
        "from the 25th to the 975th of 1000", "contribution to the total (Foote 1993)"},
       {"1000 and 1000", "200 and 200"}},
      {"HundredReplicatesAreNotExactPercentiles",
       {step("ComputeGrand"), step("BootRMSMean", 1)},
       {"100 replicates", "from the 2nd to the 98th of 100", "rounded down"},
       {"(the 2.5th and 97.5th percentiles)"}},
      {"GrandMeanOfGroupMeansHeldFixed",
       {step("ComputeGrandGroup"), step("BootMeantoGrandMean", 1)},
       {"consensus configurations of the groups", "the observed grand mean, held fixed"},
       {"all specimens of all groups pooled"}},
      {"PermutationTestsWithHolm",
       {step("ComputeGrand"), step("compare-disparity metric=sv permutations=4999")},
       {"4999 permutations", "Holm's sequential method (Holm 1979)",
        "sum of variances of the tangent coordinates", "(Wills et al. 1994)",
        "tangent to shape space", "(Rohlf 1999)", "by permutation (Manly 1997)"},
       {"bootstrap", "Procrustes variance"}},
      {"PermutationsCalledByName",
       {step("call compareDisparity permutations=99999")},
       {"99,999 permutations", "Procrustes variance", "(Zelditch et al. 2004)"},
       {"bootstrap"}},
      {"ImportEstimatedBySpline",
       {step("import data/apes/gorf_missing.tps estimate=spline", 1, Came::kEstimated)},
       {"Missing landmarks were estimated", "thin-plate spline (Bookstein 1989; Gunz et al. 2009)"},
       {"regression", "again in every"}},
      {"ImportEstimatedByRegression",
       {step("import data/apes/gorf_missing.tps format=tps estimate=regression", 1,
             Came::kEstimated)},
       {"multivariate regression (Gunz et al. 2009)"},
       {"thin-plate"}},
      {"ImportWithNothingToEstimate",
       {step("import data/apes/gorf.tps estimate=spline", 1, Came::kRan,
             "1- File: gorf.tps 30 Specimens estimated")},
       {},
       {"Missing landmarks", "Gunz"}},
      {"EstimatedAgainInEveryReplicate",
       {step("import data/apes/gorf_missing.tps estimate=spline", 1, Came::kEstimated),
        step("ComputeGrand"), step("BootMeantoGrandMean", 10, Came::kAgain)},
       {"The estimates were made again in every bootstrap replicate", "1000 replicates"},
       {}},
      {"FailedAndRefusedStepsLeftOut",
       {step("BootMeantoGrandMean", 10, Came::kRefused, kGuard), step("ComputeGrand"),
        step("BootPartialMean", 10, Came::kFailed, "console: BootBox holds 0.5"),
        step("compare-disparity permutations=999", 1, Came::kFailed, "console: no groups"),
        step("FooteNNModel", 1, Came::kFailed)},
       {"generalised Procrustes analysis"},
       {"bootstrap", "1000", "permutation", "nearest-neighbour"}},
      // What a step showed is never read: a guard's words in a report that
      // ran (a results box saved with them, say) refuse nothing, and a
      // refusal in other words is one all the same.
      {"OutcomesNotResultText",
       {step("ComputeGrand"), step("BootMeantoGrandMean", 10, Came::kRan, kGuard),
        step("BootPartialMean", 10, Came::kRefused, "msgbox: reworded"),
        step("import a.tps estimate=spline", 1, Came::kRan, "specimens estimated")},
       {"generalised Procrustes analysis", "with 1000 replicates"},
       {"contribution to the total", "Missing landmarks"}},
      {"GaussianNearestNeighbourModel",
       {nearestNeighbours("FooteNNModel", 1, 0)},
       {"nearest-neighbour model (Foote 1990)", "100 Monte Carlo simulations",
        "Gaussian model with each coordinate's observed mean",
        "from the 3rd to the 98th of 100 ordered simulations"},
       {"Sadler", "uniform", "bootstrap"}},
      {"UniformSadlerModelWithinAGroup",
       {nearestNeighbours("FooteNNModelWithin", 0, 1)},
       {"the specimens of single groups", "uniform model over each coordinate's widened range",
        "Sadler-style", "fitted onto the group mean"},
       {"Gaussian"}},
      {"HierarchicalBootstrapSquaresTheSetting",
       {step("ComputeGrand"), step("LoadSubClade"), step("BootCalcHD", 2)},
       {"partitioned among subclades", "400 bootstrap sets", "from the 10th to the 390th of 400"},
       {"200"}},
      {"LandmarkRarefactionByNameAndAction",
       {step("ComputeGrand"), step("call landmarkRarefaction", 2), step("RarifyOne", 2)},
       {"landmark rarefaction", "from 200 replicates"},
       {"200 and 200"}},
      {"SwitchyardCalledByName",
       {step("call MorvaneSwitch BootRMSMean", 3)},
       {"disparity of single groups was bootstrapped", "300 replicates"},
       {}},
      {"SpecimenRarefaction",
       {step("rarefy-specimens metric=mpd draws=500 sizes=5,10")},
       {"rarefied to smaller samples (Sanders 1968; Foote 1992)", "500 draws",
        "from the 12th to the 488th of 500", "mean Procrustes distance over all pairs",
        "at chosen sample sizes"},
       {"bootstrap", "Holm"}},
      {"MorphospaceAndDeformationGrid",
       {step("morphospace pcs=1,2 ellipses=on"), step("deformation-grid group=1 magnification=3")},
       {"principal components of shape", "(Jolliffe 2002)", "confidence ellipse",
        "deformation grids (Bookstein 1989)", "onto the mean of a group"},
       {"convex hull", "bootstrap"}},
      {"SizeCorrectedBootstrap",
       {step("answer data/apes/targets.txt"), step("LoadTargets"), step("ComputeGrand"),
        step("BootSizePartial", 1)},
       {"allometric lines (Zelditch et al. 2004)",
        "resampling residuals (Efron and Tibshirani 1993)", "partial Procrustes distances",
        "100 replicates"},
       {}},
      {"TraditionalLengths",
       {step("ComputeGrand"), step("LoadProtocol"), step("TradGroup"), step("BootTradMean", 1)},
       {"trace of the covariance matrix", "(Wills et al. 1994)", "unit Euclidean norm",
        "100 replicates"},
       {"allometric"}},
      {"BendingEnergyWithoutBootstrap",
       {step("BendingEnergy")},
       {"bending energy of the thin-plate spline", "(Bookstein 1989)"},
       {"bootstrap"}},
      {"LoadsSavesAndShowsAddNothing",
       {step("answer data/apes/gorf.txt"), step("LoadData"), step("ShowData1"), step("Active1Up"),
        step("SaveResults"), step("export-tps out.tps"), step("estimation-report"), step("seed 4"),
        step("view scale=on"), step("figure 2")},
       {},
       {"Procrustes"}},
  };
}

TEST(Methods, SayWhatTheStepsDidAndNothingElse) {
  for (const Case& c : cases()) {
    SCOPED_TRACE(c.name);
    const ReportMethods m = methodsOf(c.steps);
    for (const std::string& s : c.says) {
      EXPECT_NE(m.prose.find(s), std::string::npos) << "missing \"" << s << "\" in\n" << m.prose;
    }
    for (const std::string& s : c.never) {
      EXPECT_EQ(m.prose.find(s), std::string::npos) << "unwanted \"" << s << "\" in\n" << m.prose;
    }
    // An empty says list stands for a session, such as loads, saves and views, that must add no
    // methods text at all.
    if (c.says.empty()) {
      EXPECT_EQ(m.prose, "");
      EXPECT_TRUE(m.references.empty());
    }
  }
}

// "Rohlf 1999", "Rohlf and Slice 1990", "Gunz et al. 2009": how the prose
// cites a reference "Surname, I. and Surname, I. (YEAR). ...".
std::string citationOf(const std::string& reference) {
  // Expects " (" followed by a four-digit year. The authors are everything before it.
  const std::size_t open = reference.find(" (");
  const std::string authors = reference.substr(0, open);
  const std::string year = reference.substr(open + 2, 4);
  // Each author is matched as a capitalised surname, a comma and an initial with a full stop, and
  // the capture keeps the surname. If no author matches, the reference is returned whole.
  static const std::regex kAuthor("([A-Z][a-z]+), [A-Z]\\.");
  std::vector<std::string> surnames;
  for (auto it = std::sregex_iterator(authors.begin(), authors.end(), kAuthor);
       it != std::sregex_iterator(); ++it) {
    surnames.push_back((*it)[1]);
  }
  if (surnames.empty()) return reference;
  // One, two, or three and more surnames give the three citation forms: Rohlf 1999, Rohlf and
  // Slice 1990, and Gunz et al. 2009.
  if (surnames.size() == 1) return surnames[0] + " " + year;
  if (surnames.size() == 2) return surnames[0] + " and " + surnames[1] + " " + year;
  return surnames[0] + " et al. " + year;
}

TEST(Methods, CiteEveryReferenceOnceAndListEveryCitationInOrder) {
  // Everything at once, as well as each case alone.
  std::vector<ReportStep> all;
  // Each case is its own session, and all cases joined make one more, so order and uniqueness are
  // checked alone and with every method together.
  std::vector<std::vector<ReportStep>> sessions;
  for (const Case& c : cases()) {
    sessions.push_back(c.steps);
    all.insert(all.end(), c.steps.begin(), c.steps.end());
  }
  sessions.push_back(all);
  // Matches a citation in the prose: a surname, optionally " and " a second surname or " et al.",
  // then a year from 1900 to 2099.
  static const std::regex kCitation("[A-Z][a-z]+(?: and [A-Z][a-z]+| et al\\.)? (?:19|20)[0-9]{2}");
  for (const std::vector<ReportStep>& steps : sessions) {
    const ReportMethods m = methodsOf(steps);
    SCOPED_TRACE(m.prose);
    std::vector<std::string> listed;
    for (const std::string& r : m.references) listed.push_back(citationOf(r));
    // The set has the same size only if no citation is listed twice.
    EXPECT_EQ(std::set<std::string>(listed.begin(), listed.end()).size(), listed.size());
    std::vector<std::string> cited;
    for (auto it = std::sregex_iterator(m.prose.begin(), m.prose.end(), kCitation);
         it != std::sregex_iterator(); ++it) {
      const std::string c = it->str();
      // Only first appearances are kept, so cited follows the order of first citation. Equality
      // with listed then requires the references in that order, with every cited work listed and
      // nothing listed that the prose does not cite.
      if (std::find(cited.begin(), cited.end(), c) == cited.end()) cited.push_back(c);
    }
    EXPECT_EQ(cited, listed);
  }
}

TEST(Methods, SeparateParagraphsByOneBlankLine) {
  std::vector<ReportStep> all;
  for (const Case& c : cases()) all.insert(all.end(), c.steps.begin(), c.steps.end());
  // All steps together give the longest prose, which must hold more than one paragraph.
  const std::string prose = methodsOf(all).prose;
  EXPECT_NE(prose.find("\n\n"), std::string::npos);
  EXPECT_EQ(prose.find("\n\n\n"), std::string::npos);
  EXPECT_NE(prose.front(), '\n');
  EXPECT_NE(prose.back(), '\n');
  EXPECT_EQ(prose.find("  "), std::string::npos);
  // Each paragraph break must follow a full stop that ends the previous paragraph.
  for (std::size_t at = prose.find("\n\n"); at != std::string::npos;
       at = prose.find("\n\n", at + 2)) {
    EXPECT_EQ(prose[at - 1], '.') << prose.substr(0, at);
  }
}

}  // namespace
}  // namespace morvane
