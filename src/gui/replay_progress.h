// SPDX-License-Identifier: GPL-3.0-or-later
// The progress of a script played in the window: a modal dialog shown once
// the play has taken a moment, naming the line being played and counting its
// replicates, with a Cancel that stops the play after that line. A short play
// shows nothing and handles no events.
#pragma once

#include <QElapsedTimer>
#include <QString>

#include <memory>

#include "batch/batch_runner.h"

class QProgressDialog;
class QWidget;

namespace morvane::gui {

class ReplayProgress {
 public:
  // heading: the dialog's first line, with %1 for the line's number (from 1)
  // and %2 for the number of lines. name: the dialog's object name. The
  // window's property replayProgressAfterMs, when set, says how soon the
  // dialog shows (the tests show it at once).
  ReplayProgress(QWidget* parent, const QString& heading, const QString& name);
  ~ReplayProgress();
  ReplayProgress(const ReplayProgress&) = delete;
  ReplayProgress& operator=(const ReplayProgress&) = delete;

  // Told before each line (how many were played before it, how many there
  // are, the line) and during its replicates; false once Cancel is pressed.
  bool beforeLine(std::size_t played, std::size_t lines, const std::string& line);
  bool replicates(int done, int total);
  // Both, for the runner's play.
  PlayWatch watch();

 private:
  static constexpr qint64 kShowAfterMs = 400;
  static constexpr qint64 kUpdateEveryMs = 50;

  bool update(bool newLine);

  QWidget* parent_;
  QString heading_, name_;
  qint64 showAfterMs_;
  QElapsedTimer started_;
  qint64 updated_ = 0;
  std::unique_ptr<QProgressDialog> dialog_;
  int played_ = 0, lines_ = 0, done_ = 0, total_ = 0;
  QString line_;
};

}  // namespace morvane::gui
