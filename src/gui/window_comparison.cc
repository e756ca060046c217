// Which groups differ in disparity, and is it sample size: the Compare menu.
// Each entry asks its questions (the measure, the permutations or the draws
// and sizes), then runs as a step of the session, recorded as its script
// line; a long run shows its progress and can be cancelled, as every
// bootstrap can.
#include <QAction>
#include <QMenu>
#include <QMenuBar>

#include "app/session.h"
#include "gui/comparison_dialog.h"
#include "gui/guide_window.h"
#include "gui/main_window.h"
#include "gui/window_steps.h"

namespace morvane::gui {

void WindowSteps::connectComparison(Session& session) {
  MainWindow* w = window_;
  // Among the analyses, before the Figure menu.
  QMenu* figure = w->findChild<QMenu*>(QStringLiteral("menuFigure"));
  auto* menu = new QMenu(QStringLiteral("Com&pare"), w);
  menu->setObjectName(QStringLiteral("menuCompare"));
  w->menuBar()->insertMenu(figure != nullptr ? figure->menuAction() : nullptr, menu);
  auto add = [menu](const QString& text, const QString& name, const QString& tip) {
    return addEntry(menu, text, name, tip);
  };
  QAction* tests = add(QStringLiteral("Pairwise &permutation tests..."),
                       QStringLiteral("actionCompareDisparity"),
                       QStringLiteral("The disparity of every loaded group, and whether each pair "
                                      "differs, by permuting the specimens among the groups"));
  QAction* rarefy = add(QStringLiteral("&Rarefaction of specimens..."),
                        QStringLiteral("actionRarefySpecimens"),
                        QStringLiteral("Each group's disparity with fewer of its specimens, to "
                                       "compare groups of different sizes, in figure 5"));
  linkToGuide(tests, QStringLiteral("permutation_tests.html"));
  linkToGuide(rarefy, QStringLiteral("specimen_rarefaction.html"));
  watchMenuForGuide(menu, w);
  QObject::connect(tests, &QAction::triggered, &context_, [this, &session, w] {
    ComparisonDialog ask(ComparisonDialog::Kind::kPermutationTests, w);
    if (ask.exec() != QDialog::Accepted || !ask.step()) return;
    const Step step = *ask.step();
    w->runGuarded([&] {
      runExplorerStep(session, step, QStringLiteral("Pairwise permutation tests"));
    });
  });
  QObject::connect(rarefy, &QAction::triggered, &context_, [this, &session, w] {
    ComparisonDialog ask(ComparisonDialog::Kind::kRarefaction, w);
    if (ask.exec() != QDialog::Accepted || !ask.step()) return;
    const Step step = *ask.step();
    w->runGuarded([&] {
      runExplorerStep(session, step, QStringLiteral("Rarefaction of specimens"));
    });
  });
}

}  // namespace morvane::gui
