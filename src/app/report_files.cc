// "Clear", and the actions that write the results box and the loaded groups to
// text files.
#include "app/dialogs.h"
#include "app/switchyard.h"
#include "files/text_file.h"
#include "platform/error.h"
#include "platform/numeric.h"
#include "platform/text.h"

namespace morvane {
namespace {

// Every group stacked in group order; all must have the same width.
Matrix stackGroups(const AnalysisState& s) {
  if (s.count == 0) throw Error("No group is loaded: there is nothing to save");
  const Eigen::Index cols = s.data[0].cols();
  for (int i = 0; i < s.count; ++i) {
    if (s.data[i].cols() != cols) {
      throw Error(sprintf("Group %i has %i columns where group 1 has %i; groups of different "
                          "widths cannot be saved in one list",
                          {i + 1, s.data[i].cols(), cols}));
    }
  }
  return stackRows(std::vector<Matrix>(s.data.begin(), s.data.begin() + s.count));
}

}  // namespace

void MorvaneSwitch::Clear() {
  s_.count = 0;
  ui_.gca().axisOff();
  s_.fname.clear();
  s_.data.clear();
  ui_.gca().cla();
  const ControlText blank = ControlText::text(sprintf("\n \n \n"));
  ui_.setString("ResultsBox", blank);
  ui_.setString("NameBox1", blank);
  ui_.setString("NameBox2", blank);
  s_.tradmorphactive = false;
  ui_.plotsChanged();
}

void MorvaneSwitch::MorvaneSaveBox(const std::string& boxtag, bool append) {
  const ControlText text = ui_.getString(boxtag);
  std::optional<std::string> path = askForOutput(
      ui_, append ? "File Name to append results to:" : "File Name to save results in:");
  if (!path) return;
  // A line holding one blank, then every row of the box followed by a blank. A
  // list of texts is written one text a line.
  std::string content = " \n";
  for (const std::string& row : text.rows) content += row + " \n";
  writeTextFile(*path, content, append);
}

void MorvaneSwitch::SaveResults() { MorvaneSaveBox("ResultsBox", false); }
void MorvaneSwitch::AppendResults() { MorvaneSaveBox("ResultsBox", true); }

void MorvaneSwitch::SaveAllGroups() {
  const Matrix all = stackGroups(s_);
  std::optional<std::string> path = askForOutput(ui_, "File Name for Concatenated List");
  if (!path) return;
  writeTextFile(*path, formatTableRows(all));
}

void MorvaneSwitch::SaveGroupList() {
  std::optional<std::string> path = askForOutput(ui_, "File Name for Group List");
  if (!path) return;
  std::string content;
  for (int i = 0; i < s_.count; ++i) {
    const std::string line = sprintf("%i ", {i + 1}) + " \n ";
    for (Eigen::Index r = 0; r < s_.data[i].rows(); ++r) content += line;
  }
  writeTextFile(*path, content);
}

}  // namespace morvane
