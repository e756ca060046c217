// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/actions/specimen_rarefaction.h"

#include <algorithm>
#include <limits>

#include "app/actions/actions.h"
#include "disparity/specimen_rarefaction.h"
#include "display/palette.h"
#include "platform/error.h"

namespace morvane {

// Draws are read by countIn within 40 to 100,000.
int drawsOption(const std::string& value) { return countIn("draws", value, 40, 100'000); }

std::vector<int> sizesOption(const std::string& value) {
  // Only the exact word "all" means every size; anything else goes through parseSizes.
  return value == "all" ? std::vector<int>{} : parseSizes(value);
}

std::string sizesText(const std::vector<int>& sizes) {
  std::string text;
  // Sizes are joined with commas in the order held, so {3,5,10} gives "3,5,10". No sizes give an
  // empty text.
  for (const int m : sizes) text += (text.empty() ? "" : ",") + std::to_string(m);
  return text;
}

std::vector<int> parseSizes(const std::string& text) {
  std::vector<int> sizes;
  std::size_t from = 0;
  // The last word ends where comma equals the text's size; from then steps past the end and the
  // loop stops. A trailing comma leaves an empty word and is refused, as is an empty text.
  while (from <= text.size()) {
    const std::size_t comma = std::min(text.find(',', from), text.size());
    const std::string word = text.substr(from, comma - from);
    // At most 9 digits keeps stoll from overflowing. A word with any other character becomes -1,
    // so the range check refuses it with the same message.
    const bool digits = !word.empty() && word.size() <= 9 &&
                        word.find_first_not_of("0123456789") == std::string::npos;
    const long long m = digits ? std::stoll(word) : -1;
    // Order and repeats are not checked here: "10,3,3" reads as {10,3,3}.
    if (m < 2 || m > 100'000'000) {
      throw Error("sizes= needs whole numbers of specimens from 2, apart by commas (such as "
                  "sizes=3,5,10), not \"" +
                  text + "\"");
    }
    sizes.push_back(static_cast<int>(m));
    from = comma + 1;
  }
  return sizes;
}

RarefySpecimensRequest parseRarefySpecimensLine(const std::string& rest) {
  const std::string usage = "rarefy-specimens takes metric=pv|sv|mpd, draws=R and sizes=M1,M2,...";
  RarefySpecimensRequest r;
  // Missing options keep the defaults (the Procrustes variance, 1000 draws, every size); a
  // repeated key keeps its last value.
  for (const auto& [key, value] : keyValues(rest, usage)) {
    if (key == "metric") {
      r.metric = comparedMetricOption(value, usage);
    } else if (key == "draws") {
      r.draws = drawsOption(value);
    } else if (key == "sizes") {
      r.sizes = sizesOption(value);
    } else {
      throw Error(usage + ", not \"" + key + "=" + value + "\"");
    }
  }
  return r;
}

ScriptLine formatRarefySpecimensLine(const RarefySpecimensRequest& r) {
  return {std::string(kRarefySpecimensLine) + " metric=" +
              std::string(comparedMetricName(r.metric)) + " draws=" + std::to_string(r.draws) +
              " sizes=" + (r.sizes.empty() ? std::string("all") : sizesText(r.sizes)),
          {}};
}

namespace actions {
namespace {

std::string capitalised(std::string text) {
  // Only an ASCII lower-case first letter is raised; any other text comes back unchanged.
  if (!text.empty() && text[0] >= 'a' && text[0] <= 'z') text[0] = char(text[0] - 'a' + 'A');
  return text;
}

std::vector<double> valuesOf(const RowRef& v) { return {v.data(), v.data() + v.size()}; }

// Figure 5: each group's mean disparity against the number of specimens
// drawn, its 95 percent band dotted, and the common size marked.
void drawSpecimenRarefaction(PlotAxes& axes, const SpecimenRarefaction& r,
                             const std::vector<std::string>& names) {
  // Turning hold off and clearing starts figure 5 blank. The first mean curve is plotted before
  // hold goes on, and every later series adds to it.
  axes.hold(false);
  axes.cla();
  double low = std::numeric_limits<double>::infinity();
  double high = -low;
  for (std::size_t g = 0; g < r.curves.size(); ++g) {
    const RarefactionCurve& curve = r.curves[g];
    // A group with no sizes is skipped but keeps its index, so colours and fallback labels still
    // follow group numbers.
    if (curve.sizes.empty()) continue;
    const std::vector<double> sizes(curve.sizes.begin(), curve.sizes.end());
    Series& mean = axes.plot(sizes, valuesOf(curve.mean), "-o", 4.0);
    axes.hold(true);
    mean.color = groupColor(g);
    mean.label = g < names.size() ? names[g] : "group " + std::to_string(g + 1);
    mean.role = SeriesRole::kSpecimens;
    mean.lineWidth = 1.0;
    for (const RowVector* band : {&curve.lower, &curve.upper}) {
      Series& edge = axes.plot(sizes, valuesOf(*band), ":");
      edge.color = groupColor(g);
      // Only the band edges widen low and high, which set the span of the common-size mark.
      low = std::min(low, band->minCoeff());
      high = std::max(high, band->maxCoeff());
    }
  }
  // If no curve was drawn, low stays above high and the mark is skipped. Otherwise, commonSize 12
  // with bands from 0.01 to 0.05 draws a dashed line at x = 12 from 0.01 to 0.05.
  if (r.commonSize > 0 && low <= high) {
    Series& mark = axes.plot({double(r.commonSize), double(r.commonSize)}, {low, high}, "k--");
    mark.label = "common size, n = " + std::to_string(r.commonSize);
  }
  axes.setTitle("Specimen rarefaction");
  axes.setAxisLabels("Specimens drawn", capitalised(disparityMetricName(r.metric)));
  axes.showLegend(true);
}

}  // namespace

void checkRarefySpecimens(const AnalysisState& s, const RarefySpecimensRequest& request) {
  if (s.count == 0) throw Error("The rarefaction of specimens needs loaded groups; none is loaded");
  checkSpecimenRarefaction(s.groups(), request.draws, request.sizes);
}

void rarefySpecimens(ActionContext& c, const RarefySpecimensRequest& request) {
  const AnalysisState& s = c.state;
  // Refusals come before busy and before any drawing, so a bad request leaves figure 5 as it was.
  checkRarefySpecimens(s, request);
  std::string used;
  const RowVector grandmean = grandMeanFor(s, used);
  c.busy();
  // The qualification is needed: an unqualified name would find this action,
  // actions::rarefySpecimens, and stop there.
  const SpecimenRarefaction r = morvane::rarefySpecimens(
      s.groups(), grandmean, disparityMetricOf(request.metric), request.draws, request.sizes,
      c.runSeed(), c.progress(), c.pooledReestimation());
  drawSpecimenRarefaction(c.ui.figures().figure(5), r, s.names());
  c.ui.plotsChanged();
  c.reportReestimated(specimenRarefactionReport(r, s.names(), used), 1, s.count);
  c.showReplicates([&] { return specimenRarefactionReplicates(r, s.names()); });
  c.done();
}

}  // namespace actions
}  // namespace morvane
