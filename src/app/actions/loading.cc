// Loading groups ("LoadData", "LoadFileList") and the reference grand mean
// ("LoadGrandMean", "SaveGrandMean").
#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>

#include "app/actions/actions.h"
#include "app/dialogs.h"
#include "app/shape_display.h"
#include "disparity/grand_mean.h"
#include "files/dload.h"
#include "files/morphoj_file.h"
#include "files/nts_file.h"
#include "files/text_file.h"
#include "files/tps_file.h"
#include "geometry/configuration.h"
#include "platform/error.h"
#include "platform/numeric.h"
#include "platform/text.h"

namespace morvane::actions {
namespace {

// Appends a group at count + 1 (over any stale entry left there by "init");
// its target size is 0, none.
void addGroup(AnalysisState& s, const Matrix& table, const std::string& name) {
  const std::size_t i = static_cast<std::size_t>(s.count);
  auto put = [i](auto& list, auto value) {
    if (list.size() <= i) list.resize(i + 1);
    list[i] = std::move(value);
  };
  put(s.fname, name);
  put(s.data, table);
  put(s.datan, static_cast<int>(table.cols()));
  put(s.datam, static_cast<int>(table.rows()));
  put(s.sizetarget, 0.0);
  s.count += 1;
}

}  // namespace

void LoadData(ActionContext& c) {
  std::optional<LoadedTable> loaded = loadTable(c.ui);
  if (!loaded) return;
  const Matrix& table = *loaded->table;
  const Eigen::Index m = table.rows(), n = table.cols();
  addGroup(c.state, table, loaded->name);

  PlotAxes& axes = c.ui.gca();
  axes.cla();
  showshape(axes, table, "bo", loaded->name, SeriesRole::kSpecimens);
  showshape(axes, mean(table), "k+", "mean of " + loaded->name, SeriesRole::kMean);
  axes.axisAuto();
  axes.axisEqual();
  c.ui.plotsChanged();

  c.report(sprintf("Successful load of File: %s \n %3.0f Specimens \n %3.0f Landmarks",
                   {loaded->name, m, (n - 1) / 2.0}));
  c.state.grandmean = RowVector::Zero(1);
}

void LoadFileList(ActionContext& c) {
  std::optional<FileChoice> choice = c.ui.uigetfile({"*.txt", "*.*"}, "Enter Chain File to Load");
  if (choice) {
    enterFolderOf(*choice, false);
    std::ifstream chain(choice->path(), std::ios::binary);
    if (!chain) {
      c.ui.msgbox(notLoadedMessage(choice->name));
    } else {
      std::string line;
      while (std::getline(chain, line)) {
        if (!line.empty() && line.back() == '\r') line.pop_back();  // text-mode line ends
        if (line.empty()) break;
        std::optional<Matrix> table = dload(line);
        if (!table) {
          c.ui.msgbox(notLoadedMessage(line));
          continue;
        }
        addGroup(c.state, *table, line);
      }
    }
  }
  c.state.grandmeantype = 0;
  ListLoad(c);
}

// A reference of more than one row, or of another width than the loaded
// groups, is refused with its dialog and leaves everything as it was: taking it
// would leave a grand mean that every later action fails on.
void LoadGrandMean(ActionContext& c) {
  std::optional<LoadedTable> loaded = loadTable(c.ui);
  if (!loaded) return;
  const Matrix& tempdata = *loaded->table;
  const Eigen::Index mt = tempdata.rows(), nt = tempdata.cols();
  if (mt > 1) {
    c.ui.errordlg("There was more than one specimen in the Reference File");
    return;
  }
  const GroupsRef groups = c.state.groups();
  bool widthMatches = !groups.empty();
  for (const Matrix& g : groups) widthMatches = widthMatches && g.cols() == nt;
  if (!widthMatches) {
    c.ui.errordlg(
        "The number of landmarks in the reference does not match the number of landmarks in "
        "data set 1.  Make sure data is loaded before reference");
    return;
  }
  GrandMean g = grandMeanOfReference(tempdata.row(0), groups);

  c.state.grandmeantype = 3;
  PlotAxes& axes = c.ui.gca();
  showshape(axes, tempdata, "m+", "grand mean (" + loaded->name + ")", SeriesRole::kGrandMean);
  axes.setTitle("GrandMean");
  c.ui.plotsChanged();
  c.report(sprintf("Successful load of Reference Specimen \nFile: %s \n %3.0f Specimens \n %3.0f "
                   "Landmarks",
                   {loaded->name, mt, (nt - 1) / 2.0}));
  c.state.grandmean = std::move(g.grandmean);
  for (int i = 0; i < c.state.count; ++i) c.state.data[i] = std::move(g.groups[i]);
}

void SaveGrandMean(ActionContext& c) {
  if (!c.state.hasGrandMean()) {
    c.ui.msgbox("Cannot Save a Grandmean form until it is calculated");
    return;
  }
  std::optional<std::string> path = askForOutput(c.ui, "File Name for Grand Mean Reference");
  if (!path) return;
  writeTextFile(*path, formatTableRows(c.state.grandmean));
}

// ---- the field's landmark formats -------------------------------------------

namespace {

std::string lowerCase(std::string s) {
  std::transform(s.begin(), s.end(), s.begin(),
                 [](unsigned char ch) { return static_cast<char>(std::tolower(ch)); });
  return s;
}

std::string readWhole(const std::string& path) {
  std::optional<std::string> text = readTextFile(path);
  if (!text) throw Error("Cannot open " + path + " for reading");
  return std::move(*text);
}

// The specimens of a landmark file, read by the format named or, with none,
// by the file's extension (.tps, .nts; anything else is MorphoJ text).
ImportedLandmarks readLandmarks(const std::string& path, const std::string& format,
                                bool negativeCoordinates) {
  const std::string name = std::filesystem::path(path).filename().string();
  std::string kind = lowerCase(format);
  if (kind.empty()) {
    const std::string ext = lowerCase(std::filesystem::path(path).extension().string());
    kind = ext == ".tps" ? "tps" : ext == ".nts" ? "nts" : "morphoj";
  }
  if (kind != "tps" && kind != "nts" && kind != "morphoj") {
    throw Error("format= takes tps, nts or morphoj, not \"" + format + "\"");
  }
  const std::string text = readWhole(path);
  if (kind == "tps") {
    return negativeCoordinates ? readTpsNegativeAsCoordinates(text, name) : readTps(text, name);
  }
  if (kind == "nts") return readNts(text, name);
  return readMorphoJ(text, name);
}

// A classifier file: one "ID,group" pair a line (comma, semicolon or tab;
// blanks around the fields dropped; blank lines skipped).
std::map<std::string, std::string> readClassifier(const std::string& path) {
  const std::string name = std::filesystem::path(path).filename().string();
  std::istringstream text(readWhole(path));
  std::map<std::string, std::string> groupOf;
  std::string line;
  int number = 0;
  auto trimmed = [](const std::string& s) {
    const std::size_t b = s.find_first_not_of(" \t\r");
    if (b == std::string::npos) return std::string();
    return s.substr(b, s.find_last_not_of(" \t\r") - b + 1);
  };
  while (std::getline(text, line)) {
    ++number;
    if (trimmed(line).empty()) continue;
    const std::size_t at = line.find_first_of(",;\t");
    const std::string id = at == std::string::npos ? "" : trimmed(line.substr(0, at));
    const std::string group = at == std::string::npos ? "" : trimmed(line.substr(at + 1));
    if (id.empty() || group.empty()) {
      throw Error(name + " line " + std::to_string(number) +
                  ": expected a specimen ID and its group, separated by a comma");
    }
    auto [it, added] = groupOf.emplace(id, group);
    if (!added && it->second != group) {
      throw Error(name + " line " + std::to_string(number) + ": specimen " + id +
                  " is put in group " + group + " after group " + it->second);
    }
  }
  return groupOf;
}

std::string specimenName(const ImportedSpecimen& s, std::size_t i) {
  return s.id.empty() ? "specimen " + std::to_string(i + 1) : "specimen " + s.id;
}

}  // namespace

void importLandmarks(ActionContext& c, const ImportRequest& r) {
  std::vector<std::string> names;
  std::vector<Matrix> tables;
  ImportedLandmarks file;
  try {
    if (!r.split.empty() && !r.classifier.empty()) {
      throw Error("split= and classifier= cannot both be given");
    }
    file = readLandmarks(r.path, r.format, r.negativeCoordinates);
    const std::map<std::string, std::string> classes =
        r.classifier.empty() ? std::map<std::string, std::string>() : readClassifier(r.classifier);
    // The group of every specimen, groups in order of their first specimen.
    std::vector<std::vector<std::size_t>> members;
    for (std::size_t i = 0; i < file.specimens.size(); ++i) {
      const ImportedSpecimen& s = file.specimens[i];
      std::string group;
      if (!r.split.empty()) {
        if (s.id.empty()) {
          throw Error(specimenName(s, i) + " has no ID to take its group from");
        }
        group = s.id.substr(0, s.id.find(r.split));
      } else if (!r.classifier.empty()) {
        auto it = classes.find(s.id);
        if (it == classes.end()) {
          throw Error(specimenName(s, i) + " is not in the classifier file " +
                      std::filesystem::path(r.classifier).filename().string());
        }
        group = it->second;
      } else {
        group = std::filesystem::path(r.path).filename().string();
      }
      auto at = std::find(names.begin(), names.end(), group);
      if (at == names.end()) {
        names.push_back(group);
        members.emplace_back();
        at = names.end() - 1;
      }
      members[static_cast<std::size_t>(at - names.begin())].push_back(i);
    }
    // Rows as the program's data files hold them: the coordinates, then the
    // centroid size of the (scaled) coordinates.
    const Eigen::Index width = 2 * file.landmarks + 1;
    for (const std::vector<std::size_t>& group : members) {
      Matrix table(static_cast<Eigen::Index>(group.size()), width);
      for (std::size_t t = 0; t < group.size(); ++t) {
        const auto row = static_cast<Eigen::Index>(t);
        table.row(row).head(width - 1) = file.specimens[group[t]].xy;
        table(row, width - 1) = 0.0;
      }
      table.col(width - 1) = centsize(table);
      tables.push_back(std::move(table));
    }
  } catch (const Error& e) {
    c.ui.errordlg(e.what());
    return;
  }
  for (const std::string& note : file.notes) c.ui.console(note);
  for (std::size_t g = 0; g < tables.size(); ++g) addGroup(c.state, tables[g], names[g]);
  c.state.grandmean = RowVector::Zero(1);
  c.state.grandmeantype = 0;
  ListLoad(c);
}

void exportTps(ActionContext& c, const std::string& path) {
  const AnalysisState& s = c.state;
  if (s.count == 0) {
    c.ui.errordlg("No group is loaded: there is nothing to export");
    return;
  }
  std::string text;
  Eigen::Index specimens = 0;
  for (int g = 0; g < s.count; ++g) {
    const Matrix& group = s.data[static_cast<std::size_t>(g)];
    std::vector<std::string> ids;
    for (Eigen::Index i = 0; i < group.rows(); ++i) {
      ids.push_back(s.fname[static_cast<std::size_t>(g)] + ":" + std::to_string(i + 1));
    }
    text += writeTps(ids, group);
    specimens += group.rows();
  }
  try {
    writeTextFile(path, text);
  } catch (const Error& e) {
    c.ui.errordlg(e.what());
    return;
  }
  c.ui.console("Exported " + std::to_string(s.count) + (s.count == 1 ? " group, " : " groups, ") +
               std::to_string(specimens) + " specimens, to " +
               std::filesystem::path(path).filename().string());
}

}  // namespace morvane::actions
