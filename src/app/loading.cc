// Loading groups ("LoadData", "LoadFileList") and the reference grand mean
// ("LoadGrandMean", "SaveGrandMean").
#include <fstream>

#include "app/dialogs.h"
#include "app/switchyard.h"
#include "files/dload.h"
#include "files/text_file.h"
#include "geometry/configuration.h"
#include "geometry/superimposition.h"
#include "platform/error.h"
#include "platform/numeric.h"
#include "platform/text.h"

namespace morvane {
namespace {

const char* const kNotLoaded = "Error loading file %s-this file not loaded,please check and retry";

}  // namespace

std::optional<LoadedTable> mfload(UserInterface& ui) {
  std::optional<FileChoice> choice = ui.uigetfile({"*.*"}, "Enter file to Load?");
  if (!choice) return std::nullopt;
  LoadedTable out{dload(choice->path()), choice->name};
  enterFolderOf(*choice, false);
  return out;
}

// mfload, with the message for a file that cannot be read: a table, or nothing
// when the dialog was cancelled or the file could not be read.
static std::optional<LoadedTable> loadTable(UserInterface& ui) {
  std::optional<LoadedTable> loaded = mfload(ui);
  if (loaded && !loaded->table) {
    ui.msgbox(sprintf(kNotLoaded, {loaded->name}));
    return std::nullopt;
  }
  return loaded;
}

void MorvaneSwitch::addGroup(const Matrix& table, const std::string& name) {
  const std::size_t i = static_cast<std::size_t>(s_.count);
  auto put = [i](auto& list, auto value) {
    if (list.size() <= i) list.resize(i + 1);
    list[i] = std::move(value);
  };
  put(s_.fname, name);
  put(s_.data, table);
  put(s_.datan, static_cast<int>(table.cols()));
  put(s_.datam, static_cast<int>(table.rows()));
  put(s_.sizetarget, 0.0);
  s_.count += 1;
}

void MorvaneSwitch::LoadData() {
  std::optional<LoadedTable> loaded = loadTable(ui_);
  if (!loaded) return;
  const Matrix& table = *loaded->table;
  const Eigen::Index m = table.rows(), n = table.cols();
  addGroup(table, loaded->name);

  PlotAxes& axes = ui_.gca();
  axes.cla();
  showshape(axes, table, "bo");
  showshape(axes, mean(table), "k+");
  axes.axisAuto();
  axes.axisEqual();
  ui_.plotsChanged();

  report(sprintf("Successful load of File: %s \n %3.0f Specimens \n %3.0f Landmarks",
                 {loaded->name, m, (n - 1) / 2.0}));
  s_.grandmean = RowVector::Zero(1);
}

void MorvaneSwitch::LoadFileList() {
  std::optional<FileChoice> choice = ui_.uigetfile({"*.txt", "*.*"}, "Enter Chain File to Load");
  if (choice) {
    enterFolderOf(*choice, false);
    std::ifstream chain(choice->path(), std::ios::binary);
    if (!chain) {
      ui_.msgbox(sprintf(kNotLoaded, {choice->name}));
    } else {
      std::string line;
      while (std::getline(chain, line)) {
        if (!line.empty() && line.back() == '\r') line.pop_back();  // text-mode line ends
        if (line.empty()) break;
        std::optional<Matrix> table = dload(line);
        if (!table) {
          ui_.msgbox(sprintf(kNotLoaded, {line}));
          continue;
        }
        addGroup(*table, line);
      }
    }
  }
  s_.grandmeantype = 0;
  ListLoad();
}

// A reference of more than one row, or of another width than the loaded
// groups, is refused with its dialog and leaves everything as it was: taking it
// would leave a grand mean that every later action fails on.
void MorvaneSwitch::LoadGrandMean() {
  std::optional<LoadedTable> loaded = loadTable(ui_);
  if (!loaded) return;
  const Matrix& tempdata = *loaded->table;
  const Eigen::Index mt = tempdata.rows(), nt = tempdata.cols();
  if (mt > 1) {
    ui_.errordlg("There was more than one specimen in the Reference File");
    return;
  }
  bool widthMatches = s_.count > 0;
  for (int i = 0; i < s_.count; ++i) widthMatches = widthMatches && s_.data[i].cols() == nt;
  if (!widthMatches) {
    ui_.errordlg(
        "The number of landmarks in the reference does not match the number of landmarks in "
        "data set 1.  Make sure data is loaded before reference");
    return;
  }

  // The reference is used at unit centroid size when it is larger; a smaller
  // one is used as it is.
  RowVector reference = tempdata.row(0);
  const double gmsize = centsize(reference)(0);
  if (gmsize > 1) reference.head(nt - 1) /= gmsize;
  std::vector<Matrix> fitted;
  for (int i = 0; i < s_.count; ++i) fitted.push_back(getfullpsup(s_.data[i], reference));

  s_.grandmeantype = 3;
  PlotAxes& axes = ui_.gca();
  showshape(axes, tempdata, "m+");
  axes.setTitle("GrandMean");
  ui_.plotsChanged();
  report(sprintf("Successful load of Reference Specimen \nFile: %s \n %3.0f Specimens \n %3.0f "
                 "Landmarks",
                 {loaded->name, mt, (nt - 1) / 2.0}));
  s_.grandmean = reference;
  for (int i = 0; i < s_.count; ++i) s_.data[i] = std::move(fitted[i]);
}

void MorvaneSwitch::SaveGrandMean() {
  if (!s_.hasGrandMean()) {
    ui_.msgbox("Cannot Save a Grandmean form until it is calculated");
    return;
  }
  std::optional<std::string> path = askForOutput(ui_, "File Name for Grand Mean Reference");
  if (!path) return;
  writeTextFile(*path, formatTableRows(s_.grandmean));
}

}  // namespace morvane
