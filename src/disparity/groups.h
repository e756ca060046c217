// SPDX-License-Identifier: GPL-3.0-or-later
// The loaded groups as the analyses see them, and the checks they share.
//
// A group is a matrix of specimen rows (x1 y1 ... xk yk s, s the centroid
// size); the groups are passed as one span, group 1 first.
#pragma once

#include <span>
#include <string_view>

#include <Eigen/Core>

#include "platform/types.h"

namespace morvane {

using GroupsRef = std::span<const Matrix>;

// Throws Error when fewer than two groups take part: "<what> needs at least
// two groups; <count> loaded". count: the number of groups (or of their
// means); what names the analysis.
void checkTwoGroups(Eigen::Index count, std::string_view what);

// Throws Error naming the first group whose width differs from group 1's;
// consequence ends the message ("all groups need the same lengths").
void checkOneWidth(GroupsRef groups, std::string_view consequence);
// checkOneWidth for groups of landmark rows: "all groups need the same
// landmarks".
void checkSameLandmarks(GroupsRef groups);

// Throws Error naming the first group with fewer than two specimens (a group
// of one has no mean shape); what names the analysis in the message.
void checkTwoSpecimens(GroupsRef groups, std::string_view what);
// The same for fewer than least specimens (least >= 1): "<what> needs at least
// <least> specimens in every group; group <g> has <n>", least in words up to
// ten.
void checkSpecimensPerGroup(GroupsRef groups, int least, std::string_view what);

// What every analysis of the group means asks first: checkTwoGroups, then
// checkTwoSpecimens.
void checkGroupsForMeans(GroupsRef groups, std::string_view what);

// Throws Error when the grand mean (a row of width n) does not fit groups
// whose rows have width columns, saying to compute or load it again.
void checkGrandMeanWidth(const RowRef& grandmean, Eigen::Index width);

// Throws Error unless there is a target log size for every group (targets[g]
// for group g + 1; more are ignored) and every group's sizes allow the
// regression of shape on log size (checkSizesForRegression).
void checkTargets(GroupsRef groups, std::span<const double> targets);

// Throws Error when shape cannot be regressed on log size in the group: a
// centroid size that is not a positive finite number, or fewer than two
// different sizes. g is the group's number (1-based) for the message.
void checkSizesForRegression(const MatrixRef& group, int g);

// The natural logarithm of the last column of every row (m x 1), element by
// element with the C library's log, so every caller gets the same bits.
ColVector logSizes(const MatrixRef& group);

}  // namespace morvane
