// SPDX-License-Identifier: GPL-3.0-or-later
// What an action works with: the analysis state, the user interface and the
// random source, with the patterns every action shares (the guards, the busy
// pointer, reading the active groups and the replicate count, writing the
// report).
//
// An action is a free function over this context: it guards, reads controls,
// calls pure functions of the analysis folders and writes the report. Errors
// that end an action are thrown as morvane::Error and caught at the action
// boundary (Session), which writes them to the console.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "app/analysis_state.h"
#include "app/step.h"
#include "app/user_interface.h"
#include "disparity/bootstrap.h"
#include "disparity/replicate_panels.h"
#include "disparity/resampling.h"
#include "platform/random.h"

namespace morvane {

struct ActionContext {
  AnalysisState& state;
  UserInterface& ui;
  Random& random;
  // What the step running the action has come to (nothing outside a step):
  // the guards note a refusal there, the replicate counts what they read.
  StepOutcome* outcome = nullptr;

  // The guards: each shows its message, notes the refusal and returns false
  // when it fails.
  // Grand mean (message box), length protocol and target sizes (error dialogs).
  bool grandMeanGuard();
  bool protocolGuard();
  bool targetGuard();

  // The loaded group number 1..count held by a control ("Active1Box",
  // "Active2Box"); throws Error naming the control for anything else.
  int activeGroup(const std::string& tag);
  // activeGroup, for a group that has the two specimens a mean shape needs;
  // otherwise throws Error "<what> needs at least two specimens; group n has
  // r" (what names the analysis).
  int activeGroupWithMean(const std::string& tag, std::string_view what);

  // The number of bootstrap replicates: 100 times the Value of "BootBox"
  // (ReplicateRule::kBootBox). Throws Error unless that Value is a whole
  // number from 1 to ReplicateCounts::kMostBootBoxValue (a script can set any
  // number).
  int replicates();
  // 100 times the square of that Value (the hierarchical bootstrap's count:
  // 1 gives 100 sets, 3 gives 900), from 1 to kMostSquaredBootBoxValue.
  int squaredReplicates();
  // The model of a nearest-neighbour simulation, from SadlerButton and
  // GaussianButton.
  NearestNeighbourModel nearestNeighbourModel();

  // A seed for one bootstrap run, drawn from the random source, and the
  // progress callback of its replicates.
  std::uint64_t runSeed() { return random.bits(); }
  ReplicateProgress progress() { return ui.replicateProgress(); }

  // Replaces the whole text of "ResultsBox", followed, when landmarks of the
  // loaded groups were estimated, by a line saying so (estimationNote).
  void report(const std::string& text);
  // report, for a run whose replicates estimate again the landmarks of groups
  // first..last (1-based) estimated at load: when any of theirs were, the
  // closing line says so ("12 landmarks of 5 specimens were estimated
  // (thin-plate spline), again in every replicate") in place of
  // estimationNote.
  void reportReestimated(const std::string& text, int first, int last);

  // How the landmarks of loaded group n estimated at load are estimated again
  // in every replicate (an empty function when none was), and the same for
  // every loaded group, in group order. They hold copies of the groups.
  Reestimate reestimation(int n) const;
  std::vector<Reestimate> reestimations() const;
  // The same for the specimens of all loaded groups numbered through them in
  // order (as the comparisons of the groups number them).
  Reestimate pooledReestimation() const;

  // After a run with replicates: when the figures show replicates, the
  // panels made by panels() drawn in the figure of replicates (which does
  // not become the current figure); otherwise nothing, and panels is not
  // called.
  void showReplicates(const std::function<ReplicatePanels()>& panels);

  // The busy pointer, and back to the arrow.
  void busy();
  void done();

 private:
  void refused(Guard guard);
  // replicates, noted in the outcome.
  int counted(int replicates);
  // The Value of "BootBox", a whole number from 1 to most, else Error
  // saying how the count follows from it (rule).
  int bootBoxValue(double most, const char* rule);
};

// How many landmarks of how many specimens of the loaded groups were
// estimated, and how: "12 landmarks of 5 specimens were estimated
// (thin-plate spline) when the groups were loaded; these results use the
// estimates"; empty when none was.
std::string estimationNote(const AnalysisState& s);

// How the notes on estimated landmarks count and list them: "7 landmarks of
// 4 specimens", and for the specimen of row (0-based) "specimen 3: landmarks
// 1, 5".
std::string countedEstimates(int landmarks, int specimens);
std::string specimenEstimates(std::size_t row, const std::vector<int>& landmarks);

// What a file written from the loaded groups says on the console about their
// estimated landmarks: "NAME holds 3 landmarks estimated when the groups were
// loaded (thin-plate spline), not measured:" (or, with marked, "NAME marks
// the 3 landmarks estimated when the groups were loaded as missing:"), then a
// line for each specimen with estimates ("  gorf.tps specimen 2: landmark
// 5"); empty when none was estimated.
std::string estimatedLandmarksNote(const AnalysisState& s, const std::string& name,
                                   bool marked = false);

}  // namespace morvane
