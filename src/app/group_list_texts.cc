// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/group_list_texts.h"

#include <algorithm>

#include "platform/text.h"

namespace morvane {

std::string grandMeanStatusLine(int kind) {
  static const char* const kStatus[] = {
      "\n\nNo grand mean currently active",
      "\n\nGrand Mean of all specimens",
      "\n\nGrand Mean from all group means",
      "\n\nUser loaded Grand Mean",
  };
  // A kind outside 0 to 3 takes the nearest end: -1 gives the no-grand-mean line and 5 the
  // user-loaded one.
  return sprintf(kStatus[std::clamp(kind, 0, 3)]);
}

std::string activeGroupText(const AnalysisState& s, int g) {
  // The landmark count is (datan - 1) / 2, so a datan of 21 shows as 10 landmarks.
  return sprintf("File: %s \n  %3.0f Specimens  \n  %3.0f Landmarks",
                 {s.fname[g], s.datam[g], (s.datan[g] - 1) / 2.0});
}

}  // namespace morvane
