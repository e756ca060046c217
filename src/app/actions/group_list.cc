// SPDX-License-Identifier: GPL-3.0-or-later
// The group list ("ListLoad"), the stepping of the two active group numbers,
// and the display of an active group ("ShowData1", "ShowData2").
#include <algorithm>
#include <cmath>

#include "app/control_tags.h"
#include "app/group_list_texts.h"
#include "app/actions/actions.h"
#include "app/shape_display.h"
#include "platform/text.h"

namespace morvane::actions {

// "init": no groups, the axes' decorations hidden, no length protocol and no
// kind of grand mean. Everything else is kept.
void init(ActionContext& c) {
  c.state.count = 0;
  c.ui.gca().axisOff();
  c.state.tradmorphactive = false;
  c.state.grandmeantype = 0;
  c.ui.plotsChanged();
}
namespace {

// With no group loaded, or a box that holds no whole number, stepping does
// nothing. The stepped number is kept within the loaded groups on both sides,
// so that a number typed out of range steps back into it.
void step(ActionContext& c, const std::string& numberTag, int direction,
          const std::string& nameTag) {
  const AnalysisState& s = c.state;
  if (s.count == 0) return;
  std::optional<double> read = parseNumber(c.ui.getString(numberTag).first());
  if (!read || !std::isfinite(*read) || *read != std::floor(*read)) return;
  const double n = std::clamp(*read + direction, 1.0, static_cast<double>(s.count));
  const int g = static_cast<int>(n) - 1;
  c.ui.setString(numberTag, ControlText::text(num2str(n)));
  c.ui.setString(nameTag, ControlText::text(activeGroupText(s, g)));
}

void showActive(ActionContext& c, const std::string& tag, const char* style) {
  const int n = c.activeGroup(tag);
  PlotAxes& axes = c.ui.gca();
  const auto g = static_cast<std::size_t>(n - 1);
  showshapeMarkingEstimates(axes, c.state.group(n),
                            g < c.state.estimated.size() ? c.state.estimated[g]
                                                         : std::vector<std::vector<int>>(),
                            style, c.state.name(n), SeriesRole::kSpecimens);
  axes.axisAuto();
  axes.axisEqual();
  c.ui.plotsChanged();
}

}  // namespace

void ListLoad(ActionContext& c) {
  const AnalysisState& st = c.state;
  std::string s;
  if (st.count == 0) {
    s = sprintf("No files loaded \n \n \n");
  } else {
    auto target = [&st](int i) {
      return i < static_cast<int>(st.sizetarget.size()) ? st.sizetarget[i] : 0.0;
    };
    if (target(0) != 0) {
      s = sprintf("1- File: %20s  %3.0i Specimens %2.4f =SizeT",
                  {st.fname[0], st.datam[0], target(0)});
    } else {
      s = sprintf("1- File: %20s  %3.0i Specimens", {st.fname[0], st.datam[0]});
    }
    // Each line is appended to the list ("%s \n..." with the list so far,
    // which would copy the whole list once per group).
    for (int i = 1; i < st.count; ++i) {
      s += " \n";
      if (target(i) != 0) {
        s += sprintf("%2.0i- File: %20s  %3.0i Specimens %2.4f =SizeT",
                     {i + 1, st.fname[i], st.datam[i], target(i)});
      } else {
        s += sprintf("%2.0i- File: %20s  %3.0i Specimens", {i + 1, st.fname[i], st.datam[i]});
      }
    }
  }
  c.report(strcat({s, grandMeanStatusLine(st.grandmeantype)}));
}

void Active1Up(ActionContext& c) { step(c, tags::kActive1Box, +1, tags::kNameBox1); }
void Active1Down(ActionContext& c) { step(c, tags::kActive1Box, -1, tags::kNameBox1); }
void Active2Up(ActionContext& c) { step(c, tags::kActive2Box, +1, tags::kNameBox2); }
void Active2Down(ActionContext& c) { step(c, tags::kActive2Box, -1, tags::kNameBox2); }

void ShowData1(ActionContext& c) { showActive(c, tags::kActive1Box, "bo"); }
void ShowData2(ActionContext& c) { showActive(c, tags::kActive2Box, "ro"); }

}  // namespace morvane::actions
