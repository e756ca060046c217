// SPDX-License-Identifier: GPL-3.0-or-later
#include "report/grand_mean_replaced.h"

namespace morvane {

namespace {

// A mean counts only when it has elements and at least one of them is non-zero; an all-zero row is
// taken as no grand mean.
bool usable(const RowVector& mean) { return mean.size() > 0 && (mean.array() != 0.0).any(); }

}  // namespace

int replacedGrandMean(const RowVector& meanBefore, int typeBefore, const AnalysisState& after,
                      GrandMeanEffect effect) {
  // A step that sets the kind replaces nothing of the kind before it, and neither does a step
  // after which the kind has changed.
  if (effect != GrandMeanEffect::kKeeps || typeBefore != after.grandmeantype) return 0;
  if (typeBefore != 1 && typeBefore != 2) return 0;
  if (!usable(meanBefore) || !after.hasGrandMean()) return 0;
  // Lengths are compared before the elements; a mean left unchanged is not a replacement.
  if (meanBefore.size() == after.grandmean.size() && meanBefore == after.grandmean) return 0;
  return typeBefore;
}

std::string grandMeanKindWords(int kind) {
  switch (kind) {
    case 1: return "of all specimens";
    case 2: return "of the group means";
    default: return {};
  }
}

std::string replacedGrandMeanNote(int kind) {
  if (kind != 1 && kind != 2) return {};
  return "This step replaced the grand mean " + grandMeanKindWords(kind) +
         " with the consensus of the group means it measured; the steps after it measure "
         "against that, though the group list still names the grand mean as it was computed.";
}

}  // namespace morvane
