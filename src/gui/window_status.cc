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

namespace morvane::gui {

WindowStatus::WindowStatus(MainWindow* window, const QtUi& ui, Session& session)
    : window_(window), ui_(ui), session_(session) {
  for (const char* tag : tags::kActiveGroupBoxes) {
    if (auto* box = window_->findChild<QLineEdit*>(QString::fromLatin1(tag))) {
      QObject::connect(box, &QLineEdit::textChanged, &context_, [this] { showActiveGroups(); });
    }
  }
}

void WindowStatus::say(const QString& message) {
  window_->statusBar()->showMessage(message, 10000);
}

WindowStatus::Tally WindowStatus::tally() const {
  return {ui_.consoleLines(), ui_.messagesShown(), ui_.failures()};
}

void WindowStatus::sayEnded(const QString& done, const Tally& before, bool cancelled) {
  QString message = done;
  if (cancelled) {
    message = QStringLiteral("%1: cancelled, nothing changed").arg(done);
  } else if (ui_.failures() != before.failures) {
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
  for (int g = 0; g < s.count && g < 3; ++g) names << QString::fromStdString(s.fname[g]);
  if (s.count > 3) names << QStringLiteral("%1 more").arg(s.count - 3);
  window_->setWindowTitle(s.count == 0 ? QStringLiteral("Morvane")
                                       : QStringLiteral("Morvane - %1").arg(names.join(", ")));
}

void WindowStatus::showActiveGroups() {
  showActiveGroupTips(window_, session_.switchyard().state().names());
}

void WindowStatus::showSeed(std::uint64_t seed) {
  if (seed_ == nullptr) {
    seed_ = new QLabel(window_);
    seed_->setObjectName(QStringLiteral("SeedLabel"));
    seed_->setToolTip(
        QStringLiteral("The seed of the random numbers: a saved session script replays with it"));
    window_->statusBar()->addPermanentWidget(seed_);
  }
  seed_->setText(QStringLiteral("Random seed %1").arg(seed));
}

}  // namespace morvane::gui
