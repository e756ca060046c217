// SPDX-License-Identifier: GPL-3.0-or-later
// What a session's steps ran, read for the methods paragraph: each analysis
// once with the distinct replicate counts it ran with, the models, metrics
// and options of the others, and the kinds of grand mean they measured
// against, read from the steps' outcomes. A step that failed, was refused or
// was cancelled ran nothing.
#pragma once

#include <algorithm>
#include <initializer_list>
#include <map>
#include <string>
#include <vector>

#include "app/script_lines.h"
#include "app/step.h"
#include "report/session_report.h"

namespace morvane::methods {

template <class T>
void addOnce(std::vector<T>& list, const T& value) {
  if (std::find(list.begin(), list.end(), value) == list.end()) list.push_back(value);
}

// Where the estimates of missing landmarks were made again.
enum class Again { Bootstrap, Permutation, RarefactionDraw };

using NNModel = NearestNeighbourModel;

struct Gathered {
  std::map<Analysis, std::vector<int>> ran;  // with the distinct replicate counts
  std::vector<std::string> estimation;       // "spline", "regression"
  std::vector<Again> again;
  std::vector<int> grandMeans;  // 1 all specimens, 2 group means, 3 loaded
  // The grand mean the bootstraps of the group means took: observed about a
  // loaded reference or the consensus of the means; replicates about their
  // own consensus or one held fixed.
  bool rawAboutLoaded = false, rawAboutConsensus = false;
  bool rawReplicatesOwn = false, rawReplicatesFixed = false;
  bool sizeReplicatesOwn = false, sizeReplicatesLoaded = false;
  std::vector<NNModel> nnModels;
  std::vector<ComparedMetric> compareMetrics;
  std::vector<int> permutations;
  std::vector<ComparedMetric> rarefyMetrics;
  std::vector<int> draws;
  bool rarefyEverySize = false, rarefyChosenSizes = false;
  bool morphospace = false, hulls = false, ellipses = false;
  bool gridOntoGroup = false, gridOntoComponent = false;

  bool has(Analysis a) const { return ran.count(a) > 0; }
  bool any(std::initializer_list<Analysis> list) const {
    return std::any_of(list.begin(), list.end(), [this](Analysis a) { return has(a); });
  }
  const std::vector<int>& counts(Analysis a) const {
    static const std::vector<int> none;
    const auto at = ran.find(a);
    return at == ran.end() ? none : at->second;
  }
  std::vector<int> counts(std::initializer_list<Analysis> list) const {
    std::vector<int> out;
    for (const Analysis a : list) {
      for (const int n : counts(a)) addOnce(out, n);
    }
    return out;
  }
  bool tangent() const {
    return !compareMetrics.empty() || !rarefyMetrics.empty() || morphospace || gridOntoComponent;
  }
};

Gathered gatheredFrom(const std::vector<ReportStep>& steps);

}  // namespace morvane::methods
