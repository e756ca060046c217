// SPDX-License-Identifier: GPL-3.0-or-later
#include "gui/group_boxes.h"

#include <QLineEdit>

#include <cmath>
#include <optional>
#include <string>

#include "app/control_tags.h"
#include "app/group_list_texts.h"
#include "app/session.h"
#include "gui/main_window.h"
#include "gui/qt_ui.h"
#include "platform/text.h"

namespace morvane::gui {
namespace {

struct NamedBox {
  const char* number;
  const char* name;
};
constexpr NamedBox kNamedBoxes[] = {{tags::kActive1Box, tags::kNameBox1},
                                    {tags::kActive2Box, tags::kNameBox2}};

}  // namespace

GroupBoxes::GroupBoxes(QtUi& ui, Session& session) : ui_(ui), session_(session) {
  for (const NamedBox& box : kNamedBoxes) {
    if (auto* edit = ui_.window()->findChild<QLineEdit*>(QString::fromLatin1(box.number))) {
      QObject::connect(edit, &QLineEdit::textChanged, &context_, [this] { showActiveGroups(); });
    }
  }
  showActiveGroups();
}

void GroupBoxes::stepEnded(int typeBefore) {
  showActiveGroups();
  showGrandMean(typeBefore);
}

void GroupBoxes::showActiveGroups() {
  const AnalysisState& s = session_.switchyard().state();
  for (const NamedBox& box : kNamedBoxes) {
    // The arrows take a whole number only, and keep it within the groups.
    const std::optional<double> n = parseNumber(ui_.getString(box.number).first());
    const bool picks = n && std::isfinite(*n) && *n == std::floor(*n) && *n >= 1.0 &&
                       *n <= static_cast<double>(s.count);
    const ControlText text =
        ControlText::text(picks ? activeGroupText(s, static_cast<int>(*n) - 1) : std::string());
    if (ui_.stringSet(box.name) != text) ui_.setString(box.name, text);
  }
}

void GroupBoxes::showGrandMean(int typeBefore) {
  const int typeNow = session_.switchyard().state().grandmeantype;
  const std::string before = grandMeanStatusLine(typeBefore);
  const std::string now = grandMeanStatusLine(typeNow);
  if (before == now) return;
  // The group list as its action wrote it (a note may follow its closing
  // line); a box the user typed in is theirs.
  const std::optional<ControlText> shown = ui_.stringSet(tags::kResultsBox);
  if (!shown || shown->isList || shown->rows.size() != 1) return;
  std::string text = shown->rows.front();
  const std::size_t at = text.rfind(before);
  if (at == std::string::npos) return;
  const std::size_t end = at + before.size();
  if (end != text.size() && text.compare(end, 2, "\n\n") != 0) return;
  text.replace(at, before.size(), now);
  ui_.setString(tags::kResultsBox, ControlText::text(std::move(text)));
}

}  // namespace morvane::gui
