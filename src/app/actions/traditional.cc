// SPDX-License-Identifier: GPL-3.0-or-later
// Target sizes ("LoadTargets"), length protocols ("LoadProtocol") and the
// disparity of traditional lengths.
#include <span>
#include <string>
#include <vector>

#include "app/control_tags.h"
#include "app/actions/actions.h"
#include "app/dialogs.h"
#include "platform/error.h"
#include "files/text_file.h"
#include "platform/text.h"
#include "traditional/length_disparity.h"
#include "traditional/length_protocol.h"

namespace morvane::actions {

// A file with another number of lines than groups leaves the targets and the
// flag as they were; the group list is shown whatever happened.
void LoadTargets(ActionContext& c) {
  if (std::optional<LoadedTable> loaded = loadTable(c.ui)) {
    AnalysisState& s = c.state;
    std::optional<std::vector<double>> targets = targetsFromTable(*loaded->table, s.count);
    if (!targets) {
      c.ui.errordlg(
          "Mismatch in number of target LCS values and number of groups loaded!  Target sizes "
          "not set!");
    } else {
      if (s.sizetarget.size() < targets->size()) s.sizetarget.resize(targets->size(), 0.0);
      for (std::size_t i = 0; i < targets->size(); ++i) s.sizetarget[i] = (*targets)[i];
      s.targetactive = true;
    }
  }
  ListLoad(c);
}

// Every length of the protocol must name landmarks of the data; the lengths of
// every group are computed before anything changes, so a protocol that cannot
// be used leaves the state as it was.
void LoadProtocol(ActionContext& c) {
  if (!c.grandMeanGuard()) return;
  std::optional<LoadedTable> loaded = loadTable(c.ui);
  if (!loaded) return;
  const Matrix& tlengths = *loaded->table;
  AnalysisState& s = c.state;
  const RowVector& mpt = s.grandmean;
  if (std::optional<std::string> problem = protocolProblem(tlengths, mpt.size())) {
    throw Error(*problem + "; the protocol " + loaded->name + " is not loaded");
  }
  const Matrix trad = tlengths.middleCols(1, 2);
  std::vector<Matrix> traddata;
  for (const Matrix& group : s.groups()) {
    if (group.cols() != mpt.size()) {
      throw Error("The groups and the grand mean differ in their landmarks; the protocol " +
                  loaded->name + " is not loaded");
    }
    traddata.push_back(formtrad2(group, trad));
  }

  const Eigen::Index L = tlengths.rows();
  c.ui.setString(tags::kResultsBox,
                 ControlText::list({loaded->name, sprintf("%3.0f Lengths requested", {L})}));
  // The first line is drawn as the figure stands (without hold it replaces
  // the axes, as any plot does), the others under hold, so that all of them
  // stay visible whatever drew last: the shape display leaves hold on,
  // "LoadFileList" and the analyses that draw nothing leave it as it was. The
  // figure's own hold state comes back after.
  PlotAxes& axes = c.ui.gca();
  const bool held = axes.isHeld();
  axes.cla();
  for (Eigen::Index i = 0; i < L; ++i) {
    const auto a = static_cast<Eigen::Index>(tlengths(i, 1));
    const auto b = static_cast<Eigen::Index>(tlengths(i, 2));
    axes.plot({mpt(2 * a - 2), mpt(2 * b - 2)}, {mpt(2 * a - 1), mpt(2 * b - 1)}, "k");
    axes.hold(true);
  }
  axes.hold(held);
  // The window draws the lines over the grand mean, its landmarks numbered,
  // and names the protocol.
  Series guide;
  for (Eigen::Index k = 0; 2 * k + 1 < mpt.size(); ++k) {
    guide.x.push_back(mpt(2 * k));
    guide.y.push_back(mpt(2 * k + 1));
  }
  guide.color = {1.0, 0.0, 1.0};
  guide.marker = '+';
  guide.label = "grand mean";
  guide.role = SeriesRole::kGrandMean;
  guide.annotation = true;
  axes.series().insert(axes.series().begin(), std::move(guide));
  axes.setLabels({"Length protocol " + loaded->name, "", ""});
  c.ui.plotsChanged();
  s.tlengths = tlengths;
  s.tradmorphactive = true;
  s.traddata = std::move(traddata);
}

namespace {

// A group loaded after the protocol has no lengths; the message names it and
// says how to get them.
Error loadedAfterProtocol(std::size_t n) {
  return Error("Group " + std::to_string(n) +
               " was loaded after the length protocol and has no lengths: load the protocol "
               "again");
}

// The lengths of groups 1..upTo; the message names the first of them without.
std::span<const Matrix> lengthsOfGroups(const AnalysisState& s, int upTo) {
  const std::size_t n = static_cast<std::size_t>(upTo);
  if (s.traddata.size() < n) throw loadedAfterProtocol(s.traddata.size() + 1);
  return std::span<const Matrix>(s.traddata.data(), n);
}

// The lengths of group n.
const Matrix& lengthsOfGroup(const AnalysisState& s, int n) {
  const auto g = static_cast<std::size_t>(n);
  if (s.traddata.size() < g) throw loadedAfterProtocol(g);
  return lengthsOfGroups(s, n).back();
}

Matrix protocolLandmarks(const AnalysisState& s) { return s.tlengths.middleCols(1, 2); }

}  // namespace

void TradGroup(ActionContext& c) {
  if (!c.protocolGuard()) return;
  const int n = c.activeGroup(tags::kActive1Box);
  const Matrix& agroup = lengthsOfGroup(c.state, n);
  c.busy();
  const GroupTraces t = tradGroupTraces(agroup);
  c.report(tradGroupReport(n, c.state.name(n), t));
  c.done();
}

// Without a valid grand mean there is no reference for the partial-warp
// scores: the grand-mean guard answers.
void CompareTrad(ActionContext& c) {
  if (!c.protocolGuard() || !c.grandMeanGuard()) return;
  const AnalysisState& s = c.state;
  c.ui.console("Starting Compare Trad");
  c.busy();
  checkSameLandmarks(s.groups());
  if (s.count > 0) checkGrandMeanWidth(s.grandmean, s.group(1).cols());
  const Matrix trad = protocolLandmarks(s);
  std::vector<TraceComparison> rows;
  for (int g = 0; g < s.count; ++g) {
    const auto i = static_cast<std::size_t>(g);
    checkTwoSpecimens(GroupsRef(&s.data[i], 1), "The comparison of traces");
    checkSizesForRegression(s.data[i], g + 1);
    rows.push_back(compareTraces(s.data[i], s.sizetarget.at(i), trad, s.grandmean));
  }
  c.report(compareTradReport(s.names(), rows));
  c.done();
}

// Every group's lengths are formed before the first dialog, so a group that
// cannot be size-corrected ends the action before anything is written. A file
// that cannot be written is reported and skipped; the next group is offered.
void SaveAllSizeTrad(ActionContext& c) {
  if (!c.protocolGuard() || !c.targetGuard()) return;
  const AnalysisState& s = c.state;
  const Matrix trad = protocolLandmarks(s);
  std::vector<Matrix> lengths;
  for (int g = 0; g < s.count; ++g) {
    const auto i = static_cast<std::size_t>(g);
    checkSizesForRegression(s.data[i], g + 1);
    lengths.push_back(sizeCorrectedLengths(s.data[i], s.sizetarget.at(i), trad));
  }
  for (int g = 0; g < s.count; ++g) {
    const auto i = static_cast<std::size_t>(g);
    std::optional<FileChoice> choice =
        c.ui.uiputfile({"*.*"}, sprintf("Save TradMorph data from %s", {s.fname[i]}));
    if (!choice) continue;
    try {
      writeTextFile(choice->path(), formatLengthRows(lengths[i]));
    } catch (const Error& e) {
      c.ui.console(std::string(e.what()) + "; the lengths of " + s.fname[i] + " were not saved");
      continue;
    }
    enterFolderOf(*choice, false);
  }
}

void BootTradMean(ActionContext& c) {
  if (!c.protocolGuard()) return;
  const AnalysisState& s = c.state;
  const std::span<const Matrix> lengths = lengthsOfGroups(s, s.count);
  const int nboots = c.replicates();
  c.busy();
  const LengthDisparity r = bootstrapTradMeans(lengths, nboots, c.runSeed(), c.progress());
  c.report(tradMeansReport(r));
  c.showReplicates([&] { return lengthDisparityReplicates(r, false); });
  c.done();
}

void BootSizeMeanTrad(ActionContext& c) {
  if (!c.protocolGuard() || !c.targetGuard()) return;
  const AnalysisState& s = c.state;
  const int nboots = c.replicates();
  c.busy();
  const LengthDisparity r = bootstrapSizeMeanTrad(s.groups(), s.sizetarget, protocolLandmarks(s),
                                                  nboots, c.runSeed(), c.progress());
  c.report(sizeMeanTradReport(r));
  c.showReplicates([&] { return lengthDisparityReplicates(r, true); });
  c.done();
}

void BootDualSizeTrad(ActionContext& c) {
  if (!c.protocolGuard() || !c.targetGuard()) return;
  const AnalysisState& s = c.state;
  const int nboots = c.replicates();
  c.busy();
  const DualLengthDisparity r = bootstrapDualSizeTrad(
      s.groups(), s.sizetarget, protocolLandmarks(s), nboots, c.runSeed(), c.progress());
  c.report(dualSizeTradReport(r));
  c.showReplicates([&] { return dualLengthReplicates(r); });
  c.done();
}

}  // namespace morvane::actions
