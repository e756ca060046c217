// SPDX-License-Identifier: GPL-3.0-or-later
// What a histogram of a run's replicates shows: for each quantity the run
// reports, every replicate's value of it, the value the report gives and the
// 95 percent range it gives. Each analysis that resamples or simulates says
// which quantities it reports, beside its report; a figure of them is drawn
// from this and nothing else.
#pragma once

#include <limits>
#include <string>
#include <utility>
#include <vector>

#include "platform/types.h"

namespace morvane {

struct ReplicatePanel {
  static constexpr double kNone = std::numeric_limits<double>::quiet_NaN();

  std::string quantity;        // the quantity, as the panel's title
  std::vector<double> values;  // one per replicate, in any order
  double reported = kNone;     // the value the report gives (NaN: none)
  double lower = kNone;        // the 95 percent range the report gives (NaN: none)
  double upper = kNone;
};

// The replicates of one run: what ran, then a panel for each quantity its
// report gives, in the report's order.
struct ReplicatePanels {
  std::string run;
  std::vector<ReplicatePanel> panels;
};

// A panel of the values of a column, each multiplied by scale.
inline ReplicatePanel replicatePanel(std::string quantity, const ColRef& values, double reported,
                                     double lower = ReplicatePanel::kNone,
                                     double upper = ReplicatePanel::kNone, double scale = 1.0) {
  ReplicatePanel panel{std::move(quantity), {}, reported, lower, upper};
  panel.values.reserve(static_cast<std::size_t>(values.size()));
  for (Eigen::Index i = 0; i < values.size(); ++i) panel.values.push_back(scale * values(i));
  return panel;
}

}  // namespace morvane
