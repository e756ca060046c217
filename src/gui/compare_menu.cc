// SPDX-License-Identifier: GPL-3.0-or-later
#include "gui/compare_menu.h"

#include <QAction>
#include <QMenu>
#include <QMenuBar>

#include "gui/guide_window.h"
#include "gui/main_window.h"
#include "gui/qt_ui.h"
#include "gui/step_recorder.h"
#include "gui/window_status.h"

namespace morvane::gui {

// The menu is parented to the window, which owns it; a null before action makes insertMenu append
// it at the end of the bar.
CompareMenu::CompareMenu(QtUi& ui, StepRecorder& recorder, WindowStatus& status, QMenuBar* bar,
                         QMenu* before)
    : ui_(ui), recorder_(recorder), status_(status), window_(ui.window()) {
  auto* menu = new QMenu(QStringLiteral("Com&pare"), window_);
  menu->setObjectName(QStringLiteral("menuCompare"));
  bar->insertMenu(before != nullptr ? before->menuAction() : nullptr, menu);
  createActions(menu);
  watchMenuForGuide(menu, window_);
}

void CompareMenu::createActions(QMenu* menu) {
  // Every entry goes through addGuidedEntry with this menu, with its text, object name, tip and
  // guide page given in that order.
  auto add = [menu](const QString& text, const QString& name, const QString& tip,
                    const QString& page) { return addGuidedEntry(menu, text, name, tip, page); };
  QAction* tests = add(QStringLiteral("Pairwise &permutation tests..."),
                       QStringLiteral("actionCompareDisparity"),
                       QStringLiteral("The disparity of every loaded group, and whether each pair "
                                      "differs, by permuting the specimens among the groups"),
                       QStringLiteral("permutation_tests.html"));
  QAction* rarefy = add(QStringLiteral("&Rarefaction of specimens..."),
                        QStringLiteral("actionRarefySpecimens"),
                        QStringLiteral("Each group's disparity with fewer of its specimens, to "
                                       "compare groups of different sizes, in figure 5"),
                        QStringLiteral("specimen_rarefaction.html"));
  // The connections use context_ as their receiver, so they end when this object is destroyed and
  // the lambdas, which capture this, never run on a dead object.
  QObject::connect(tests, &QAction::triggered, &context_, [this] {
    ask(ComparisonDialog::Kind::kPermutationTests, QStringLiteral("Pairwise permutation tests"));
  });
  QObject::connect(rarefy, &QAction::triggered, &context_, [this] {
    ask(ComparisonDialog::Kind::kRarefaction, QStringLiteral("Rarefaction of specimens"));
  });
}

void CompareMenu::ask(ComparisonDialog::Kind kind, const QString& done) {
  ComparisonDialog dialog(kind, window_);
  // The dialog calls the check from accept on the step it has built, so a step the recorder raises
  // an error on keeps the dialog open.
  dialog.setCheck([this](const Step& step) { recorder_.check(step); });
  // A cancelled dialog, or one accepted without a step, runs and records nothing.
  if (dialog.exec() != QDialog::Accepted || !dialog.step()) return;
  // The step is copied out of the dialog's optional before it runs.
  const Step step = *dialog.step();
  window_->runGuarded([&] { recorder_.runSaid(step, status_, done); });
}

}  // namespace morvane::gui
