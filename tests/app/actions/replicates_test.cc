// SPDX-License-Identifier: GPL-3.0-or-later
// The figure of replicates: the histograms' bins, and every run with
// replicates drawing its quantities in figure 6 when asked, without changing
// a report or a draw of the random source.
#include <cmath>
#include <functional>
#include <iterator>
#include <limits>
#include <regex>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "app/app_fixture.h"
#include "app/function_table.h"
#include "app/replicates_plot.h"
#include "app/script_lines.h"

namespace morvane::test {
namespace {

TEST(ReplicateHistogram, BinsHoldEveryFiniteValueOnce) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double inf = std::numeric_limits<double>::infinity();
  struct Case {
    const char* label;
    std::vector<double> values;
    std::size_t bins;
    int notFinite;
  };
  std::vector<double> thousand(1000);
  for (int i = 0; i < 1000; ++i) thousand[std::size_t(i)] = std::sin(i) * 3.0;
  const Case cases[] = {
      {"none", {}, 0, 0},
      {"one value", {2.5}, 1, 0},
      {"equal values", {0.1, 0.1, 0.1}, 1, 0},
      {"all zero", {0.0, 0.0}, 1, 0},
      {"few values take the fewest bins", {1, 2, 3, 4}, 5, 0},
      {"Rice's rule: 2 cube roots of 1000", thousand, 20, 0},
      {"not finite values are counted apart", {1, nan, 2, inf, 3, -inf}, 5, 3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    const Histogram h = histogram(c.values);
    EXPECT_EQ(h.counts.size(), c.bins);
    EXPECT_EQ(h.notFinite, c.notFinite);
    int total = 0;
    for (const int n : h.counts) total += n;
    EXPECT_EQ(total, int(c.values.size()) - c.notFinite);
    // Every finite value lies within the bins' span.
    for (const double v : c.values) {
      if (!std::isfinite(v)) continue;
      EXPECT_GE(v, h.from);
      EXPECT_LE(v, h.from + double(h.counts.size()) * h.width * (1 + 1e-12));
    }
  }
  // The largest value falls in the last bin, the smallest in the first.
  const Histogram h = histogram(std::vector<double>{10, 7.5, 5, 2.5, 0});
  EXPECT_EQ(h.counts, std::vector<int>(5, 1));
  EXPECT_EQ(h.from, 0.0);
  EXPECT_EQ(h.width, 2.0);
}

// The count in each bin of a drawn panel: the bars' outline goes up and along
// each bin in turn.
int replicatesDrawn(const PlotAxes& panel) {
  const Series& bars = panel.series().front();
  int total = 0;
  for (std::size_t i = 1; i + 1 < bars.y.size(); i += 2) total += int(bars.y[i]);
  return total;
}

struct Step {
  const char* run;  // an action, or a function of the table
  bool function;
  std::size_t panels;  // for the six ape groups in two subclades
  int replicates;
};

// The runs with replicates of the window, with BootBox at 1 (100 replicates;
// the hierarchical bootstrap its square), 99 permutations and 40 draws.
const Step kSteps[] = {
    {"BootMeantoGrandMean", false, 1, 100},  {"BootPartialMean", false, 7, 100},
    {"BootSizeMean", false, 1, 100},         {"BootSizePartial", false, 7, 100},
    {"BootTradMean", false, 1, 100},         {"BootSizeMeanTrad", false, 1, 100},
    {"BootDualSizeTrad", false, 2, 100},     {"FooteNNModel", false, 4, 100},
    {"FooteNNModelWithin", false, 4, 100},   {"FooteNNSize", false, 4, 100},
    {"BootCalcHD", false, 9, 100},           {"RarifyOne", false, 1, 100},
    {"BootRMSMean", false, 1, 100},          {"BootPartialOne", false, 1, 100},
    {"BootBending", false, 3, 100},          {kCompareDisparityFunction, true, 15, 99},
    {kRarefySpecimensFunction, true, 6, 40},
};

// Every step in a session of its own over the ape data with the files the
// steps need, figure 6 shown or not; each step's report in order, after
// looking at the session's figures after each step.
// The ape groups loaded with a grand mean, targets, protocol and subclades.
void loadEverythingTheStepsNeed(HeadlessUi& ui, Session& session) {
  ui.queueAnswer(FileChoice{apesFolder(), "groups.chain"});
  session.action("LoadFileList");
  session.action("ComputeGrand");
  for (const auto& [action, file] :
       {std::pair<const char*, const char*>{"LoadTargets", "targets.txt"},
        {"LoadProtocol", "lengths.txt"},
        {"LoadSubClade", "subclades.txt"}}) {
    ui.queueAnswer(FileChoice{apesFolder(), file});
    session.action(action);
  }
  ui.takeEvents();
}

std::vector<std::string> runEveryStep(bool replicates,
                                      const std::function<void(const Step&, HeadlessUi&)>& after) {
  HeadlessUi ui;
  Random random{1};
  Session session{ui, random};
  session.start();
  ui.figures().showReplicates(replicates);
  loadEverythingTheStepsNeed(ui, session);
  random.seed(42);
  std::vector<std::string> reports;
  for (const Step& step : kSteps) {
    SCOPED_TRACE(step.run);
    if (!step.function) {
      session.action(step.run);
    } else if (std::string(step.run) == kCompareDisparityFunction) {
      session.run(CompareDisparityRequest{ComparedMetric::kProcrustesVariance, 99});
    } else {
      session.run(RarefySpecimensRequest{ComparedMetric::kProcrustesVariance, 40, {}});
    }
    for (const HeadlessUi::Event& e : ui.takeEvents()) ADD_FAILURE() << describeEvent(e);
    reports.push_back(ui.getString("ResultsBox").first());
    after(step, ui);
  }
  return reports;
}

TEST(ReplicatesFigure, EveryRunDrawsItsQuantitiesOnlyWhenAskedAndReportsAsBefore) {
  const std::vector<std::string> plain = runEveryStep(false, [](const Step&, HeadlessUi& ui) {
    EXPECT_EQ(ui.figures().all().count(kReplicatesFigure), 0u);
  });
  const std::vector<std::string> shown = runEveryStep(true, [](const Step& step, HeadlessUi& ui) {
    ASSERT_EQ(ui.figures().all().count(kReplicatesFigure), 1u);
    EXPECT_NE(ui.figures().currentNumber(), kReplicatesFigure);
    const PlotAxes& figure = ui.figures().all().at(kReplicatesFigure);
    EXPECT_EQ(figure.title().rfind("Replicates: ", 0), 0u) << figure.title();
    ASSERT_EQ(figure.panels().size(), step.panels);
    for (const PlotAxes& panel : figure.panels()) {
      SCOPED_TRACE(panel.title());
      EXPECT_FALSE(panel.title().empty());
      EXPECT_EQ(replicatesDrawn(panel), step.replicates);
    }
    // Only the first names what the lines are.
    EXPECT_TRUE(figure.panels().front().showsLegend());
    if (step.panels > 1) {
      EXPECT_FALSE(figure.panels().back().showsLegend());
    }
  });
  ASSERT_EQ(plain.size(), std::size(kSteps));
  EXPECT_EQ(shown, plain);
}

// Every run with replicates, at the largest count its setting takes (BootBox
// 10000000, 1000 for the squared count of the hierarchical bootstrap, and
// one more permutation or draw than allowed), refused before anything is
// drawn with a message that names the most it takes; nothing else happens.
TEST(ReplicatesFigure, AnImpossibleCountIsRefusedWithItsLimit) {
  HeadlessUi ui;
  Random random{1};
  Session session{ui, random};
  session.start();
  ui.figures().showReplicates(true);
  loadEverythingTheStepsNeed(ui, session);
  const std::string results = ui.getString("ResultsBox").first();
  // "A run of R replicates of W value(s) each is too large: at most M
  // replicates of W value(s) each fit the 256 MiB a run keeps its values in",
  // M being 2^25 / W.
  const std::regex store(
      "console: A run of ([0-9]+) replicates of ([0-9]+) values? each is too large: at most "
      "([0-9]+) replicates of \\2 values? each fit the 256 MiB a run keeps its values in");
  for (const Step& step : kSteps) {
    SCOPED_TRACE(step.run);
    std::string expected;
    if (!step.function) {
      const bool squared = std::string(step.run) == "BootCalcHD";
      ui.setValue("BootBox", squared ? 1000 : 10'000'000);
      session.action(step.run);
      const std::vector<HeadlessUi::Event> events = ui.takeEvents();
      ASSERT_EQ(events.size(), 1u);
      const std::string said = describeEvent(events[0]);
      std::smatch m;
      ASSERT_TRUE(std::regex_match(said, m, store)) << said;
      EXPECT_EQ(m[1].str(), squared ? "100000000" : "1000000000");
      EXPECT_EQ(std::stoll(m[3].str()), (1LL << 25) / std::stoll(m[2].str()));
    } else {
      if (std::string(step.run) == kCompareDisparityFunction) {
        session.run(CompareDisparityRequest{ComparedMetric::kProcrustesVariance, 10'000'001});
        expected = "console: The number of permutations must be from 1 to 10000000; got 10000001";
      } else {
        session.run(RarefySpecimensRequest{ComparedMetric::kProcrustesVariance, 100'001, {}});
        expected = "console: The number of draws must be from 40 to 100000; got 100001";
      }
      const std::vector<HeadlessUi::Event> events = ui.takeEvents();
      ASSERT_EQ(events.size(), 1u);
      EXPECT_EQ(describeEvent(events[0]), expected);
    }
    EXPECT_EQ(ui.getString("ResultsBox").first(), results);
    EXPECT_EQ(ui.figures().all().count(kReplicatesFigure), 0u);
  }
}

}  // namespace
}  // namespace morvane::test
