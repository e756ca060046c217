// SPDX-License-Identifier: GPL-3.0-or-later
#include "display/plot.h"

#include <array>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "platform/error.h"
#include "test_support.h"

namespace morvane {
namespace {

using testing::expectError;
using testing::kInf;
using testing::kNaN;

using Rgb = std::array<double, 3>;

// The runtime's colour letters.
constexpr Rgb kBlue{0, 0, 1};
// Red, green and blue shares from 0 to 1; parse must give the half and three-quarter values
// exactly, because the tests compare them with EXPECT_EQ.
constexpr Rgb kGreen{0, 0.5, 0};
constexpr Rgb kRed{1, 0, 0};
constexpr Rgb kCyan{0, 0.75, 0.75};
constexpr Rgb kMagenta{0.75, 0, 0.75};
constexpr Rgb kYellow{0.75, 0.75, 0};
constexpr Rgb kBlack{0, 0, 0};
constexpr Rgb kWhite{1, 1, 1};

// One expected parse: the marker '\0' stands for no marker, and the line style "none" for no line.
struct StyleCase {
  std::string text;
  Rgb color;
  char marker;
  std::string lineStyle;
};

// A marker with no line-style letter draws no line ("bo"), while a style with neither gets the
// solid "-" ("", "k"). Letters may come in any order, and "-." or "--" is taken whole before a
// lone "-", as "-.b" and "m--s" show.
TEST(PlotStyle, ParsesStyles) {
  const std::vector<StyleCase> cases = {
      // The styles the program draws with.
      {"bo", kBlue, 'o', "none"},
      {"ro", kRed, 'o', "none"},
      {"k+", kBlack, '+', "none"},
      {"g.", kGreen, '.', "none"},
      {"m+", kMagenta, '+', "none"},
      {"k.", kBlack, '.', "none"},
      {"*", kBlue, '*', "none"},
      {"gs", kGreen, 's', "none"},
      {"k*", kBlack, '*', "none"},
      {"k", kBlack, '\0', "-"},
      // Every colour, marker and line style, in any order.
      {"", kBlue, '\0', "-"},
      {"c^", kCyan, '^', "none"},
      {"yv", kYellow, 'v', "none"},
      {"w<", kWhite, '<', "none"},
      {">", kBlue, '>', "none"},
      {"x", kBlue, 'x', "none"},
      {"d", kBlue, 'd', "none"},
      {"p", kBlue, 'p', "none"},
      {"h", kBlue, 'h', "none"},
      {"r-", kRed, '\0', "-"},
      {"--", kBlue, '\0', "--"},
      {"r:", kRed, '\0', ":"},
      {"-.b", kBlue, '\0', "-."},
      {"r-.", kRed, '\0', "-."},
      {".-", kBlue, '.', "-"},
      {"o-r", kRed, 'o', "-"},
      {"m--s", kMagenta, 's', "--"},
  };
  for (const auto& c : cases) {
    // All cases share one loop, so this names the style in any failure.
    SCOPED_TRACE("style \"" + c.text + "\"");
    const PlotStyle s = PlotStyle::parse(c.text);
    EXPECT_EQ(s.color, c.color);
    EXPECT_EQ(s.marker, c.marker);
    EXPECT_EQ(s.lineStyle, c.lineStyle);
  }
}

// Each error quotes the whole style and names its fault: an unknown letter (the blank in "b o"
// too), a second colour, a second marker or a second line style. Three dashes make two line
// styles.
TEST(PlotStyle, RejectsUnreadableStyles) {
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"bq", "Unreadable plot style \"bq\": \"q\" is not a colour, marker or line style"},
      {"b o", "Unreadable plot style \"b o\": \" \" is not a colour, marker or line style"},
      {"bro", "Unreadable plot style \"bro\": it gives two colours"},
      {"dp", "Unreadable plot style \"dp\": it gives two markers"},
      {"--:", "Unreadable plot style \"--:\": it gives two line styles"},
      {"---", "Unreadable plot style \"---\": it gives two line styles"},
  };
  for (const auto& [text, message] : cases) {
    SCOPED_TRACE(text);
    try {
      PlotStyle::parse(text);
      // Reached only if parse returns instead of throwing an Error.
      ADD_FAILURE() << "no error";
    } catch (const Error& e) {
      EXPECT_EQ(std::string(e.what()), message);
    }
  }
}

