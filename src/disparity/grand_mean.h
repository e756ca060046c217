// SPDX-License-Identifier: GPL-3.0-or-later
// The grand mean: the reference configuration against which every distance-
// based disparity is measured, and the groups superimposed on it.
#pragma once

#include <vector>

#include "disparity/groups.h"
#include "platform/types.h"

namespace morvane {

struct GrandMean {
  RowVector grandmean;         // consensus row: centred, unit size, principal axes, 999
  Matrix fitted;               // what was averaged, fitted onto the grand mean: the
                               // pooled specimens, or the group consensuses (none
                               // for a loaded reference)
  std::vector<Matrix> groups;  // every group fitted onto the grand mean (full fit),
                               // trailing sizes kept
};

// The consensus of all specimens of all groups pooled (each specimen weighs
// the same), turned once more to principal axes. groups: one matrix per group,
// all of the same width 2k + 1, at least two rows in all. Throws Error for no
// group, groups of different widths, or too few specimens.
GrandMean grandMeanOfSpecimens(GroupsRef groups);

// The consensus of the group consensuses (each group weighs the same). Needs at
// least two groups, each of at least two specimens; throws Error otherwise.
GrandMean grandMeanOfGroupMeans(GroupsRef groups);

// A reference configuration read from a file, used as the grand mean as it is
// (not centred), only scaled to unit centroid size when it is larger; every
// group fitted onto it. reference: one row of the groups' width. Throws Error
// for no group or a width that differs from a group's.
GrandMean grandMeanOfReference(const RowRef& reference, GroupsRef groups);

}  // namespace morvane
