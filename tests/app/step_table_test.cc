// SPDX-License-Identifier: GPL-3.0-or-later
// The step table and what running a step says came of it: every way a step
// can end, the analysis and the counts it ran with, read from the outcome and
// never from what the step showed.
#include "app/step_table.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/switchyard.h"
#include "platform/error.h"
#include "app_fixture.h"

namespace morvane {
namespace {

using test::AppTest;

class StepOutcomes : public AppTest {
 protected:
  // Parses a script line and runs it through the session. A word starting with '/' keeps an empty
  // folder, so "/x/y.tps" becomes {"", "/x/y.tps"}. Any other word is put in the fixture's folder,
  // so "out.tps" becomes {dir(), "out.tps"}. The same placer serves both members of LinePaths.
  StepOutcome run(const std::string& line) {
    const auto place = [this](const std::string& w) {
      return FileChoice{w.front() == '/' ? std::string() : dir(), w};
    };
    const LinePaths paths{place, place};
    return session_.run(parseStep(line, paths));
  }
};

// Each case clears the session, optionally loads the ape groups with a grand mean, sets BootBox
// and runs one line, then checks every field of the outcome. Replicates follow BootBox where the
// line names none: 1 gives 100 and 2 gives 200, while 0.5 fails. permutations= or draws= on the
// line gives the count instead. A refused or unknown step reports 0.
TEST_F(StepOutcomes, SayHowEachStepEnded) {
  struct Case {
    const char* name;
    bool grandMean;  // the ape groups loaded with a grand mean first
    double boot;     // BootBox
    const char* line;
    // How the run ended: ran, refused by a guard, failed or cancelled.
    StepStatus status;
    // The guard that refused the step, or kNone when nothing refused it.
    Guard guard;
    // The name the outcome reports, which is the line's name and not the called function: "call
    // rarefySpecimens" reports "rarefy-specimens". It is empty for an unknown action and for a
    // function with no row.
    const char* ran;
    Analysis analysis;
    int replicates;
  };
  // A failed step can still report its analysis and count: "call Morvane rarefySpecimens
  // draws=100" fails with 100 replicates. "call centsize 1" runs but names no step.
  const std::vector<Case> cases = {
      {"GrandMeanGuard", false, 1, "BootMeantoGrandMean", StepStatus::kRefused, Guard::kGrandMean,
       "BootMeantoGrandMean", Analysis::BootMeans, 0},
      {"ProtocolGuard", true, 1, "TradGroup", StepStatus::kRefused, Guard::kProtocol, "TradGroup",
       Analysis::TradGroup, 0},
      {"TargetGuard", true, 1, "SizeMeanstoGrand", StepStatus::kRefused, Guard::kTargets,
       "SizeMeanstoGrand", Analysis::SizeCorrectedMeans, 0},
      {"UnknownAction", false, 1, "BootNothing", StepStatus::kRefused, Guard::kUnknownAction, "",
       Analysis::None, 0},
      {"ReplicateCountOutOfRange", true, 0.5, "BootMeantoGrandMean", StepStatus::kFailed,
       Guard::kNone, "BootMeantoGrandMean", Analysis::BootMeans, 0},
      {"BootstrapOfTwoHundreds", true, 2, "BootMeantoGrandMean", StepStatus::kRan, Guard::kNone,
       "BootMeantoGrandMean", Analysis::BootMeans, 200},
      {"ReachedThroughTheSwitchyardByName", true, 1, "call MorvaneSwitch BootRMSMean",
       StepStatus::kRan, Guard::kNone, "BootRMSMean", Analysis::BootOneGroup, 100},
      {"LandmarkRarefactionByName", true, 1, "call landmarkRarefaction", StepStatus::kRan,
       Guard::kNone, "landmarkRarefaction", Analysis::LandmarkRarefaction, 100},
      {"PermutationsOfTheLine", true, 1, "compare-disparity permutations=49", StepStatus::kRan,
       Guard::kNone, "compare-disparity", Analysis::PermutationTests, 49},
      {"DrawsOfTheLineByItsFunction", true, 1, "call rarefySpecimens draws=40", StepStatus::kRan,
       Guard::kNone, "rarefy-specimens", Analysis::SpecimenRarefaction, 40},
      {"AnErrorDialogFails", false, 1, "export-tps out.tps", StepStatus::kFailed, Guard::kNone,
       "export-tps", Analysis::None, 0},
      // The error stops inside Morvane, which says it on the console; the step
      // still did not run.
      {"AnErrorInsideMorvaneFails", false, 1, "call Morvane rarefySpecimens draws=100",
       StepStatus::kFailed, Guard::kNone, "rarefy-specimens", Analysis::SpecimenRarefaction, 100},
      {"AFunctionThatIsNoStep", false, 1, "call centsize 1", StepStatus::kRan, Guard::kNone, "",
       Analysis::None, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Clear resets the session so that no group or grand mean from the previous case guards or
    // feeds this one.
    session_.action("Clear");
    if (c.grandMean) loadApesWithGrandMean();
    // BootBox is set before the run because the outcome's replicate count is read from it.
    ui_.setValue("BootBox", c.boot);
    const StepOutcome o = run(c.line);
    EXPECT_EQ(o.status, c.status);
    EXPECT_EQ(o.refusedBy, c.guard);
    EXPECT_EQ(o.ran, c.ran);
    EXPECT_EQ(o.analysis, c.analysis);
    EXPECT_EQ(o.replicates, c.replicates);
    // Drains the case's events so that they do not accumulate into the next case.
    ui_.takeEvents();
  }
}

// The outcome records the options the step read from the controls. GaussianButton 0 and
// SadlerButton 1 give NearestNeighbourModel{false, true}. The morphospace line's pcs=2,3 gives a
// MorphospaceRequest with pcX 2.
TEST_F(StepOutcomes, NoteTheOptionsAndModelsUsed) {
  loadApesWithGrandMean();
  ui_.setValue("GaussianButton", 0);
  ui_.setValue("SadlerButton", 1);
  const StepOutcome nn = run("FooteNNModel");
  ASSERT_TRUE(nn.model);
  EXPECT_EQ(*nn.model, (NearestNeighbourModel{false, true}));

  const StepOutcome pca = run("morphospace pcs=2,3 hulls=on");
  ASSERT_TRUE(pca.request);
  const MorphospaceRequest& asked = std::get<MorphospaceRequest>(*pca.request);
  EXPECT_EQ(asked.pcX, 2);
  EXPECT_TRUE(asked.hulls);
  EXPECT_EQ(pca.analysis, Analysis::Morphospace);

  // The grand mean each step leaves, as the methods paragraph follows it.
  EXPECT_EQ(run("ComputeGrandGroup").grandMean, GrandMeanEffect::kGroupMeans);
  // GroupMtoGrandM leaves the grand mean as it found it, while ComputeGrandGroup just above sets
  // it to group means.
  EXPECT_EQ(run("GroupMtoGrandM").grandMean, GrandMeanEffect::kKeeps);
}

// What a step refuses before it runs is known beforehand, in the words the
// step itself fails with, so a dialog can say it and stay open.
TEST_F(StepOutcomes, ACheckSaysWhatTheStepWouldRefuse) {
  loadApesWithGrandMean();
  // Each of these requests is refused by check. The RarefySpecimensRequest{{}, 40, {3, 5}} at the
  // end is accepted.
  const std::vector<Step> refused = {RarefySpecimensRequest{{}, 1000, {3, 500}},
                                     RarefySpecimensRequest{{}, 39, {}},
                                     CompareDisparityRequest{{}, 0}};
  for (const Step& step : refused) {
    SCOPED_TRACE(formatStep(step).text);
    std::string said;
    try {
      // check must throw the same Error that run later reports. The message is caught here and
      // compared with the outcome's failure text.
      session_.check(step);
    } catch (const Error& e) {
      said = e.what();
    }
    // Fails unless check threw with a message, so the comparison with the failure text below
    // cannot pass vacuously.
    ASSERT_FALSE(said.empty());
    const StepOutcome o = session_.run(step);
    EXPECT_EQ(o.status, StepStatus::kFailed);
    EXPECT_EQ(o.failure, said);
    // Drains the events of the failed run before the next request.
    events();
  }
  EXPECT_NO_THROW(session_.check(RarefySpecimensRequest{{}, 40, {3, 5}}));
  EXPECT_NO_THROW(session_.check(ActionStep{"BootMeantoGrandMean"}));
}

TEST_F(StepOutcomes, ReplicatesStoppedByTheirUserAreCancelled) {
  loadApesWithGrandMean();
  ui_.setValue("BootBox", 5);
  // The progress callback receives the number of replicates done and returns false once 3 are
  // done. That stops the bootstrap partway, and the step ends cancelled rather than failed, with a
  // message.
  ui_.setReplicateProgress([](int done, int) { return done < 3; });
  const StepOutcome o = run("BootMeantoGrandMean");
  EXPECT_EQ(o.status, StepStatus::kCancelled);
  EXPECT_FALSE(o.failure.empty());
}

// gorf_missing.tps lacks a landmark. Without estimate= the import fails and nothing is loaded.
// With estimate=spline the load estimates it and forgets the grand mean. ComputeGrand then
// restores a grand mean so BootRMSMean passes its guard, and each replicate estimates again.
TEST_F(StepOutcomes, EstimatesAtLoadAndAgainInEveryReplicate) {
  const std::string file = test::apesFolder() + "gorf_missing.tps";
  // Without estimate= a missing landmark refuses the file: nothing loaded.
  EXPECT_EQ(run("import " + file).status, StepStatus::kFailed);
  const StepOutcome estimated = run("import " + file + " estimate=spline");
  // On failure, prints the events the import raised.
  ASSERT_EQ(estimated.status, StepStatus::kRan) << ::testing::PrintToString(events());
  EXPECT_TRUE(estimated.estimatedAtLoad);
  EXPECT_EQ(estimated.grandMean, GrandMeanEffect::kForgets);
  run("ComputeGrand");
  ui_.setValue("BootBox", 1);
  EXPECT_TRUE(run("BootRMSMean").reestimated);
}

// Every line the table reads is written back as the same line, so what the
// window records is what the runner plays.
TEST(StepTable, WritesEveryLineItReads) {
  // Two placers with different folders. formatStep writes every path back as "{}", so the text
  // compares equal whichever folder a path was given.
  const LinePaths asWritten{[](const std::string& w) {
                              return FileChoice{"/d/", w};
                            },
                            [](const std::string& w) {
                              return FileChoice{"/o/", w};
                            }};
  const std::vector<std::string> lines = {
      "BootMeantoGrandMean",
      "call MorvaneSwitch ShowData1",
      "call setlinethickness gca 2",
      "call exportFigure png",
      "import {} format=tps split=_ estimate=spline",
      "export-tps {} coordinates=superimposed",
      "estimation-report",
      "morphospace pcs=1,3 hulls=on ellipses=off flip-x=off flip-y=on",
      "export-morphospace {} loadings={}",
      "deformation-grid pc=2 score=-0.05 magnification=3",
      "compare-disparity metric=mpd permutations=99",
      "rarefy-specimens metric=sv draws=40 sizes=3,5",
      "set BootBox 12",
      "set Active1Box 3",
      "answer {}",
      "answer cancel",
      "seed 42",
      "figure 3",
      "replicates on",
      "view scale=on legend=off numbers=on means-on-top=off annotations=on",
  };
  for (const std::string& line : lines) {
    SCOPED_TRACE(line);
    std::string played = line;
    // Each "{}" is replaced by x.tps in turn, searching from the start. "export-morphospace {}
    // loadings={}" becomes "export-morphospace x.tps loadings=x.tps". The replacement holds no
    // braces, so the loop ends.
    for (std::size_t at = played.find("{}"); at != std::string::npos; at = played.find("{}")) {
      played.replace(at, 2, "x.tps");
    }
    const Step step = parseStep(played, asWritten);
    const ScriptLine again = formatStep(step);
    EXPECT_EQ(again.text, line);
    // isSetting is true exactly for the set, answer, seed, figure, replicates and view lines.
    // Every other line is a step.
    EXPECT_EQ(isSetting(step), line.rfind("set", 0) == 0 || line.rfind("answer", 0) == 0 ||
                                   line.rfind("seed", 0) == 0 || line.rfind("figure", 0) == 0 ||
                                   line.rfind("replicates", 0) == 0 || line.rfind("view", 0) == 0);
  }
}

// The switchyard's cases are the table's action rows, in their order, and
// each row's kind of step finds its row again.
TEST(StepTable, EveryRowIsFoundByItsStep) {
  // Collects the action rows in table order, to compare with the switchyard's case list.
  std::vector<std::string> actions;
  for (const StepRow& row : stepTable()) {
    if (row.form == StepForm::kAction) {
      actions.emplace_back(row.name);
      // Compares addresses, so the lookup must return the table's own entry and not an equal copy.
      EXPECT_EQ(rowOf(ActionStep{std::string(row.name)}), &row);
    }
    if (!row.function.empty()) {
      EXPECT_EQ(functionRow(row.function), &row) << row.name;
    }
    // Line and setting rows are found by their name and must carry both a parser and a formatter.
    if (row.form == StepForm::kLine || row.form == StepForm::kSetting) {
      EXPECT_EQ(lineRow(row.name), &row) << row.name;
      EXPECT_TRUE(row.parse && row.format) << row.name;
    }
  }
  EXPECT_EQ(actions, MorvaneSwitch::actions());
  // 46 actions, from LoadData to Active2Down, the same list CasesInOrder spells out in the
  // switchyard test.
  EXPECT_EQ(actions.size(), 46u);
  EXPECT_EQ(actions.front(), "LoadData");
  EXPECT_EQ(actions.back(), "Active2Down");
}

}  // namespace
}  // namespace morvane
