// SPDX-License-Identifier: GPL-3.0-or-later
#include "gui/window_status.h"

#include <QLabel>
#include <QLineEdit>
#include <QStatusBar>
#include <QStringList>

#include "app/control_tags.h"
#include "app/session.h"
#include "gui/active_group_tips.h"
#include "gui/main_window.h"
#include "gui/qt_ui.h"
#include "gui/step_recorder.h"
#include "report/grand_mean_replaced.h"

namespace morvane::gui {

WindowStatus::WindowStatus(MainWindow* window, const QtUi& ui, Session& session)
    : window_(window), ui_(ui), session_(session) {
  // Each tag in tags::kActiveGroupBoxes names a line edit of the window, and a tag with no such
  // child is skipped. Any text change, whether typed or set by code, refreshes the active-group
  // tips. The connection is owned by context_, so it ends with this object.
  for (const char* tag : tags::kActiveGroupBoxes) {
    if (auto* box = window_->findChild<QLineEdit*>(QString::fromLatin1(tag))) {
      QObject::connect(box, &QLineEdit::textChanged, &context_, [this] { showActiveGroups(); });
    }
  }
}

void WindowStatus::say(const QString& message) {
  window_->statusBar()->showMessage(message, 10000);
}

// The counts go in field order (console lines, message boxes, failures); sayEnded compares the
// current counts against such a snapshot.
WindowStatus::Tally WindowStatus::tally() const {
  return {ui_.consoleLines(), ui_.messagesShown(), ui_.failures()};
}

void WindowStatus::sayEnded(const QString& done, const Tally& before, bool cancelled) {
  QString message = done;
  // The checks run in order: a cancel wins over a failure, and a failure wins over a shown message
  // box. When none of them changed, done is said as it stands.
  if (cancelled) {
    message = QStringLiteral("%1: cancelled, nothing changed").arg(done);
  } else if (ui_.failures() != before.failures) {
    // Only the first line of the trimmed last failure goes into the message. When there is no
    // newline, indexOf gives -1 and left(-1) keeps the whole text.
    const QString text = QString::fromStdString(ui_.lastFailure()).trimmed();
    message =
        QStringLiteral("%1: failed: %2").arg(done, text.left(text.indexOf(QLatin1Char('\n'))));
  } else if (ui_.messagesShown() != before.messages) {
    message = QStringLiteral("%1: not done (see the message)").arg(done);
  }
  say(message);
}

void WindowStatus::showTitle() {
  const AnalysisState& s = session_.switchyard().state();
  QStringList names;
  // At most three group names are shown, so five groups give "Morvane - a, b, c, 2 more".
  for (int g = 0; g < s.count && g < 3; ++g) names << QString::fromStdString(s.fname[g]);
  if (s.count > 3) names << QStringLiteral("%1 more").arg(s.count - 3);
  window_->setWindowTitle(s.count == 0 ? QStringLiteral("Morvane")
                                       : QStringLiteral("Morvane - %1").arg(names.join(", ")));
}

void WindowStatus::showActiveGroups() {
  showActiveGroupTips(window_, session_.switchyard().state().names());
}

void WindowStatus::showSeed(std::uint64_t seed) {
  // The label is created on the first call and reused after that; it is parented to the window and
  // kept at the status bar's right.
  if (seed_ == nullptr) {
    seed_ = new QLabel(window_);
    seed_->setObjectName(QStringLiteral("SeedLabel"));
    seed_->setToolTip(
        QStringLiteral("The seed of the random numbers: a saved session script replays with it"));
    window_->statusBar()->addPermanentWidget(seed_);
  }
  seed_->setText(QStringLiteral("Random seed %1").arg(seed));
}

void WindowStatus::showGrandMean(const GrandMeanStep& step) {
  if (grandMean_ == nullptr) {
    grandMean_ = new QLabel(window_);
    grandMean_->setObjectName(QStringLiteral("GrandMeanLabel"));
    window_->statusBar()->addPermanentWidget(grandMean_);
  }
  const AnalysisState& s = session_.switchyard().state();
  // setsKind is true when the step changed the grand mean's effect or left it with a type other
  // than the one it found.
  const bool setsKind = step.effect != GrandMeanEffect::kKeeps ||
                        step.typeBefore != s.grandmeantype;
  // Three cases, in order. With no grand mean, any replacement is forgotten. A new kind also
  // forgets it and, for type 3, takes the chosen file. A step that only replaced the grand mean
  // records its own name. Any other step keeps the previous replacedBy_.
  if (!s.hasGrandMean()) {
    replacedBy_.clear();
  } else if (setsKind) {
    replacedBy_.clear();
    // meanFile_ changes only here, so a later type other than 3 leaves the old name in place until
    // type 3 comes back.
    if (s.grandmeantype == 3) meanFile_ = QString::fromStdString(step.chosenFile);
  } else if (step.replaced != 0) {
    replacedBy_ = QString::fromStdString(step.step);
  }
  QString kind;
  // Without a grand mean the type counts as 0, so the kind comes from grandMeanKindWords(0), or
  // falls back to "none" when that is empty.
  const int type = s.hasGrandMean() ? s.grandmeantype : 0;
  if (type == 3) {
    kind = meanFile_.isEmpty() ? QStringLiteral("loaded from a file")
                               : QStringLiteral("loaded from %1").arg(meanFile_);
  } else if (const std::string words = grandMeanKindWords(type); !words.empty()) {
    kind = QString::fromStdString(words);
  } else {
    kind = QStringLiteral("none");
  }
  if (replacedBy_.isEmpty()) {
    grandMean_->setText(QStringLiteral("Grand mean: %1").arg(kind));
    grandMean_->setToolTip(QStringLiteral("The grand mean the analyses measure against"));
  } else {
    grandMean_->setText(
        QStringLiteral("Grand mean: replaced by %1 (was %2)").arg(replacedBy_, kind));
    grandMean_->setToolTip(
        QStringLiteral("%1 replaced the grand mean %2 with the consensus of its group means; "
                       "the group list still names the grand mean as it was computed")
            .arg(replacedBy_, kind));
  }
}

}  // namespace morvane::gui
