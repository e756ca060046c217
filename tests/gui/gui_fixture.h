// SPDX-License-Identifier: GPL-3.0-or-later
// A window with its session, as the desktop program builds them, for tests
// that drive the window through its controls and menus.
#pragma once

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QSettings>
#include <QProgressDialog>
#include <QTimer>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include <qcustomplot.h>

#include "app/session.h"
#include "batch/batch_runner.h"
#include "disparity/bootstrap.h"
#include "gui/figure_export.h"
#include "gui/in_process_drawing.h"
#include "gui/main_window.h"
#include "gui/qt_ui.h"
#include "gui/window_steps.h"
#include "platform/random.h"
#include "scratch_dir.h"

namespace morvane::gui::testing {

// The curves drawn in a plot, in drawing order.
inline std::vector<QCPCurve*> curves(QCustomPlot* plot) {
  std::vector<QCPCurve*> out;
  for (int i = 0; i < plot->plottableCount(); ++i) {
    if (auto* curve = qobject_cast<QCPCurve*>(plot->plottable(i))) out.push_back(curve);
  }
  return out;
}

// The shape of the override cursor in force, -1 for none.
inline int overrideShape() {
  const QCursor* cursor = QApplication::overrideCursor();
  return cursor == nullptr ? -1 : cursor->shape();
}

using morvane::gui::inProcessDrawing;

// A file's bytes, as a text; empty when it cannot be read.
inline std::string readFile(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

inline std::string apesDir() { return std::string(MORVANE_EXAMPLES_DIR) + "/data/apes/"; }

// Once the next modal dialog runs its loop: answer(dialog). Returns whether a
// dialog was answered (checked after the step that opens it). Nothing is
// answered after this object is gone.
class ModalAnswer {
 public:
  explicit ModalAnswer(std::function<void(QWidget*)> answer) : answer_(std::move(answer)) {
    QTimer::singleShot(0, &context_, [this] {
      if (QWidget* modal = QApplication::activeModalWidget()) {
        answered_ = true;
        answer_(modal);
      }
    });
  }
  bool answered() const { return answered_; }

 private:
  QObject context_;
  std::function<void(QWidget*)> answer_;
  bool answered_ = false;
};

// Cancels the progress dialog of window (the replicates', unless named) the
// moment it shows, with no wait: the cancel is posted as it shows, and the
// run handles it in the events it handles on showing its dialog. The window
// is told to show its progress dialogs at once, so the run is cancelled at
// its first count however fast it goes. Says whether the dialog showed, and
// whether it was modal.
class ProgressCanceller : public QObject {
 public:
  explicit ProgressCanceller(QWidget* window,
                             const QString& name = QStringLiteral("ReplicateProgress"))
      : window_(window), name_(name) {
    window->setProperty("replicateProgressAfterMs", 0);
    window->setProperty("replayProgressAfterMs", 0);
    QApplication::instance()->installEventFilter(this);
  }
  ~ProgressCanceller() override { QApplication::instance()->removeEventFilter(this); }
  bool shown() const { return shown_; }
  bool modal() const { return modal_; }
  // The dialog's title and words as it showed.
  const QString& title() const { return title_; }
  const QString& label() const { return label_; }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    auto* dialog = qobject_cast<QProgressDialog*>(watched);
    if (event->type() == QEvent::Show && dialog != nullptr && !shown_ &&
        dialog->objectName() == name_ && dialog->parentWidget() == window_) {
      shown_ = true;
      modal_ = dialog->windowModality() == Qt::ApplicationModal;
      title_ = dialog->windowTitle();
      label_ = dialog->labelText();
      QMetaObject::invokeMethod(dialog, &QProgressDialog::cancel, Qt::QueuedConnection);
    }
    return false;
  }

 private:
  QWidget* window_;
  QString name_;
  bool shown_ = false;
  bool modal_ = false;
  QString title_, label_;
};

// Replicates run on n threads while this lives, on every core again after:
// on one thread, progress comes after every replicate, so a cancel at the
// first count stops a run after exactly one.
class ReplicateThreads {
 public:
  explicit ReplicateThreads(int n) { setReplicateThreads(n); }
  ~ReplicateThreads() { setReplicateThreads(0); }
  ReplicateThreads(const ReplicateThreads&) = delete;
  ReplicateThreads& operator=(const ReplicateThreads&) = delete;
};

template <class Ui = QtUi>
class WindowFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    QSettings().clear();  // every test starts with the settings of a first run
    folder_ = std::filesystem::current_path();
    ui_ = std::make_unique<Ui>();
    session_ = std::make_unique<Session>(*ui_, random_);
    steps_ = std::make_unique<WindowSteps>(*ui_, *session_, 7);  // the seed of random_
    session_->start();
  }

  void TearDown() override {
    steps_.reset();
    session_.reset();
    ui_.reset();
    // Dialogs change the working folder; the next test starts where this one did.
    std::filesystem::current_path(folder_);
  }

  MainWindow* window() const { return ui_->window(); }

  // The menu entry or control of the window that carries this callback string.
  QObject* carrier(const QString& callback) const {
    const MainWindow* w = window();
    for (QObject* object : w->findChildren<QObject*>()) {
      if (object->property(MainWindow::callbackProperty()).toString() == callback) return object;
    }
    return nullptr;
  }

  // The menu entry of the window named name (its objectName).
  QAction* menuEntry(const char* name) const {
    const MainWindow* w = window();
    return w->findChild<QAction*>(QString::fromLatin1(name));
  }

  // The entries of File > Open recent.
  QList<QAction*> recentEntries() const {
    const MainWindow* w = window();
    return w->findChild<QMenu*>(QStringLiteral("menuRecent"))->actions();
  }

  // Fires the menu entry or button that carries callback, as a click would.
  void fire(const QString& callback) {
    QObject* object = carrier(callback);
    ASSERT_NE(object, nullptr) << "no control carries " << callback.toStdString();
    if (auto* action = qobject_cast<QAction*>(object)) {
      action->trigger();
    } else if (auto* button = qobject_cast<QAbstractButton*>(object)) {
      button->click();
    } else {
      FAIL() << "cannot fire " << callback.toStdString();
    }
  }

  // Loads one ape group through File > Load data file, the dialog answered.
  void loadGroup(const std::string& file) {
    ui_->queueDialogAnswer(apesDir() + file);
    fire("MorvaneSwitch('LoadData')");
    ASSERT_EQ(ui_->queuedDialogAnswers(), 0u);
  }

  QString consoleText() const { return window()->console()->toPlainText(); }

  // Saves the record of the session as folder/session.morvane and replays it
  // with the runner, in this process, with the window's seed, the files it
  // saves going to outputFolder. Returns the runner's status; what it printed
  // goes to said.
  int saveAndReplay(const std::filesystem::path& folder, const std::filesystem::path& outputFolder,
                    std::string* said = nullptr) {
    steps_->saveRecord((folder / "session.morvane").string());
    std::ostringstream out, err;
    BatchOptions options;
    options.script = (folder / "session.morvane").string();
    options.seed = steps_->record()->seed();
    options.outputDir = outputFolder.string();
    const int status = runBatch(options, out, err, inProcessDrawing());
    if (said != nullptr) *said = err.str() + out.str();
    return status;
  }

  // The message boxes the window shows.
  QList<QMessageBox*> messageBoxes() const {
    const MainWindow* w = window();
    return w->findChildren<QMessageBox*>();
  }

  AnalysisState& state() { return session_->switchyard().state(); }

  Random random_{7};
  std::unique_ptr<Ui> ui_;
  std::unique_ptr<Session> session_;
  std::unique_ptr<WindowSteps> steps_;
  std::filesystem::path folder_;
};

}  // namespace morvane::gui::testing
