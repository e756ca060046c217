// SPDX-License-Identifier: GPL-3.0-or-later
#include "gui/replay_progress.h"

#include <QCoreApplication>
#include <QProgressDialog>
#include <QVariant>
#include <QWidget>

namespace morvane::gui {

ReplayProgress::ReplayProgress(QWidget* parent, const QString& heading, const QString& name)
    : parent_(parent), heading_(heading), name_(name) {
  // A set window property replayProgressAfterMs replaces the 400 ms default delay before the
  // dialog appears; a value of 0 makes the first update create it at once.
  const QVariant after = parent->property("replayProgressAfterMs");
  showAfterMs_ = after.isValid() ? after.toLongLong() : kShowAfterMs;
  // The delay counts from construction, so any time before the first line counts toward it.
  started_.start();
}

ReplayProgress::~ReplayProgress() = default;

bool ReplayProgress::beforeLine(std::size_t played, std::size_t lines, const std::string& line) {
  played_ = static_cast<int>(played);
  lines_ = static_cast<int>(lines);
  line_ = QString::fromStdString(line);
  // A new line starts with no replicates, so its label leaves out the replicates count until
  // replicates reports a total above 0.
  done_ = total_ = 0;
  return update(true);
}

bool ReplayProgress::replicates(int done, int total) {
  done_ = done;
  total_ = total;
  return update(false);
}

PlayWatch ReplayProgress::watch() {
  // Both callbacks capture this, so the returned PlayWatch must not be called after this object is
  // destroyed.
  return {[this](std::size_t played, std::size_t lines, const std::string& line) {
            return beforeLine(played, lines, line);
          },
          [this](int done, int total) { return replicates(done, total); }};
}

bool ReplayProgress::update(bool newLine) {
  const qint64 now = started_.elapsed();
  // shown is true only on the call that creates the dialog; until the delay passes, each call
  // returns true without touching the UI or handling events.
  const bool shown = !dialog_;
  if (shown) {
    if (now < showAfterMs_) return true;
    dialog_ =
        std::make_unique<QProgressDialog>(QString(), QStringLiteral("Cancel"), 0, lines_, parent_);
    dialog_->setObjectName(name_);
    dialog_->setWindowTitle(QStringLiteral("Morvane"));
    dialog_->setWindowModality(Qt::ApplicationModal);
    dialog_->setMinimumDuration(0);
    // With auto close and auto reset off, reaching the maximum neither hides nor resets the dialog
    // while the play goes on.
    dialog_->setAutoClose(false);
    dialog_->setAutoReset(false);
    dialog_->show();
  }
  // Just shown, its first line and Cancel are handled at once.
  if (shown || newLine || now - updated_ >= kUpdateEveryMs) {
    updated_ = now;
    QString text = heading_.arg(played_ + 1).arg(lines_) + QStringLiteral("\n") + line_;
    if (total_ > 0) text += QStringLiteral("\nReplicates done: %1 of %2").arg(done_).arg(total_);
    dialog_->setLabelText(text);
    dialog_->setValue(played_);
    // Handling events here lets the dialog paint, and lets a Cancel click register before
    // wasCanceled is read.
    QCoreApplication::processEvents();
  }
  return !dialog_->wasCanceled();
}

}  // namespace morvane::gui
