// SPDX-License-Identifier: GPL-3.0-or-later
// The morphospace explorer: the principal components of shape of the loaded
// groups, their scores and loadings as CSV files, and the deformation grid
// from the grand mean onto a group's mean or a shape of the morphospace; their
// script lines and their actions.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "app/script_lines.h"
#include "app/value.h"

namespace morvane {

struct ActionContext;

// morphospace [pcs=X,Y] [hulls=on|off] [ellipses=on|off] [flip-x=on|off]
// [flip-y=on|off]: the principal components of shape of the loaded groups, in
// the results box and figure 3, scores on components X and Y (1-based; PC1
// and PC2 unless said), each group with its convex hull and / or 95 percent
// ellipse, an axis turned round when asked. Runs morphospace(options), the
// options as the line writes them.
struct MorphospaceRequest {
  int pcX = 1;
  int pcY = 2;
  bool hulls = false;
  bool ellipses = false;
  bool flipX = false;
  bool flipY = false;
  bool operator==(const MorphospaceRequest&) const = default;
};
inline constexpr std::string_view kMorphospaceLine = "morphospace";
inline constexpr const char* kMorphospaceFunction = "morphospace";
MorphospaceRequest parseMorphospaceLine(const std::string& rest);
ScriptLine formatMorphospaceLine(const MorphospaceRequest& request);

// export-morphospace SCORES.csv [loadings=LOADINGS.csv]: the scores and the
// loadings of the last morphospace as CSV files (the loadings beside the
// scores, named SCORES-loadings.csv, unless said). Runs
// exportMorphospace(scores, loadings).
struct ExportMorphospaceRequest {
  std::string scores;
  std::string loadings;
  bool operator==(const ExportMorphospaceRequest&) const = default;
};
inline constexpr std::string_view kExportMorphospaceLine = "export-morphospace";
inline constexpr const char* kExportMorphospaceFunction = "exportMorphospace";
ExportMorphospaceRequest parseExportMorphospaceLine(const std::string& rest,
                                                    const PathResolver& resolve);
ScriptLine formatExportMorphospaceLine(const ExportMorphospaceRequest& request);
ExportMorphospaceRequest exportMorphospaceRequestOf(const std::vector<Value>& args);

// deformation-grid [group=N | pc=K score=S] [magnification=M]: in figure 4,
// the thin-plate spline from the grand mean onto the mean of group N (1
// unless said), or onto the shape at score S on component K of the last
// morphospace, as a deformation grid, the differences magnified M times (1
// unless said). Runs deformationGrid(options).
struct DeformationGridRequest {
  int group = 1;  // 0: the shape on a component
  int pc = 0;     // 1-based, with score
  double score = 0.0;
  double magnification = 1.0;
  bool operator==(const DeformationGridRequest&) const = default;
};
inline constexpr std::string_view kDeformationGridLine = "deformation-grid";
inline constexpr const char* kDeformationGridFunction = "deformationGrid";
DeformationGridRequest parseDeformationGridLine(const std::string& rest);
ScriptLine formatDeformationGridLine(const DeformationGridRequest& request);

namespace actions {

// The principal components of shape
// of every loaded specimen, on the grand mean in force (or, when none is, on
// the grand mean of all specimens, computed for it and not kept): the report
// in the results box and the scores in figure 3. Throws Error for no groups,
// too few specimens, groups that differ, or a component without variance.
void morphospace(ActionContext& c, const MorphospaceRequest& request);
// The scores and loadings as CSV files; a file that cannot be written is an
// error dialog.
void exportMorphospace(ActionContext& c, const ExportMorphospaceRequest& request);
// Figure 4: the deformation grid from the grand mean onto a group's mean or
// a shape of the morphospace.
void deformationGrid(ActionContext& c, const DeformationGridRequest& request);

}  // namespace actions
}  // namespace morvane
