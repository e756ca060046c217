// Morphospace occupation: the nearest-neighbour models, subclades and
// hierarchical disparity, and the bootstraps and rarefaction of one group.
#include <algorithm>

#include "app/actions/actions.h"
#include "app/dialogs.h"
#include "app/rarefaction_plot.h"
#include "disparity/mean_disparity.h"
#include "files/text_file.h"
#include "geometry/consensus.h"
#include "morphospace/nearest_neighbour.h"
#include "morphospace/one_group.h"
#include "morphospace/subclades.h"
#include "platform/error.h"

namespace morvane::actions {
namespace {

// Runs the nearest-neighbour models, loads a subclade file, computes hierarchical disparity and
// its bootstrap, and runs one group's rarefaction and disparity bootstraps, each as an action on
// the shared ActionContext. The simulating and resampling actions follow one pattern: check the
// state, read the replicate count, call busy(), run with the run seed and progress callback, then
// report and offer the replicates. LoadSubClade writes SCcount, SCfile, SCname and SubCladeMember
// into AnalysisState. CalcHD and BootCalcHD read those values back through requireSubclades.
// nnOptions sets each model option from whether its UI toggle reads nonzero.
NNOptions nnOptions(ActionContext& c) {
  NNOptions options;
  options.sadler = c.ui.getValue("SadlerButton") != 0.0;
  options.gaussian = c.ui.getValue("GaussianButton") != 0.0;
  return options;
}

// The subclades of the state, checked against the loaded groups.
void requireSubclades(const AnalysisState& s) {
  // An empty SCfile separates "a file was loaded but declared no subclades" from "no file at all",
  // so the more specific message is tested first.
  if (s.SCcount < 1 && !s.SCfile.empty()) {
    throw Error("The subclade file " + s.SCfile +
                " declared no subclades: hierarchical disparity needs at least one");
  }
  if (s.SCcount < 1) {
    throw Error("Hierarchical disparity needs subclades: load a subclade file first");
  }
  // At least one membership entry per loaded group is required, and more entries are accepted; for
  // example, a file placing 4 groups while 5 are loaded is refused here.
  if (static_cast<int>(s.SubCladeMember.size()) < s.count) {
    throw Error("The subclade file places " + std::to_string(s.SubCladeMember.size()) +
                " groups, but " + std::to_string(s.count) +
                " are loaded: load a subclade file with a line for every group");
  }
}

// Keeps only the first SCcount names, because LoadSubClade grows SCname but never shrinks it.
// Callers run requireSubclades first, so SCcount is at least 1. Example: SCname holds 5 entries
// after a 3-subclade file, and 3 names come back.
std::vector<std::string> subcladeNames(const AnalysisState& s) {
  return std::vector<std::string>(s.SCname.begin(),
                                  s.SCname.begin() + std::min<std::size_t>(s.SCname.size(),
                                                                           s.SCcount));
}

}  // namespace

void FooteNNModel(ActionContext& c) {
  AnalysisState& s = c.state;
  checkTwoGroups(s.count, "The nearest-neighbour model of the group means");
  const Matrix tjunkmean = groupMeans(s.groups());
  const NNOptions options = nnOptions(c);
  const int nboots = c.replicates();
  c.busy();
  // The null second argument is where the within-group model passes the address of its consensus's
  // y; the group means go in without one.
  const NNSimulation r =
      simulateNearestNeighbours(tjunkmean, nullptr, options, nboots, c.runSeed(), c.progress());
  c.done();
  c.report(footeNNReport(r));
  // The lambda captures r by reference and builds the listing text only when it is called.
  c.showReplicates([&] { return nearestNeighbourReplicates(r, "the group means"); });
}

void FooteNNModelWithin(ActionContext& c) {
  const int n =
      c.activeGroupWithMean("Active1Box", "The nearest-neighbour model within a group");
  // The group is superimposed once; fitted.xpt and the address of fitted.y both go to the
  // simulation.
  const Consensus fitted = getconsensuspcafull(c.state.group(n));
  const NNOptions options = nnOptions(c);
  const int nboots = c.replicates();
  c.busy();
  const NNSimulation r = simulateNearestNeighbours(fitted.xpt, &fitted.y, options, nboots,
                                                   c.runSeed(), c.progress());
  c.done();
  c.report(footeNNWithinReport(r, n));
  c.showReplicates([&] {
    return nearestNeighbourReplicates(r, "group " + std::to_string(n) + " (" + c.state.name(n) +
                                             ")");
  });
}

// The grand mean becomes the consensus of the size-standardised group means,
// once the simulations have run.
void FooteNNSize(ActionContext& c) {
  AnalysisState& s = c.state;
  checkTwoGroups(s.count, "The size-standardised nearest-neighbour model");
  // The group means are size-corrected toward s.sizetarget and their consensus taken; the
  // simulation runs on the fitted means in standardised.xpt.
  const Consensus standardised = getconsensuspcafull(sizeCorrectedGroupMeans(s.groups(),
                                                                            s.sizetarget));
  const NNOptions options = nnOptions(c);
  const int nboots = c.replicates();
  c.busy();
  const NNSimulation r = simulateNearestNeighbours(standardised.xpt, nullptr, options, nboots,
                                                   c.runSeed(), c.progress());
  // If simulateNearestNeighbours throws, this line is never reached and the earlier grand mean
  // stays in the state.
  s.grandmean = standardised.y;
  c.done();
  c.report(footeNNSizeReport(r));
  c.showReplicates(
      [&] { return nearestNeighbourReplicates(r, "the size-standardised group means"); });
}

// The subclade variables are set as the file is read: a fault in a group's
// line keeps the count, the names and the lines before it.
void LoadSubClade(ActionContext& c) {
  std::optional<FileChoice> choice = c.ui.uigetfile({"*.*"}, "Enter file to Load?");
  // A cancelled dialog returns before any state changes.
  if (!choice) return;
  const std::optional<std::string> text = readTextFile(choice->path());
  // This runs before the read is checked, so it happens whether or not the file could be read.
  enterFolderOf(*choice, false);
  if (!text) {
    c.ui.msgbox("Error on File Opening");
    return;
  }
  const SubcladeFile file = readSubcladeFile(*text, choice->name);
  AnalysisState& s = c.state;
  // Without a header, the state keeps its previous subclades untouched, but any error is still
  // thrown below.
  if (file.headerRead) {
    s.SCcount = file.count;
    s.SCfile = choice->name;
    // The vectors only grow. New names overwrite the start, and entries past them stay from an
    // earlier file. Example: 5 old names and 3 new leave 5 entries, the first 3 new.
    if (s.SCname.size() < file.names.size()) s.SCname.resize(file.names.size());
    std::copy(file.names.begin(), file.names.end(), s.SCname.begin());
    // Same grow-then-overwrite rule for the group memberships, which requireSubclades measures
    // against s.count.
    if (s.SubCladeMember.size() < file.members.size()) {
      s.SubCladeMember.resize(file.members.size());
    }
    std::copy(file.members.begin(), file.members.end(), s.SubCladeMember.begin());
  }
  // Thrown after whatever was read has been stored, so the listing below appears only for a file
  // read without fault.
  if (!file.error.empty()) throw Error(file.error);
  c.report(subcladeListing(choice->name, file.count, file.names, file.members, s.names()));
}

void CalcHD(ActionContext& c) {
  const AnalysisState& s = c.state;
  requireSubclades(s);
  checkTwoGroups(s.count, "Hierarchical disparity");
  // Disparity is computed on the group means with the loaded membership and count; only d.dblock
  // reaches the report.
  const SubcladeDisparity d = scdisparity(groupMeans(s.groups()), s.SubCladeMember, s.SCcount);
  c.report(hierarchicalReport(d.dblock, subcladeNames(s)));
}

void BootCalcHD(ActionContext& c) {
  const AnalysisState& s = c.state;
  requireSubclades(s);
  checkTwoGroups(s.count, "Hierarchical disparity");
  const int nboots = c.squaredReplicates();
  // The observed partition first, so a subclade that cannot be measured is
  // reported before the busy pointer shows.
  scdisparity(groupMeans(s.groups()), s.SubCladeMember, s.SCcount);
  c.busy();
  // Resamples from the specimens in s.groups(), not their means, using the same membership and
  // subclade count.
  const HierarchicalBootstrap r = bootstrapHierarchical(s.groups(), s.SubCladeMember, s.SCcount,
                                                        nboots, c.runSeed(), c.progress());
  c.report(hierarchicalBootstrapReport(r, subcladeNames(s)));
  c.showReplicates([&] { return hierarchicalReplicates(r, subcladeNames(s)); });
  c.done();
}

namespace {

void rarefy(ActionContext& c, bool report) {
  // A failed guard returns quietly, before a group is even chosen.
  if (!c.grandMeanGuard()) return;
  const int n = c.activeGroupWithMean("Active1Box", "Landmark rarefaction");
  const int nboots = c.replicates();
  c.busy();
  // onegrouprarify draws into the figures itself, hence plotsChanged straight after. The caption
  // names the group by number and name.
  const Rarefaction r =
      onegrouprarify(c.ui.figures(), c.state.group(n), nboots, c.runSeed(), c.progress(),
                     "Landmark rarefaction of group " + std::to_string(n) + " (" +
                         c.state.name(n) + ")",
                     c.reestimation(n));
  c.ui.plotsChanged();
  // Only landmarkRarefaction passes true; RarifyOne draws and offers replicates without writing
  // results text.
  if (report) c.reportReestimated(rarefactionReport(n, c.state.name(n), nboots, r), n, n);
  c.showReplicates([&] { return rarefactionReplicates(n, c.state.name(n), r); });
  c.done();
}

}  // namespace

void RarifyOne(ActionContext& c) { rarefy(c, false); }

void landmarkRarefaction(ActionContext& c) { rarefy(c, true); }

// Unlike rarefaction and the size-corrected bootstrap, no grand-mean guard runs first.
void BootRMSMean(ActionContext& c) {
  const int n = c.activeGroupWithMean("Active1Box", "The disparity of a group");
  const int nboots = c.replicates();
  c.busy();
  const OneGroupBootstrap r =
      bootstrapOneGroup(c.state.group(n), nboots, c.runSeed(), c.progress(), c.reestimation(n));
  c.reportReestimated(oneGroupReport(n, c.state.name(n), r), n, n);
  c.showReplicates([&] { return oneGroupReplicates(n, c.state.name(n), r, false); });
  c.done();
}

void BootPartialOne(ActionContext& c) {
  if (!c.grandMeanGuard()) return;
  const int n = c.activeGroupWithMean("Active1Box", "The size-corrected disparity of a group");
  const Matrix& group = c.state.group(n);
  const int nboots = c.replicates();
  // The regression check runs before busy(), so a refused group never shows the busy state.
  checkSizesForRegression(group, n);
  c.busy();
  const OneGroupBootstrap r = bootstrapOneGroupSizeCorrected(
      group, c.state.target(n), nboots, c.runSeed(), c.progress(), c.reestimation(n));
  c.reportReestimated(oneGroupSizeCorrectedReport(n, c.state.name(n), r), n, n);
  c.showReplicates([&] { return oneGroupReplicates(n, c.state.name(n), r, true); });
  c.done();
}

}  // namespace morvane::actions
