// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/actions/context.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "app/control_tags.h"
#include "app/replicates_plot.h"
#include "platform/error.h"
#include "platform/text.h"
#include "splines/missing_landmarks.h"

namespace morvane {

bool AnalysisState::hasGrandMean() const {
  // An empty vector, or one of all zeros, counts as no grand mean, so the grand-mean guard refuses
  // it.
  return grandmean.size() > 0 && (grandmean.array() != 0.0).any();
}

void ActionContext::refused(Guard guard) {
  // Records only the first refusal of a step: nothing is kept without an outcome, and a step
  // already refused keeps its first guard.
  if (outcome == nullptr || outcome->status != StepStatus::kRan) return;
  outcome->status = StepStatus::kRefused;
  outcome->refusedBy = guard;
}

bool ActionContext::grandMeanGuard() {
  if (state.hasGrandMean()) return true;
  // Each guard shows its message, marks the step refused and returns false; callers return at
  // once, as bootMeans does.
  ui.msgbox("Cannot Do this calculation until a GrandMean is calculated");
  refused(Guard::kGrandMean);
  return false;
}

bool ActionContext::protocolGuard() {
  if (state.tradmorphactive) return true;
  ui.errordlg("Sorry, no traditional length protocol is currently loaded.  Load a set of length "
              "protocols");
  refused(Guard::kProtocol);
  return false;
}

bool ActionContext::targetGuard() {
  if (state.targetactive) return true;
  ui.errordlg("Sorry, no target sizes currently loaded.  Please use the File menu to load a set of "
              "target sizes");
  refused(Guard::kTargets);
  return false;
}

int ActionContext::activeGroup(const std::string& tag) {
  const std::string text = ui.getString(tag).first();
  std::optional<double> n = parseNumber(text);
  // The text must be a whole number before the count is checked, so "x" is reported as not a group
  // number even with nothing loaded; with 3 groups, "2" gives 2, while "2.5" and "4" throw.
  if (!n || *n != std::floor(*n)) {
    throw Error(tag + " holds \"" + text + "\", which is not a group number");
  }
  if (state.count == 0) throw Error("No group is loaded: load a data file first");
  if (*n < 1 || *n > state.count) {
    throw Error(tag + " holds " + num2str(*n) + ", but only groups 1 to " + num2str(state.count) +
                " are loaded");
  }
  return static_cast<int>(*n);
}

int ActionContext::activeGroupWithMean(const std::string& tag, std::string_view what) {
  const int n = activeGroup(tag);
  const Eigen::Index rows = state.group(n).rows();
  // A mean needs two specimens; a group of one throws, naming its row count.
  if (rows < 2) {
    throw Error(std::string(what) + " needs at least two specimens; group " + std::to_string(n) +
                " has " + std::to_string(rows));
  }
  return n;
}

int ActionContext::bootBoxValue(double most, const char* rule) {
  const double v = ui.getValue(tags::kBootBox);
  // !(v >= 1) also refuses NaN; with most 20, the value 20 passes, and 20.5 or 21 throw.
  if (!(v >= 1) || v > most || v != std::floor(v)) {
    throw Error("BootBox holds " + num2str(v) + ": the number of bootstrap replicates is " + rule +
                " a whole number from 1 to " + num2str(most));
  }
  return static_cast<int>(v);
}

// The window's list offers 1 to 20 and asks for any other; the bounds only
// keep the counts whole numbers that the program can hold.
int ActionContext::replicates() {
  // The count recorded in the outcome is this product, not the box value.
  return counted(ReplicateCounts::kPerBootBoxValue *
                 bootBoxValue(ReplicateCounts::kMostBootBoxValue, "100 times"));
}

int ActionContext::squaredReplicates() {
  // With 3 in the box the count is kPerBootBoxValue times 9; the square grows fast, so this box
  // has its own upper bound.
  const int v = bootBoxValue(ReplicateCounts::kMostSquaredBootBoxValue, "100 times the square of");
  return counted(ReplicateCounts::kPerBootBoxValue * v * v);
}

int ActionContext::counted(int replicates) {
  // Each replicate count passes through here, so the outcome records the count that ran.
  if (outcome != nullptr) outcome->replicates = replicates;
  return replicates;
}

NearestNeighbourModel ActionContext::nearestNeighbourModel() {
  NearestNeighbourModel model;
  // Any nonzero button value counts as selected; the chosen model is recorded in the outcome.
  model.sadler = ui.getValue(tags::kSadlerButton) != 0.0;
  model.gaussian = ui.getValue(tags::kGaussianButton) != 0.0;
  if (outcome != nullptr) outcome->model = model;
  return model;
}

namespace {

// The methods that the landmarks of groups first..last (1-based; all loaded
// groups by default) were estimated by, as "a" or "a and b".
std::string estimationMethods(const AnalysisState& s, int first = 1, int last = -1) {
  // A negative last means through the last loaded group.
  if (last < 0) last = s.count;
  std::vector<std::string> methods;
  // The loop also stops at the end of estimatedBy, so groups without an entry add nothing.
  for (int g = first - 1; g < last && g < static_cast<int>(s.estimatedBy.size()); ++g) {
    const std::string& by = s.estimatedBy[static_cast<std::size_t>(g)];
    // Keeps each method once, in first-seen order: groups estimated by A, B and A give "A and B".
    if (!by.empty() && std::find(methods.begin(), methods.end(), by) == methods.end()) {
      methods.push_back(by);
    }
  }
  std::string how;
  for (std::size_t i = 0; i < methods.size(); ++i) how += (i == 0 ? "" : " and ") + methods[i];
  return how;
}

// "12 landmarks of 5 specimens were estimated (thin-plate spline)" for
// groups first..last (1-based), empty when none of theirs was.
std::string estimatedCount(const AnalysisState& s, int first, int last) {
  int landmarks = 0;
  int specimens = 0;
  for (int g = first - 1; g < last && g < static_cast<int>(s.estimated.size()); ++g) {
    for (const std::vector<int>& specimen : s.estimated[static_cast<std::size_t>(g)]) {
      landmarks += static_cast<int>(specimen.size());
      // A specimen counts once, however many of its landmarks were estimated: lists {5,7}, {} and
      // {3} give 3 landmarks of 2 specimens.
      specimens += specimen.empty() ? 0 : 1;
    }
  }
  if (landmarks == 0) return {};
  return countedEstimates(landmarks, specimens) + (landmarks == 1 ? " was" : " were") +
         " estimated (" + estimationMethods(s, first, last) + ")";
}

std::string withNote(const std::string& text, const std::string& note) {
  // A blank line separates the note; an empty note leaves the text unchanged.
  return note.empty() ? text : text + "\n\n" + note;
}

}  // namespace

void ActionContext::report(const std::string& text) {
  ui.setString(tags::kResultsBox, ControlText::text(withNote(text, estimationNote(state))));
}

void ActionContext::reportReestimated(const std::string& text, int first, int last) {
  const std::string again = estimatedCount(state, first, last);
  // Without estimates in these groups this is a plain report; otherwise the note says the
  // estimates are redone in every replicate, and the outcome is marked reestimated.
  if (again.empty()) return report(text);
  if (outcome != nullptr) outcome->reestimated = true;
  ui.setString(tags::kResultsBox,
               ControlText::text(withNote(text, again + ", again in every replicate")));
}

Reestimate ActionContext::reestimation(int n) const {
  const auto g = static_cast<std::size_t>(n - 1);
  // Empty for a group number out of range, a group beyond the estimation lists, or a group loaded
  // without an estimation method.
  if (n < 1 || n > state.count || g >= state.estimated.size() || g >= state.estimatedBy.size() ||
      state.estimatedBy[g].empty()) {
    return {};
  }
  return replicateEstimation(state.data[g], state.estimated[g],
                             estimationMethodNamed(state.estimatedBy[g]));
}

Reestimate ActionContext::pooledReestimation() const {
  Eigen::Index rows = 0;
  // The rows are summed first; with no group loaded the loop runs zero times, and an empty
  // Reestimate returns before group 1 is touched.
  for (int n = 1; n <= state.count; ++n) rows += state.group(n).rows();
  if (state.count == 0) return {};
  Matrix all(rows, state.group(1).cols());
  std::vector<std::vector<int>> estimated;
  std::vector<EstimationMethod> methods;
  Eigen::Index row = 0;
  for (int n = 1; n <= state.count; ++n) {
    const Matrix& g = state.group(n);
    if (g.cols() != all.cols()) return {};  // the comparisons refuse such groups
    // Groups are stacked in order: groups of 3 and 4 rows fill rows 0 to 2 and 3 to 6 of a 7-row
    // matrix.
    all.middleRows(row, g.rows()) = g;
    row += g.rows();
    const auto at = static_cast<std::size_t>(n - 1);
    const bool any = at < state.estimatedBy.size() && !state.estimatedBy[at].empty();
    const EstimationMethod method = any ? estimationMethodNamed(state.estimatedBy[at])
                                        : EstimationMethod::ThinPlateSpline;
    for (Eigen::Index r = 0; r < g.rows(); ++r) {
      const auto i = static_cast<std::size_t>(r);
      // One landmark list per stacked row, empty where no list is recorded, so the lists stay
      // aligned with the rows of all.
      estimated.push_back(any && at < state.estimated.size() && i < state.estimated[at].size()
                              ? state.estimated[at][i]
                              : std::vector<int>());
      methods.push_back(method);
    }
  }
  return replicateEstimation(std::move(all), std::move(estimated), std::move(methods));
}

std::vector<Reestimate> ActionContext::reestimations() const {
  std::vector<Reestimate> out;
  // One entry per loaded group, in group order; an entry is empty where reestimation returns none.
  for (int n = 1; n <= state.count; ++n) out.push_back(reestimation(n));
  return out;
}

std::string estimatedLandmarksNote(const AnalysisState& s, const std::string& name, bool marked) {
  int landmarks = 0;
  std::string lines;
  for (int g = 0; g < s.count && g < static_cast<int>(s.estimated.size()); ++g) {
    const std::vector<std::vector<int>>& group = s.estimated[static_cast<std::size_t>(g)];
    for (std::size_t r = 0; r < group.size(); ++r) {
      if (group[r].empty()) continue;
      // One line per specimen with estimates, led by its group's name.
      lines += "\n  " + s.name(g + 1) + " " + specimenEstimates(r, group[r]);
      landmarks += static_cast<int>(group[r].size());
    }
  }
  if (landmarks == 0) return {};
  const std::string counted =
      std::to_string(landmarks) + (landmarks == 1 ? " landmark" : " landmarks");
  // With marked, the note says these landmarks are marked as missing; otherwise it names the
  // methods and says the values were not measured.
  return (marked ? name + " marks the " + counted +
                       " estimated when the groups were loaded as missing:"
                 : name + " holds " + counted + " estimated when the groups were loaded (" +
                       estimationMethods(s) + "), not measured:") +
         lines;
}

// Each count takes its own singular or plural: (1, 1) gives "1 landmark of 1 specimen".
std::string countedEstimates(int landmarks, int specimens) {
  return std::to_string(landmarks) + (landmarks == 1 ? " landmark of " : " landmarks of ") +
         std::to_string(specimens) + (specimens == 1 ? " specimen" : " specimens");
}

std::string specimenEstimates(std::size_t row, const std::vector<int>& landmarks) {
  // row is 0-based; the text numbers specimens from 1.
  return "specimen " + std::to_string(row + 1) +
         (landmarks.size() == 1 ? ": landmark " : ": landmarks ") + landmarkList(landmarks);
}

std::string estimationNote(const AnalysisState& s) {
  const std::string count = estimatedCount(s, 1, s.count);
  // Empty when no loaded landmark was estimated, so report then adds nothing.
  return count.empty() ? count
                       : count + " when the groups were loaded; these results use the estimates";
}

void ActionContext::showReplicates(const std::function<ReplicatePanels()>& panels) {
  Figures& figures = ui.figures();
  // The panels are built only when the replicates figure is shown, which is why they arrive as a
  // function.
  if (!figures.showsReplicates()) return;
  drawReplicates(figures.all()[kReplicatesFigure], panels());
  ui.plotsChanged();
}

// The watch pointer stays until done is called.
void ActionContext::busy() { ui.setPointer(Pointer::Watch); }
void ActionContext::done() { ui.setPointer(Pointer::Arrow); }

}  // namespace morvane