// A fresh axes has never been drawn on. A plot stores the points as given, the parsed style and
// the marker size passed in, with a line width of 0.5 and unfilled markers, and marks the axes
// drawn.
TEST(PlotAxes, PlotMakesASeries) {
  PlotAxes axes;
  EXPECT_FALSE(axes.everDrawn());
  const Series& s = axes.plot({1, 2}, {3, 4}, "ro", 3);
  EXPECT_EQ(s.x, (std::vector<double>{1, 2}));
  EXPECT_EQ(s.y, (std::vector<double>{3, 4}));
  EXPECT_EQ(s.color, kRed);
  EXPECT_EQ(s.marker, 'o');
  EXPECT_EQ(s.lineStyle, "none");
  EXPECT_EQ(s.markerSize, 3);
  EXPECT_EQ(s.lineWidth, 0.5);
  EXPECT_FALSE(s.markerFilled);
  EXPECT_TRUE(axes.everDrawn());
}

TEST(PlotAxes, HoldOffReplacesHoldOnAdds) {
  PlotAxes axes;
  // Hold starts off, so this plot replaces the blue series instead of adding to it.
  axes.plot({1}, {1}, "bo");
  axes.plot({2}, {2}, "ro");
  ASSERT_EQ(axes.series().size(), 1u);
  EXPECT_EQ(axes.series()[0].color, kRed);

  // With hold on, each plot is appended after the series already there, in call order.
  axes.hold(true);
  axes.plot({3}, {3}, "k+");
  ASSERT_EQ(axes.series().size(), 2u);
  EXPECT_EQ(axes.series()[0].color, kRed);
  EXPECT_EQ(axes.series()[1].color, kBlack);
  EXPECT_TRUE(axes.isHeld());
}

// A plot without hold resets more than the series: it also clears the title, reversal, equal
// aspect and fixed limits, and makes the axes visible again.
TEST(PlotAxes, HoldOffResetsTheAxesSettings) {
  PlotAxes axes;
  axes.plot({1}, {1}, "bo");
  axes.setTitle("GrandMean");
  axes.axisEqual();
  axes.axisOff();
  axes.setLimits({0, 10, 0, 10});
  axes.reverseAxes(true, true);
  axes.plot({2}, {2}, "ro");
  EXPECT_EQ(axes.title(), "");
  EXPECT_FALSE(axes.isXReversed());
  EXPECT_FALSE(axes.isYReversed());
  EXPECT_FALSE(axes.isEqual());
  EXPECT_TRUE(axes.isVisible());
  EXPECT_FALSE(axes.hasFixedLimits());
}

TEST(PlotAxes, FailedPlotLeavesTheAxesAlone) {
  PlotAxes axes;
  axes.plot({1}, {1}, "bo");
  const std::uint64_t before = axes.revision();
  // Each call fails one check: the style, unequal x and y lengths, a zero marker size or a NaN
  // one. None of them may touch the series or the revision.
  expectError([&] { axes.plot({2}, {2}, "bq"); }, "Unreadable plot style \"bq\"");
  expectError([&] { axes.plot({2, 3}, {2}, "ro"); }, "as many y values as x values");
  expectError([&] { axes.plot({2}, {2}, "ro", 0); }, "A marker size must be a positive number");
  expectError([&] { axes.plot({2}, {2}, "ro", kNaN); }, "A marker size must be a positive number");
  // as_const picks the const series(). Calling the non-const one raises the revision, as
  // EveryChangeBumpsTheRevision shows, and would spoil the check below.
  ASSERT_EQ(std::as_const(axes).series().size(), 1u);
  EXPECT_EQ(std::as_const(axes).series()[0].color, kBlue);
  EXPECT_EQ(axes.revision(), before);
}

TEST(PlotAxes, ClaRemovesSeriesAndTitleOnly) {
  PlotAxes axes;
  axes.hold(true);
  axes.plot({1}, {1}, "bo");
  axes.plot({2}, {2}, "k+");
  axes.setTitle("GrandMean");
  axes.axisEqual();
  axes.axisOff();
  axes.reverseAxes(true, false);
  // cla clears the series, the title and the axis reversal. Hold, equal aspect, hidden axes and
  // the drawn flag all stay, and axisOn afterwards shows the axes again.
  axes.cla();
  EXPECT_TRUE(std::as_const(axes).series().empty());
  EXPECT_EQ(axes.title(), "");
  EXPECT_FALSE(axes.isXReversed());
  EXPECT_TRUE(axes.isHeld());
  EXPECT_TRUE(axes.isEqual());
  EXPECT_FALSE(axes.isVisible());
  EXPECT_TRUE(axes.everDrawn());
  axes.axisOn();
  EXPECT_TRUE(axes.isVisible());
}

