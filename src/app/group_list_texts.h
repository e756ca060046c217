// SPDX-License-Identifier: GPL-3.0-or-later
// The texts that name the loaded groups and the grand mean: the group list's
// closing line and a name box's text. The actions write them ("ListLoad",
// the Active*Up/Down steps); the window writes them again when its boxes
// would go on naming what is no longer so.
#pragma once

#include <string>

#include "app/analysis_state.h"

namespace morvane {

// The group list's closing line for kind (AnalysisState::grandmeantype, taken
// within 0 to 3), with the two line breaks before it:
// "\n\nNo grand mean currently active" for 0, "\n\nGrand Mean of all
// specimens" for 1, "\n\nGrand Mean from all group means" for 2, "\n\nUser
// loaded Grand Mean" for 3.
std::string grandMeanStatusLine(int kind);

// A name box's text for group g (0-based, below s.count): its file, its
// specimens and its landmarks, as the arrows beside the box show it.
std::string activeGroupText(const AnalysisState& s, int g);

}  // namespace morvane
