// SPDX-License-Identifier: GPL-3.0-or-later
// The measure of a group's disparity that the comparisons of the groups take
// (the permutation tests and the rarefaction of specimens), by its line name:
// "pv" the Procrustes variance, "sv" the sum of the variances of the tangent
// coordinates, "mpd" the mean pairwise Procrustes distance.
#pragma once

#include <optional>
#include <string>
#include <string_view>


namespace morvane {

enum class DisparityMetric;  // disparity/group_disparity.h

enum class ComparedMetric { kProcrustesVariance, kSumOfVariances, kMeanPairwiseDistance };

std::string_view comparedMetricName(ComparedMetric metric);
// The measure of a line name; nothing for another word.
std::optional<ComparedMetric> comparedMetricNamed(std::string_view name);
// The measure of a line's metric= option; throws Error(usage + why) for
// another word.
ComparedMetric comparedMetricOption(const std::string& value, const std::string& usage);
// The measure as the analyses compute it.
DisparityMetric disparityMetricOf(ComparedMetric metric);

}  // namespace morvane