// A figure of panels is content like any other: replaced by a plot without
// hold and removed by cla, kept by a plot with hold.
TEST(PlotAxes, PanelsGoAsTheSeriesGo) {
  PlotAxes panel;
  panel.plot({1, 2}, {3, 4}, "r-");
  PlotAxes axes;
  EXPECT_FALSE(axes.everDrawn());
  // Three copies of the panel, laid out in two columns; setting panels counts as drawing.
  axes.setPanels({panel, panel, panel}, 2);
  EXPECT_TRUE(axes.everDrawn());
  EXPECT_EQ(axes.panels().size(), 3u);
  EXPECT_EQ(axes.panelColumns(), 2);
  EXPECT_EQ(axes.panels()[1].series().size(), 1u);
  axes.hold(true);
  // With hold on, a plot adds its series and the three panels stay.
  axes.plot({0}, {0}, "k.");
  EXPECT_EQ(axes.panels().size(), 3u);
  axes.cla();
  EXPECT_TRUE(axes.panels().empty());
  axes.setPanels({panel}, 1);
  axes.hold(false);
  // With hold off, this plot replaces the panels just set, as it would any series.
  axes.plot({0}, {0}, "k.");
  EXPECT_TRUE(axes.panels().empty());
  expectError([&] { axes.setPanels({panel}, 0); }, "at least one column");
}

TEST(PlotAxes, EveryChangeBumpsTheRevision) {
  PlotAxes axes;
  // Captureless lambdas convert to plain function pointers, so each change can be stored by name
  // in one vector.
  const std::vector<std::pair<std::string, void (*)(PlotAxes&)>> changes = {
      {"plot", [](PlotAxes& a) { a.plot({1}, {1}, "bo"); }},
      {"hold", [](PlotAxes& a) { a.hold(true); }},
      {"title", [](PlotAxes& a) { a.setTitle("t"); }},
      {"cla", [](PlotAxes& a) { a.cla(); }},
      {"limits",
       [](PlotAxes& a) {
         a.setLimits({0, 1, 0, 1});
       }},
      {"axis auto", [](PlotAxes& a) { a.axisAuto(); }},
      {"axis equal", [](PlotAxes& a) { a.axisEqual(); }},
      {"axis off", [](PlotAxes& a) { a.axisOff(); }},
      {"axis on", [](PlotAxes& a) { a.axisOn(); }},
      {"reversed axes", [](PlotAxes& a) { a.reverseAxes(true, false); }},
      {"series", [](PlotAxes& a) { a.series(); }},
  };
  // The changes run in turn on the same axes, so each starts from the state the earlier ones left.
  // Even a call to the non-const series() must raise the revision.
  for (const auto& [name, change] : changes) {
    SCOPED_TRACE(name);
    const std::uint64_t before = axes.revision();
    change(axes);
    EXPECT_GT(axes.revision(), before);
  }
  // An axis setting already in force is no change: nothing to redraw.
  const std::uint64_t settled = axes.revision();
  // Each call repeats a state the loop left in force: automatic limits, equal aspect, visible axes
  // and a reversed x axis.
  axes.axisAuto();
  axes.axisEqual();
  axes.axisOn();
  axes.reverseAxes(true, false);
  EXPECT_EQ(axes.revision(), settled);
}

// A reversed axis turns the drawing round, not the data: the series and the
// limits stay as plotted, and a plot with hold keeps the direction.
TEST(PlotAxes, ReversedAxesKeepTheTrueValues) {
  // The points span x from -2 to 3 and y from 5 to 7. The held point (1, 6) lies inside that
  // range, so the limits below come from the first series and are not mirrored.
  PlotAxes axes;
  axes.plot({-2, 3}, {5, 7}, "bo");
  axes.reverseAxes(true, false);
  axes.hold(true);
  axes.plot({1}, {6}, "k+");
  EXPECT_TRUE(axes.isXReversed());
  EXPECT_FALSE(axes.isYReversed());
  EXPECT_EQ(axes.series()[0].x, (std::vector<double>{-2, 3}));
  const Limits limits = axes.limits();
  EXPECT_EQ(limits.xmin, -2);
  EXPECT_EQ(limits.xmax, 3);
  EXPECT_EQ(limits.ymin, 5);
  EXPECT_EQ(limits.ymax, 7);
}

// xs[i] and ys[i] together form one series; expected gives xmin, xmax, ymin, ymax.
struct LimitsCase {
  std::string name;
  std::vector<std::vector<double>> xs;
  std::vector<std::vector<double>> ys;
  Limits expected;
};

