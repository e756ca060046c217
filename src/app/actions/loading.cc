// SPDX-License-Identifier: GPL-3.0-or-later
// Loading groups ("LoadData", "LoadFileList") and the reference grand mean
// ("LoadGrandMean", "SaveGrandMean").
#include <filesystem>
#include <limits>
#include <optional>

#include "app/control_tags.h"
#include "app/actions/actions.h"
#include "app/dialogs.h"
#include "app/shape_display.h"
#include "disparity/grand_mean.h"
#include "files/chain_file.h"
#include "files/dload.h"
#include "files/landmark_import.h"
#include "files/text_file.h"
#include "files/tps_file.h"
#include "geometry/configuration.h"
#include "platform/error.h"
#include "platform/numeric.h"
#include "platform/text.h"
#include "splines/missing_landmarks.h"

namespace morvane::actions {
namespace {

// Appends a group at count + 1 (over any stale entry left there by "init");
// its target size is 0, none.
void addGroup(AnalysisState& s, const Matrix& table, const std::string& name,
              std::vector<std::vector<int>> estimated = {}, std::string estimatedBy = {},
              std::vector<std::string> ids = {}) {
  const std::size_t i = static_cast<std::size_t>(s.count);
  auto put = [i](auto& list, auto value) {
    if (list.size() <= i) list.resize(i + 1);
    list[i] = std::move(value);
  };
  put(s.fname, name);
  put(s.data, table);
  put(s.loaded, table);
  put(s.datan, static_cast<int>(table.cols()));
  put(s.datam, static_cast<int>(table.rows()));
  put(s.sizetarget, 0.0);
  put(s.estimated, std::move(estimated));
  put(s.estimatedBy, std::move(estimatedBy));
  put(s.specimenIds, std::move(ids));
  s.count += 1;
}

// The groups of an import with their missing landmarks estimated by method
// (none when none may be missing), each from its own complete specimens or,
// when it has fewer than two, from those of all the file's groups. Rows come
// back with a trailing 0 in place of the size.
std::vector<CompletedGroup> completedGroups(const ImportedGroups& groups,
                                            std::optional<EstimationMethod> method) {
  std::vector<Matrix> rows;
  Eigen::Index complete = 0;
  for (const Matrix& g : groups.coordinates) {
    Matrix withSize = Matrix::Zero(g.rows(), g.cols() + 1);
    withSize.leftCols(g.cols()) = g;
    for (Eigen::Index r = 0; r < g.rows(); ++r) complete += g.row(r).allFinite() ? 1 : 0;
    rows.push_back(std::move(withSize));
  }
  Matrix pooled(complete, rows.empty() ? 0 : rows.front().cols());
  for (Eigen::Index i = 0; const Matrix& g : rows) {
    if (g.cols() != pooled.cols()) break;  // the reader refuses such files
    for (Eigen::Index r = 0; r < g.rows(); ++r) {
      if (g.row(r).allFinite()) pooled.row(i++) = g.row(r);
    }
  }
  std::vector<CompletedGroup> out;
  for (std::size_t g = 0; g < rows.size(); ++g) {
    out.push_back(!method ? CompletedGroup{rows[g], {}, 0, 0, false}
                          : completeGroup(rows[g], *method, pooled, groups.names[g]));
  }
  return out;
}

// What the console says of a group's estimated landmarks: how many of how
// many specimens, by which method from which specimens, then each specimen's.
std::string importEstimationNote(const std::string& name, const CompletedGroup& done,
                                 EstimationMethod method) {
  std::string out =
      name + ": " + countedEstimates(done.estimatedCount, done.incompleteSpecimens) +
      " estimated by " + estimationMethodName(method) + " from the complete " +
      (done.pooledReference ? "specimens of all groups of the file" : "specimens of the group");
  for (std::size_t s = 0; s < done.estimated.size(); ++s) {
    if (!done.estimated[s].empty()) out += "\n  " + specimenEstimates(s, done.estimated[s]);
  }
  return out;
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
  std::optional<FileChoice> choice =
      c.ui.uigetfile({"*.txt", "*.chain", "*.*"}, "Enter Chain File to Load");
  if (choice) {
    enterFolderOf(*choice, false);
    std::optional<std::vector<std::string>> names = readChainFile(choice->path());
    if (!names) c.ui.msgbox(notLoadedMessage(choice->name));
    for (const std::string& name : names.value_or(std::vector<std::string>())) {
      std::optional<Matrix> table = dload(name);
      if (!table) {
        c.ui.msgbox(notLoadedMessage(name));
        continue;
      }
      addGroup(c.state, *table, name);
      // A grand mean computed before stays in use for groups of its width; a
      // group of another width makes it invalid, as "LoadData" does, for no
      // later action could measure that group against it.
      if (c.state.hasGrandMean() && table->cols() != c.state.grandmean.size()) {
        c.state.grandmean = RowVector::Zero(1);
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

void importLandmarks(ActionContext& c, const ImportRequest& r) {
  ImportedGroups groups;
  try {
    groups = importLandmarkGroups(r);
  } catch (const Error& e) {
    c.ui.errordlg(e.what());
    return;
  }
  // Every group is completed before any is added, so that a group whose
  // landmarks cannot be estimated leaves nothing loaded.
  const EstimationMethod method = r.estimate == "regression" ? EstimationMethod::Regression
                                                             : EstimationMethod::ThinPlateSpline;
  std::vector<CompletedGroup> completed;
  try {
    completed = completedGroups(
        groups, r.estimate.empty() ? std::nullopt : std::optional<EstimationMethod>(method));
  } catch (const Error& e) {
    c.ui.errordlg(e.what());
    return;
  }
  for (const std::string& note : groups.notes) c.ui.console(note);
  for (std::size_t g = 0; g < groups.names.size(); ++g) {
    CompletedGroup& done = completed[g];
    const bool any = done.estimatedCount > 0;
    if (any) c.ui.console(importEstimationNote(groups.names[g], done, method));
    if (any && c.outcome != nullptr) c.outcome->estimatedAtLoad = true;
    addGroup(c.state, withCentroidSizes(done.rows.leftCols(done.rows.cols() - 1)), groups.names[g],
             any ? std::move(done.estimated) : std::vector<std::vector<int>>(),
             any ? estimationMethodName(method) : std::string(),
             g < groups.ids.size() ? groups.ids[g] : std::vector<std::string>());
  }
  c.state.grandmean = RowVector::Zero(1);
  c.state.grandmeantype = 0;
  ListLoad(c);
}

void estimationReport(ActionContext& c) {
  const AnalysisState& s = c.state;
  if (s.count == 0) {
    c.report("Estimated landmarks: no group is loaded");
    return;
  }
  int landmarks = 0, specimens = 0, groups = 0;
  std::string lines;
  for (int n = 1; n <= s.count; ++n) {
    const auto g = static_cast<std::size_t>(n - 1);
    const std::vector<std::vector<int>> none;
    const std::vector<std::vector<int>>& estimated = g < s.estimated.size() ? s.estimated[g] : none;
    std::string specimenLines;
    for (std::size_t r = 0; r < estimated.size(); ++r) {
      if (estimated[r].empty()) continue;
      specimenLines += "\n  " + specimenEstimates(r, estimated[r]);
      landmarks += static_cast<int>(estimated[r].size());
      ++specimens;
    }
    if (specimenLines.empty()) {
      lines += "\n" + s.name(n) + ": every landmark measured";
    } else {
      ++groups;
      const std::string by = g < s.estimatedBy.size() ? s.estimatedBy[g] : std::string();
      lines += "\n" + s.name(n) + " (" + by + "):" + specimenLines;
    }
  }
  const std::string head =
      landmarks == 0
          ? "Estimated landmarks: none; every landmark of the " + std::to_string(s.count) +
                (s.count == 1 ? " group was measured" : " groups was measured")
          : "Estimated landmarks: " + countedEstimates(landmarks, specimens) + " in " +
                std::to_string(groups) + " of " + std::to_string(s.count) +
                (s.count == 1 ? " group" : " groups") +
                ", estimated when the groups were loaded; the bootstraps, permutation tests and "
                "rarefactions estimate them again in every replicate";
  c.ui.setString(tags::kResultsBox, ControlText::text(head + "\n" + lines));
}

std::string estimatedTpsComment(const std::string& id, const std::vector<int>& landmarks,
                                const std::string& method) {
  return "estimated, not measured (" + method + "): " + id +
         (landmarks.size() == 1 ? " landmark " : " landmarks ") + landmarkList(landmarks);
}

void exportTps(ActionContext& c, const ExportTpsRequest& request) {
  const AnalysisState& s = c.state;
  if (s.count == 0) {
    c.ui.errordlg("No group is loaded: there is nothing to export");
    return;
  }
  // A TPS file holds specimens of one number of landmarks: no reader of the
  // format (this program's among them) takes one whose count changes.
  const auto landmarks = [&s](int n) { return std::to_string((s.datan[n - 1] - 1) / 2); };
  for (int g = 2; g <= s.count; ++g) {
    if (s.datan[g - 1] != s.datan[0]) {
      c.ui.errordlg("Group " + std::to_string(g) + " (" + s.name(g) + ") has " + landmarks(g) +
                    " landmarks and group 1 (" + s.name(1) + ") " + landmarks(1) +
                    ": one TPS file holds specimens of one number of landmarks, so these groups "
                    "cannot be exported together");
      return;
    }
  }
  // The groups hold their specimens fitted onto the grand mean once it is
  // computed: centred, of unit size. Exported by default as loaded, so a file
  // read back keeps the specimens' sizes.
  if (request.superimposed && !s.hasGrandMean()) {
    c.ui.errordlg(
        "The groups are not superimposed: compute or load the grand mean before exporting "
        "superimposed coordinates");
    return;
  }
  std::vector<Matrix> groups((request.superimposed ? s.data : s.loaded).begin(),
                             (request.superimposed ? s.data : s.loaded).begin() + s.count);
  if (request.markMissing) {
    // The estimated landmarks go back to being missing: NaN, which the
    // writer marks as this format does.
    const double none = std::numeric_limits<double>::quiet_NaN();
    for (std::size_t g = 0; g < groups.size() && g < s.estimated.size(); ++g) {
      for (std::size_t r = 0; r < s.estimated[g].size(); ++r) {
        for (const int i : s.estimated[g][r]) {
          groups[g](Eigen::Index(r), 2 * i - 2) = groups[g](Eigen::Index(r), 2 * i - 1) = none;
        }
      }
    }
  }
  const std::span<const Matrix> exported(groups.data(), groups.size());
  Eigen::Index specimens = 0;
  for (const Matrix& g : exported) specimens += g.rows();
  std::vector<std::string> comments;
  if (request.superimposed) comments.push_back(kSuperimposedTpsComment);
  // Estimates written as values look measured to whoever reads the file:
  // it says which they are, by the IDs it gives the specimens.
  if (!request.markMissing) {
    for (std::size_t g = 0; g < groups.size() && g < s.estimated.size(); ++g) {
      for (std::size_t r = 0; r < s.estimated[g].size(); ++r) {
        const std::vector<int>& estimated = s.estimated[g][r];
        if (estimated.empty()) continue;
        comments.push_back(
            estimatedTpsComment(s.name(int(g) + 1) + ":" + std::to_string(r + 1), estimated,
                                g < s.estimatedBy.size() ? s.estimatedBy[g] : std::string()));
      }
    }
  }
  const std::string name = std::filesystem::path(request.path).filename().string();
  try {
    writeTextFile(request.path, writeTpsGroups(exported, s.names(), comments));
  } catch (const Error& e) {
    c.ui.errordlg(e.what());
    return;
  }
  c.ui.console("Exported " + std::to_string(s.count) + (s.count == 1 ? " group, " : " groups, ") +
               std::to_string(specimens) + " specimens, to " + name);
  if (request.superimposed) {
    c.ui.console(name + " holds the coordinates fitted onto the grand mean (centred, of unit "
                        "size): the specimens' sizes are not in it");
  }
  const std::string note = estimatedLandmarksNote(s, name, request.markMissing);
  if (!note.empty()) c.ui.console(note);
}

}  // namespace morvane::actions
