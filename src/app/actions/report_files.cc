// SPDX-License-Identifier: GPL-3.0-or-later
// "Clear", and the actions that write the results box and the loaded groups to
// text files.
#include <filesystem>
#include <string>

#include "app/control_tags.h"
#include "app/actions/actions.h"
#include "app/dialogs.h"
#include "files/text_file.h"
#include "platform/error.h"
#include "platform/numeric.h"
#include "platform/text.h"

namespace morvane::actions {

void Clear(ActionContext& c) {
  AnalysisState& s = c.state;
  // Only count, fname and data are reset. The other lists (sizetarget, traddata, the subclades)
  // keep their entries, which a count of 0 now hides.
  s.count = 0;
  c.ui.gca().axisOff();
  s.fname.clear();
  s.data.clear();
  c.ui.gca().cla();
  // Each box is set to three lines holding a blank, not emptied.
  const ControlText blank = ControlText::text(sprintf("\n \n \n"));
  c.ui.setString(tags::kResultsBox, blank);
  c.ui.setString(tags::kNameBox1, blank);
  c.ui.setString(tags::kNameBox2, blank);
  s.tradmorphactive = false;
  c.ui.plotsChanged();
}

void MorvaneSaveBox(ActionContext& c, const std::string& boxtag, bool append) {
  // The box is read before the dialog, and a cancelled dialog writes nothing. The append flag
  // picks both the prompt and whether writeTextFile adds to the file.
  const ControlText text = c.ui.getString(boxtag);
  std::optional<std::string> path = askForOutput(c.ui, append ? "File Name to append results to:"
                                                              : "File Name to save results in:");
  if (!path) return;
  // A line holding one blank, then every row of the box followed by a blank. A
  // list of texts is written one text a line.
  std::string content = " \n";
  for (const std::string& row : text.rows) content += row + " \n";
  writeTextFile(*path, content, append);
}

void SaveResults(ActionContext& c) { MorvaneSaveBox(c, tags::kResultsBox, false); }
void AppendResults(ActionContext& c) { MorvaneSaveBox(c, tags::kResultsBox, true); }

void SaveAllGroups(ActionContext& c) {
  const GroupsRef groups = c.state.groups();
  // Both refusals come before the file dialog, so no name is asked for groups that cannot be
  // saved.
  if (groups.empty()) throw Error("No group is loaded: there is nothing to save");
  checkOneWidth(groups, "groups of different widths cannot be saved in one list");
  // Groups are stacked in order 1..count, so the saved rows run group by group.
  const Matrix all = stackRows(std::vector<Matrix>(groups.begin(), groups.end()));
  std::optional<std::string> path = askForOutput(c.ui, "File Name for Concatenated List");
  if (!path) return;
  writeTextFile(*path, formatTableRows(all));
  const std::string note =
      estimatedLandmarksNote(c.state, std::filesystem::path(*path).filename().string());
  if (!note.empty()) c.ui.console(note);
}

void SaveGroupList(ActionContext& c) {
  std::optional<std::string> path = askForOutput(c.ui, "File Name for Group List");
  if (!path) return;
  std::string content;
  // Each specimen gets one line holding its group number: groups of 3 and 2 specimens give "1  \n
  // " three times, then "2  \n " twice. With no groups, the file is written empty. Row counts come
  // from data, not datam.
  for (int i = 0; i < c.state.count; ++i) {
    const std::string line = sprintf("%i ", {i + 1}) + " \n ";
    for (Eigen::Index r = 0; r < c.state.data[i].rows(); ++r) content += line;
  }
  writeTextFile(*path, content);
}

}  // namespace morvane::actions
