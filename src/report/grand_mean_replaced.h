// SPDX-License-Identifier: GPL-3.0-or-later
// Whether a step replaced the stored grand mean while keeping its kind, as
// the bootstraps of the group means (and a few others) do: they leave the
// consensus of the group means they measured in place of a grand mean of all
// specimens, and the group list goes on naming the grand mean as it was
// computed. The window says so in its status bar, the report in a note of
// the step.
#pragma once

#include <string>

#include "app/analysis_state.h"
#include "app/step.h"
#include "platform/types.h"

namespace morvane {

// The kind (AnalysisState::grandmeantype: 1 of all specimens, 2 of the group
// means) of the grand mean that a step replaced with other numbers while
// keeping that kind, or 0 when it replaced none. meanBefore, typeBefore: the
// state's grandmean and grandmeantype before the step (meanBefore may be
// empty); after: the state after it; effect: what the step's row does to the
// kind (a step that sets the kind replaces nothing of the kind before it). A
// loaded reference (kind 3) is only turned by the steps that keep it, and is
// never counted as replaced.
int replacedGrandMean(const RowVector& meanBefore, int typeBefore, const AnalysisState& after,
                      GrandMeanEffect effect);

// The words for kind 1 or 2 ("of all specimens", "of the group means"), empty
// for any other.
std::string grandMeanKindWords(int kind);

// The report's note for a step that replaced a grand mean of kind (1 or 2);
// empty for 0.
std::string replacedGrandMeanNote(int kind);

}  // namespace morvane
