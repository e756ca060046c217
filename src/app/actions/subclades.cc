// SPDX-License-Identifier: GPL-3.0-or-later
// Subclades and hierarchical disparity: the subclade file, the partition of
// the disparity among subclades, and its bootstrap.
#include <algorithm>
#include <filesystem>

#include "app/actions/actions.h"
#include "disparity/mean_disparity.h"
#include "app/dialogs.h"
#include "files/file_trail.h"
#include "files/text_file.h"
#include "morphospace/subclades.h"
#include "platform/error.h"

namespace morvane::actions {
namespace {

// The subclades of the state, checked against the loaded groups.
void requireSubclades(const AnalysisState& s) {
  if (s.SCcount < 1 && !s.SCfile.empty()) {
    throw Error("The subclade file " + s.SCfile +
                " declared no subclades: hierarchical disparity needs at least one");
  }
  if (s.SCcount < 1) {
    throw Error("Hierarchical disparity needs subclades: load a subclade file first");
  }
  if (static_cast<int>(s.SubCladeMember.size()) < s.count) {
    throw Error("The subclade file places " + std::to_string(s.SubCladeMember.size()) +
                " groups, but " + std::to_string(s.count) +
                " are loaded: load a subclade file with a line for every group");
  }
}

std::vector<std::string> subcladeNames(const AnalysisState& s) {
  return std::vector<std::string>(
      s.SCname.begin(), s.SCname.begin() + std::min<std::size_t>(s.SCname.size(), s.SCcount));
}

}  // namespace

// The subclade variables are set as the file is read: a fault in a group's
// line keeps the count, the names and the lines before it.
void LoadSubClade(ActionContext& c) {
  std::optional<FileChoice> choice = c.ui.uigetfile({"*.*"}, "Enter file to Load?");
  if (!choice) return;
  // Read a line at a time: a line too long for any subclade file is refused,
  // before anything is set, without being held whole.
  std::optional<std::string> text;
  try {
    text = readDataFile(choice->path(), choice->name, LineEnds::kLineFeed);
  } catch (const Error&) {
    enterFolderOf(*choice, false);
    throw;
  }
  enterFolderOf(*choice, false);
  if (!text) {
    c.ui.msgbox("Error on File Opening");
    return;
  }
  const SubcladeFile file = readSubcladeFile(*text, choice->name);
  AnalysisState& s = c.state;
  if (file.headerRead) {
    s.SCcount = file.count;
    s.SCfile = choice->name;
    if (s.SCname.size() < file.names.size()) s.SCname.resize(file.names.size());
    std::copy(file.names.begin(), file.names.end(), s.SCname.begin());
    if (s.SubCladeMember.size() < file.members.size()) {
      s.SubCladeMember.resize(file.members.size());
    }
    std::copy(file.members.begin(), file.members.end(), s.SubCladeMember.begin());
  }
  if (!file.error.empty()) throw Error(file.error);
  c.report(subcladeListing(choice->name, file.count, file.names, file.members, s.names()));
}

void CalcHD(ActionContext& c) {
  const AnalysisState& s = c.state;
  requireSubclades(s);
  checkTwoGroups(s.count, "Hierarchical disparity");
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
  const HierarchicalBootstrap r = bootstrapHierarchical(s.groups(), s.SubCladeMember, s.SCcount,
                                                        nboots, c.runSeed(), c.progress());
  c.report(hierarchicalBootstrapReport(r, subcladeNames(s)));
  c.showReplicates([&] { return hierarchicalReplicates(r, subcladeNames(s)); });
  c.done();
}

}  // namespace morvane::actions
