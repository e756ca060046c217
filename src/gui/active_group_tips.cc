// SPDX-License-Identifier: GPL-3.0-or-later
#include "gui/active_group_tips.h"

#include <QAction>
#include <QLineEdit>
#include <QStringList>
#include <QWidget>

#include "gui/guide_window.h"

namespace morvane::gui {
namespace {

constexpr const char* kSlots = "activeGroups";
// Holds each entry's tip as first seen, so that every call builds from it and the groups are never
// appended twice.
constexpr const char* kOwnTip = "ownStatusTip";

// The group a box holds, in the window's words.
QString heldGroup(const QWidget* window, int slot, const std::vector<std::string>& loaded) {
  // A box that is not found reads as empty text and so as no group number.
  const auto* box = window->findChild<QLineEdit*>(QStringLiteral("Active%1Box").arg(slot));
  const QString text = box == nullptr ? QString() : box->text().trimmed();
  bool isNumber = false;
  const int n = text.toInt(&isNumber);
  if (!isNumber) return QStringLiteral("no group number");
  // Group numbers count from 1: with three groups loaded, 4 gives "group 4 (not loaded)".
  if (n < 1 || n > static_cast<int>(loaded.size())) {
    return QStringLiteral("group %1 (not loaded)").arg(n);
  }
  return QStringLiteral("group %1 (%2)").arg(n).arg(QString::fromStdString(loaded[n - 1]));
}

}  // namespace

void showActiveGroupTips(QWidget* window, const std::vector<std::string>& loaded) {
  for (QAction* entry : window->findChildren<QAction*>()) {
    const QString marked = entry->property(kSlots).toString();
    if (marked.isEmpty()) continue;
    // Saved only on the first call; later calls find the property valid and keep it.
    if (!entry->property(kOwnTip).isValid()) entry->setProperty(kOwnTip, entry->statusTip());
    QString tip = entry->property(kOwnTip).toString();
    // The guide's note stays last, after the groups.
    const QString note = entry->property(guideNoteProperty()).toString();
    // The saved tip may already end with the guide's note; it is cut off so that the note can
    // follow the groups.
    if (!note.isEmpty() && tip.endsWith(note)) tip.chop(note.size());
    if (!loaded.empty()) {
      QStringList held;
      // "1 2" yields slots 1 and 2, joined below with " and ".
      for (const QString& slot : marked.split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
        held << heldGroup(window, slot.toInt(), loaded);
      }
      tip += QStringLiteral(": now ") + held.join(QStringLiteral(" and "));
    }
    entry->setStatusTip(tip + note);
  }
}

}  // namespace morvane::gui