// Limits span the finite points, and are 0 to 1 on both axes when none is left. A point is dropped
// whole when its x or y is not finite, so {NaN, 100} and {Inf, -100} leave y at -1 to 2. For a
// single value, x = 10 widens by 5 to give 5 to 15, and y = 0.3 widens by 1 to give -0.7 to 1.3.
TEST(PlotAxes, LimitsFitTheFinitePoints) {
  const std::vector<LimitsCase> cases = {
      {"empty", {}, {}, {0, 1, 0, 1}},
      {"empty series", {{}}, {{}}, {0, 1, 0, 1}},
      {"two series", {{1, 3}, {2}}, {{2, -1}, {0.5}}, {1, 3, -1, 2}},
      {"non-finite points ignored", {{1, kNaN, kInf, 3}}, {{2, 100, -100, -1}}, {1, 3, -1, 2}},
      {"only non-finite points", {{kNaN}}, {{1}}, {0, 1, 0, 1}},
      // A single value v is widened by max(1, |v| / 2) either side.
      {"single point at the origin", {{0}}, {{0}}, {-1, 1, -1, 1}},
      {"single point", {{10}}, {{0.3}}, {5, 15, -0.7, 1.3}},
      {"vertical line", {{0, 0}}, {{-4, 4}}, {-1, 1, -4, 4}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    PlotAxes axes;
    axes.hold(true);
    for (std::size_t i = 0; i < c.xs.size(); ++i) axes.plot(c.xs[i], c.ys[i], "k.");
    const Limits l = axes.limits();
    // EXPECT_DOUBLE_EQ allows for rounding in widened bounds such as -0.7 and 1.3.
    EXPECT_DOUBLE_EQ(l.xmin, c.expected.xmin);
    EXPECT_DOUBLE_EQ(l.xmax, c.expected.xmax);
    EXPECT_DOUBLE_EQ(l.ymin, c.expected.ymin);
    EXPECT_DOUBLE_EQ(l.ymax, c.expected.ymax);
  }
}

// Fixed limits override the fit to the data and survive cla. Only axisAuto returns to fitting the
// points, here 1 to 2, which is not widened because each axis has two distinct values.
TEST(PlotAxes, FixedLimitsUntilAxisAuto) {
  PlotAxes axes;
  axes.plot({1, 2}, {1, 2}, "bo");
  axes.setLimits({-5, 5, -3, 3});
  EXPECT_TRUE(axes.hasFixedLimits());
  EXPECT_EQ(axes.limits().xmin, -5);
  EXPECT_EQ(axes.limits().ymax, 3);
  axes.cla();  // fixed limits survive cla
  EXPECT_TRUE(axes.hasFixedLimits());
  axes.hold(true);
  axes.plot({1, 2}, {1, 2}, "bo");
  axes.axisAuto();
  EXPECT_FALSE(axes.hasFixedLimits());
  EXPECT_EQ(axes.limits().xmin, 1);
  EXPECT_EQ(axes.limits().ymax, 2);
}

// Each case starts from valid 0-to-2 limits. A refused call must keep them, so equal, inverted or
// non-finite bounds never replace good ones.
TEST(PlotAxes, SetLimitsRejectsBadLimits) {
  struct Case {
    std::string name;
    Limits limits;
    std::string message;
  };
  const std::vector<Case> cases = {
      {"x equal", {1, 1, 0, 1}, "need xmin < xmax"},
      {"x reversed", {2, 1, 0, 1}, "need xmin < xmax"},
      {"y equal", {0, 1, 3, 3}, "need ymin < ymax"},
      {"y reversed", {0, 1, 3, 2}, "need ymin < ymax"},
      {"NaN", {kNaN, 1, 0, 1}, "must be finite numbers"},
      {"Inf", {0, kInf, 0, 1}, "must be finite numbers"},
      {"-Inf", {0, 1, -kInf, 1}, "must be finite numbers"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    PlotAxes axes;
    axes.setLimits({0, 2, 0, 2});
    expectError([&] { axes.setLimits(c.limits); }, c.message);
    EXPECT_EQ(axes.limits().xmax, 2);  // the earlier limits stay
  }
}

// A new Figures has figure 1 current. figure(n) makes n current, creating it empty on first use,
// and returns the same object that current() gives.
TEST(Figures, FigureOneIsCurrentAtStart) {
  Figures figures;
  EXPECT_EQ(figures.currentNumber(), 1);
  EXPECT_EQ(figures.all().size(), 1u);
  figures.current().plot({1}, {1}, "bo");

  PlotAxes& two = figures.figure(2);
  EXPECT_EQ(figures.currentNumber(), 2);
  EXPECT_EQ(&figures.current(), &two);
  EXPECT_TRUE(two.series().empty());

  // Going back keeps what figure 1 shows.
  EXPECT_EQ(figures.figure(1).series().size(), 1u);
  EXPECT_EQ(figures.all().size(), 2u);
}

// Zero and negative numbers are refused before anything changes: figure 1 stays current and no
// figure is added.
TEST(Figures, FigureNumberMustBePositive) {
  Figures figures;
  expectError([&] { figures.figure(0); }, "Figure numbers start at 1, got 0");
  expectError([&] { figures.figure(-2); }, "Figure numbers start at 1, got -2");
  EXPECT_EQ(figures.currentNumber(), 1);
  EXPECT_EQ(figures.all().size(), 1u);
}

}  // namespace
}  // namespace morvane
