// SPDX-License-Identifier: GPL-3.0-or-later
// A step: one thing a session is asked to do, as a typed value, and what
// came of it.
//
// Every kind of step has one row in the step table (app/step_table.h): the
// switchyard's actions, the named functions that run an analysis, the
// runner's own lines and the call line. Both front ends hand the session a
// Step (Session::run) and get back a StepOutcome; the session record, the
// report and the methods paragraph read outcomes, never the text a step
// showed.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "app/actions/morphospace_explorer.h"
#include "app/actions/permutation_tests.h"
#include "app/actions/specimen_rarefaction.h"
#include "app/script_lines.h"
#include "app/user_interface.h"
#include "app/value.h"
#include "display/view_options.h"
#include "files/landmark_import.h"

namespace morvane {

// An action string of the switchyard, exactly as a menu or a script line
// names it (an unknown one falls through the case table).
struct ActionStep {
  std::string action;
  bool operator==(const ActionStep&) const = default;
};

// call NAME ARGS: a function of the table, with its arguments evaluated.
struct CallStep {
  std::string function;
  std::vector<Value> args;
};

// estimation-report: the landmarks estimated at load, in the results box.
struct EstimationReportRequest {
  bool operator==(const EstimationReportRequest&) const = default;
};

// set TAG VALUE: a control's String (Active1Box, Active2Box) or Value
// (BootBox, SadlerButton, GaussianButton) before the steps after it.
struct SetRequest {
  std::string tag;
  std::string text;  // for a text control
  double value = 0;  // for a value control
  bool isValue = false;
};

// answer PATH | answer cancel: the next file dialog's answer; the path as the
// runner reads it (from the script's folder) and as it writes it (from the
// output folder). Neither: cancel.
struct AnswerRequest {
  std::optional<FileChoice> toOpen, toSave;
};

using Step =
    std::variant<ActionStep, CallStep, ImportRequest, ExportTpsRequest, EstimationReportRequest,
                 MorphospaceRequest, ExportMorphospaceRequest, DeformationGridRequest,
                 CompareDisparityRequest, RarefySpecimensRequest, SeedRequest, FigureRequest,
                 ReplicatesRequest, ViewOptions, SetRequest, AnswerRequest>;

// The analyses a step can run, as the methods paragraph names them.
enum class Analysis {
  None,
  GroupToGrandMean,
  WithinGroupPairs,
  BetweenGroupPairs,
  SizeCorrectedMeans,
  BootMeans,
  BootPartialMeans,
  BootSizeMeans,
  BootSizePartial,
  BootOneGroup,
  BootOneGroupSize,
  LandmarkRarefaction,
  NNMeans,
  NNWithin,
  NNSize,
  Hierarchical,
  BootHierarchical,
  TradGroup,
  CompareTrad,
  BootTrad,
  BootSizeTrad,
  BootDualTrad,
  Bending,
  BootBending,
  Import,
  PermutationTests,
  SpecimenRarefaction,
  Morphospace,
  DeformationGrid,
};

// How a step's count of replicates is set: by the Value of "BootBox" (100
// replicates each, or 100 times its square: 3 gives 900 bootstrap sets), or by
// the line's own count of permutations or draws.
enum class ReplicateRule { kNone, kBootBox, kBootBoxSquared, kPermutations, kDraws };

struct ReplicateCounts {
  static constexpr int kPerBootBoxValue = 100;
  // The largest Value of "BootBox" a run takes, and that of a run that squares it.
  static constexpr int kMostBootBoxValue = 10'000'000;
  static constexpr int kMostSquaredBootBoxValue = 1000;
};

// What a step leaves of the kind of grand mean the methods paragraph follows:
// nothing changed, none known (a load of new groups), or one computed from
// all specimens, from the group means, or loaded from a file.
enum class GrandMeanEffect { kKeeps, kForgets, kAllSpecimens, kGroupMeans, kLoaded };

// The model of a nearest-neighbour simulation, as the buttons set it.
struct NearestNeighbourModel {
  bool gaussian = true;
  bool sadler = false;
  bool operator==(const NearestNeighbourModel&) const = default;
};

enum class StepStatus {
  kRan,        // it ran to its end
  kRefused,    // a guard stopped it before it began (refusedBy says which)
  kFailed,     // an error ended it, or it showed an error dialog
  kCancelled,  // its user stopped its replicates
};

// The guards that refuse a step.
enum class Guard { kNone, kGrandMean, kProtocol, kTargets, kUnknownAction };

struct StepOutcome {
  StepStatus status = StepStatus::kRan;
  Guard refusedBy = Guard::kNone;
  std::string failure;  // the error that ended it
  // The row that ran: the action string, function or line word; for a call
  // of a function that reaches the switchyard, the first action it ran. Empty
  // for a function that is no step of the table, and for a setting.
  std::string ran;
  Analysis analysis = Analysis::None;
  ReplicateRule rule = ReplicateRule::kNone;
  GrandMeanEffect grandMean = GrandMeanEffect::kKeeps;
  // The replicates, simulations, permutations or draws it ran with; 0: none.
  int replicates = 0;
  // The request as it ran, with its options (a call of a line's function
  // gives the line's request).
  std::optional<Step> request;
  std::optional<NearestNeighbourModel> model;
  bool estimatedAtLoad = false;  // an import that estimated missing landmarks
  bool reestimated = false;      // its replicates estimated them again

  bool ranToEnd() const { return status == StepStatus::kRan; }
};

}  // namespace morvane
