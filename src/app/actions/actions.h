// SPDX-License-Identifier: GPL-3.0-or-later
// Every action of the switchyard, by family. Each is a free function over the
// action context; the switchyard's case table names them in case order. A
// family's helpers stay inside its own file.
#pragma once

#include <string>

#include "app/actions/context.h"
#include "app/script_lines.h"
#include "files/landmark_import.h"

namespace morvane::actions {

// loading.cc: groups and the reference grand mean.
void LoadData(ActionContext& c);
void LoadFileList(ActionContext& c);
void LoadGrandMean(ActionContext& c);
void SaveGrandMean(ActionContext& c);

// The field's landmark formats (not cases of the switchyard: the window's
// File menu and the session runner's import and export-tps lines reach them
// through the function table).
// Adds the file's specimens as one group, or one per ID prefix or class, and
// shows the group list; any fault is an error dialog, and nothing changes.
void importLandmarks(ActionContext& c, const ImportRequest& request);
// Writes every loaded group to one TPS file, IDs "FILE:N": the coordinates as
// loaded, or with request.superimposed those the groups hold fitted onto the
// grand mean (refused without a valid grand mean), the file's first comment
// and the console saying so. A fault is an error dialog.
void exportTps(ActionContext& c, const ExportTpsRequest& request);
// The estimation report in the results box: every landmark estimated when
// the groups were loaded, by group, specimen and number, with the method.
void estimationReport(ActionContext& c);

// The window's landmark rarefaction (one_group.cc): "RarifyOne", with its
// numbers in the results box too.
void landmarkRarefaction(ActionContext& c);

// morphospace_explorer.h: the morphospace explorer (with its script lines).
// The grand mean in force, or, when none is, that of all specimens as
// "ComputeGrand" computes it (the state does not change); used says which,
// in the words of the reports.
RowVector grandMeanFor(const AnalysisState& s, std::string& used);

// permutation_tests.h and specimen_rarefaction.h: which groups differ in
// disparity, and is it sample size (each with its script line).

// The comment line of a TPS file that names the landmarks of the specimen id
// (1-based numbers) estimated when its group was loaded, and how: "estimated,
// not measured (thin-plate spline): gorf.tps:2 landmarks 5, 7".
std::string estimatedTpsComment(const std::string& id, const std::vector<int>& landmarks,
                                const std::string& method);

// The comment line that opens a TPS file of superimposed coordinates.
inline constexpr const char* kSuperimposedTpsComment =
    "superimposed coordinates: fitted onto the grand mean, centred and of unit size; the "
    "specimens' sizes are not kept";

// group_list.cc: the group list, the active groups and their display, and
// "init".
void init(ActionContext& c);
void ListLoad(ActionContext& c);
void Active1Up(ActionContext& c);
void Active2Up(ActionContext& c);
void Active1Down(ActionContext& c);
void Active2Down(ActionContext& c);
void ShowData1(ActionContext& c);
void ShowData2(ActionContext& c);

// report_files.cc: the results box and the files of the loaded groups.
void Clear(ActionContext& c);
void AppendResults(ActionContext& c);
void SaveResults(ActionContext& c);
void SaveAllGroups(ActionContext& c);
void SaveGroupList(ActionContext& c);
// Writes a text control to a file chosen in the save dialog, or appends it.
void MorvaneSaveBox(ActionContext& c, const std::string& boxtag, bool append);

// grand_mean.cc
void ComputeGrand(ActionContext& c);
void ComputeGrandGroup(ActionContext& c);

// distances.cc: distance reports without resampling.
void GroupMtoGrandM(ActionContext& c);
void DistanceWGroup(ActionContext& c);
void PairDistBet(ActionContext& c);
void SizeMeanstoGrand(ActionContext& c);

// bootstraps.cc: bootstrapped disparity of the group means.
void BootMeantoGrandMean(ActionContext& c);
void BootPartialMean(ActionContext& c);
void BootSizeMean(ActionContext& c);
void BootSizePartial(ActionContext& c);

// traditional.cc: target sizes, length protocols and length disparity.
void LoadTargets(ActionContext& c);
void LoadProtocol(ActionContext& c);
void TradGroup(ActionContext& c);
void CompareTrad(ActionContext& c);
void SaveAllSizeTrad(ActionContext& c);
void BootTradMean(ActionContext& c);
void BootSizeMeanTrad(ActionContext& c);
void BootDualSizeTrad(ActionContext& c);

// nearest_neighbour.cc: the nearest-neighbour models.
void FooteNNModel(ActionContext& c);
void FooteNNModelWithin(ActionContext& c);
void FooteNNSize(ActionContext& c);

// subclades.cc: subclades and hierarchical disparity.
void LoadSubClade(ActionContext& c);
void CalcHD(ActionContext& c);
void BootCalcHD(ActionContext& c);

// one_group.cc: the landmark rarefaction and bootstraps of one group.
void RarifyOne(ActionContext& c);
void BootRMSMean(ActionContext& c);
void BootPartialOne(ActionContext& c);

// splines.cc: bending energy between group means.
void BendingEnergy(ActionContext& c);
void BootBending(ActionContext& c);

}  // namespace morvane::actions
