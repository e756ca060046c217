// SPDX-License-Identifier: GPL-3.0-or-later
// The Qt user interface: the controls by tag, the dialogs and messages, the
// console, the pointer, the figures and the progress of long runs.
#include "gui/qt_ui.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QElapsedTimer>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QProgressDialog>
#include <QScreen>
#include <QSettings>
#include <QStringList>
#include <QVariant>

#include <algorithm>
#include <filesystem>
#include <iostream>
#include <memory>

#include <qcustomplot.h>

#include "app/control_tags.h"
#include "app/figure_commands.h"
#include "gui/axes_view.h"
#include "gui/figure_export.h"
#include "gui/figure_window.h"
#include "gui/fish_cursor.h"
#include "gui/main_window.h"
#include "platform/error.h"
#include "platform/text.h"

namespace morvane::gui {
namespace {

QString joined(const ControlText& value) {
  QStringList lines;
  for (const std::string& row : value.rows) lines << qstr(row);
  return lines.join(QLatin1Char('\n'));
}

// "*.*" means any file; other patterns are offered as written.
QString qtFilter(const std::vector<std::string>& filters) {
  QStringList entries;
  for (const std::string& pattern : filters) {
    if (pattern == "*.*" || pattern == "*") {
      entries << QStringLiteral("All files (*)");
    } else if (pattern == "*.chain") {
      entries << QStringLiteral("Chain files (*.chain)");
    } else {
      entries << QStringLiteral("%1 (%1)").arg(qstr(pattern));
    }
  }
  if (entries.isEmpty()) entries << QStringLiteral("All files (*)");
  return entries.join(QStringLiteral(";;"));
}

FileChoice splitPath(const std::string& path) {
  const std::filesystem::path full = std::filesystem::absolute(path);
  std::string folder = full.parent_path().string();
  if (folder.empty() || folder.back() != '/') folder += '/';
  return FileChoice{folder, full.filename().string()};
}

}  // namespace

QtUi::QtUi() : window_(std::make_unique<MainWindow>()) {
  mainView_ = new AxesView(window_->axes());
  mainView_->setNavigable(true);
  if (auto* whole = window_->findChild<QAction*>(QStringLiteral("actionViewWhole"))) {
    QObject::connect(whole, &QAction::triggered, mainView_, &AxesView::showWhole);
  }
  // The View options change how the plots are drawn, not what they hold;
  // they apply to every figure.
  mainView_->setOptions(window_->viewOptions());
  QAction* replicates = window_->replicatesAction();
  figures_.showReplicates(replicates->isChecked());
  QObject::connect(replicates, &QAction::toggled, replicates,
                   [this](bool on) { figures_.showReplicates(on); });
  window_->setViewHandler([this](const ViewOptions& options) {
    mainView_->setOptions(options);
    mainView_->draw(figures_.main());
    for (const auto& [number, figure] : figureWindows_) {
      figure->view()->setOptions(options);
      if (auto axes = figures_.all().find(number); axes != figures_.all().end()) {
        figure->view()->draw(axes->second);
      }
    }
  });
  for (QPlainTextEdit* box : window_->findChildren<QPlainTextEdit*>()) {
    const std::string tag = box->objectName().toStdString();
    QObject::connect(box, &QPlainTextEdit::textChanged, box, [this, tag] {
      if (settingText_) return;
      lastSet_.erase(tag);
      if (tag == tags::kResultsBox && listener_ != nullptr) listener_->resultsEdited();
    });
  }
  // A click in the main plot makes it the figure the Figure menu acts on.
  QObject::connect(window_->axes(), &QCustomPlot::mousePress, window_.get(),
                   [this] { lastFigure_ = 1; });
  // Quitting ends the program: the figure windows close with the main window
  // (none keeps the program running), and the window's size is kept for the
  // next session.
  QObject::connect(window_.get(), &MainWindow::closed, window_.get(), [this] {
    if (restored_) QSettings().setValue(QStringLiteral("geometry"), window_->saveGeometry());
    for (const auto& [number, figure] : figureWindows_) figure->close();
  });
  plotsChanged();
}

QtUi::~QtUi() {
  if (overrideCursor_) QApplication::restoreOverrideCursor();
}

QWidget* QtUi::control(const std::string& tag) const {
  QWidget* widget = tag.empty() ? nullptr : window_->findChild<QWidget*>(qstr(tag));
  if (widget == nullptr) throw Error("The window has no control tagged \"" + tag + "\"");
  return widget;
}

ControlText QtUi::getString(const std::string& tag) {
  QWidget* widget = control(tag);
  if (auto* box = qobject_cast<QPlainTextEdit*>(widget)) {
    if (auto it = lastSet_.find(tag); it != lastSet_.end()) return it->second;
    const QString text = box->toPlainText();
    if (text.isEmpty()) return ControlText::text("");
    std::vector<std::string> rows;
    for (const QString& line : text.split(QLatin1Char('\n'))) rows.push_back(line.toStdString());
    return ControlText::list(std::move(rows));
  }
  if (auto* edit = qobject_cast<QLineEdit*>(widget))
    return ControlText::text(edit->text().toStdString());
  if (auto* combo = qobject_cast<QComboBox*>(widget)) {
    std::vector<std::string> rows;
    for (int i = 0; i < combo->count(); ++i) rows.push_back(combo->itemText(i).toStdString());
    return ControlText::list(std::move(rows));
  }
  if (auto* button = qobject_cast<QAbstractButton*>(widget)) {
    return ControlText::text(button->text().toStdString());
  }
  if (auto* label = qobject_cast<QLabel*>(widget))
    return ControlText::text(label->text().toStdString());
  throw Error("The control tagged \"" + tag + "\" has no String");
}

std::optional<ControlText> QtUi::stringSet(const std::string& tag) const {
  const auto it = lastSet_.find(tag);
  if (it == lastSet_.end()) return std::nullopt;
  return it->second;
}

void QtUi::setString(const std::string& tag, const ControlText& value) {
  QWidget* widget = control(tag);
  if (auto* box = qobject_cast<QPlainTextEdit*>(widget)) {
    settingText_ = true;
    box->setPlainText(joined(value));
    settingText_ = false;
    lastSet_[tag] = value;
  } else if (auto* edit = qobject_cast<QLineEdit*>(widget)) {
    edit->setText(value.rows.empty() ? QString() : qstr(value.rows.front()));
  } else if (auto* combo = qobject_cast<QComboBox*>(widget)) {
    combo->clear();
    combo->addItems(joined(value).split(QLatin1Char('\n')));
  } else if (auto* button = qobject_cast<QAbstractButton*>(widget)) {
    button->setText(joined(value));
  } else if (auto* label = qobject_cast<QLabel*>(widget)) {
    label->setText(joined(value));
  } else {
    throw Error("The control tagged \"" + tag + "\" has no String");
  }
}

namespace {

// The Value of entry i of a list: the Value the entry carries when the list's
// entries carry theirs (the replicate list, which also takes counts asked
// for), else i + 1. An entry of such a list that carries none ("Other...")
// has no Value.
std::optional<double> entryValue(const QComboBox* list, int i) {
  const QVariant carried = list->itemData(i, MainWindow::valueRole());
  if (carried.isValid()) return carried.toDouble();
  for (int j = 0; j < list->count(); ++j) {
    if (list->itemData(j, MainWindow::valueRole()).isValid()) return std::nullopt;
  }
  return i + 1;
}

// The Values of a list, as "1 to 20, 50".
std::string entryValues(const QComboBox* list) {
  std::vector<double> values;
  for (int i = 0; i < list->count(); ++i) {
    if (std::optional<double> v = entryValue(list, i)) values.push_back(*v);
  }
  std::string text;
  for (std::size_t i = 0; i < values.size();) {
    std::size_t end = i;
    while (end + 1 < values.size() && values[end + 1] == values[end] + 1) ++end;
    if (!text.empty()) text += ", ";
    text += num2str(values[i]);
    if (end > i) text += " to " + num2str(values[end]);
    i = end + 1;
  }
  return text.empty() ? "none" : text;
}

}  // namespace

double QtUi::getValue(const std::string& tag) {
  QWidget* widget = control(tag);
  if (auto* combo = qobject_cast<QComboBox*>(widget)) {
    const int i = combo->currentIndex();
    return i < 0 ? 0.0 : entryValue(combo, i).value_or(0.0);
  }
  if (auto* button = qobject_cast<QAbstractButton*>(widget)) {
    return button->isCheckable() && button->isChecked() ? 1.0 : 0.0;
  }
  return 0.0;
}

void QtUi::setValue(const std::string& tag, double value) {
  QWidget* widget = control(tag);
  if (auto* combo = qobject_cast<QComboBox*>(widget)) {
    for (int i = 0; i < combo->count(); ++i) {
      if (entryValue(combo, i) == value) {
        combo->setCurrentIndex(i);
        return;
      }
    }
    throw Error("The control tagged \"" + tag + "\" has items of the Values " + entryValues(combo) +
                "; it cannot take the Value " + num2str(value));
  } else if (auto* button = qobject_cast<QAbstractButton*>(widget)) {
    if (button->isCheckable()) button->setChecked(value != 0.0);
  }
}

void QtUi::showMessage(const std::string& text, bool error) {
  auto* box = new QMessageBox(error ? QMessageBox::Critical : QMessageBox::Information,
                              error ? QStringLiteral("Error") : QStringLiteral("Morvane"),
                              qstr(text), QMessageBox::Ok, window_.get());
  box->setObjectName(error ? QStringLiteral("errordlg") : QStringLiteral("msgbox"));
  box->setAttribute(Qt::WA_DeleteOnClose);
  box->setModal(false);
  box->setWindowModality(Qt::NonModal);
  box->show();
  ++messagesShown_;
}

void QtUi::msgbox(const std::string& text) { showMessage(text, false); }

void QtUi::showError(const std::string& text) { showMessage(text, true); }

void QtUi::queueDialogAnswer(std::optional<std::string> path) {
  answers_.push_back(std::move(path));
}

std::optional<FileChoice> QtUi::fileDialog(bool save, const std::vector<std::string>& filters,
                                           const std::string& title) {
  lastDialogTitle_ = title;
  lastDialogFilter_ = qtFilter(filters).toStdString();
  std::optional<FileChoice> choice;
  if (!answers_.empty()) {
    const std::optional<std::string> answer = answers_.front();
    answers_.pop_front();
    if (answer) choice = splitPath(*answer);
  } else {
    // The user chooses with the ordinary pointer.
    inDialog_ = true;
    updateBusy();
    // The first dialog of a session opens where the last one was left.
    static bool first = true;
    const QString remembered = QSettings().value(QStringLiteral("lastFolder")).toString();
    const QString start = first && !remembered.isEmpty() && QDir(remembered).exists()
                              ? remembered
                              : QDir::currentPath();
    first = false;
    // Each question opens on the filter its user chose the last time it was
    // answered (the first filter until then).
    const QString filterKey = QStringLiteral("fileFilter/") + qstr(title);
    const QString all = qtFilter(filters);
    QString filter = QSettings().value(filterKey).toString();
    if (!all.split(QStringLiteral(";;")).contains(filter)) filter.clear();
    const QString path =
        save ? QFileDialog::getSaveFileName(window_.get(), qstr(title), start, all, &filter)
             : QFileDialog::getOpenFileName(window_.get(), qstr(title), start, all, &filter);
    if (!path.isEmpty()) {
      choice = splitPath(path.toStdString());
      if (!filter.isEmpty()) QSettings().setValue(filterKey, filter);
    }
    inDialog_ = false;
    updateBusy();
  }
  // A figure file gets its extension when the name has none: the file
  // written, and so the answer recorded, is the one with it.
  if (save && choice) {
    if (title == kEpsDialogTitle) choice = splitPath(epsFileName(choice->path()));
    for (FigureFormat f : {FigureFormat::kEps, FigureFormat::kSvg, FigureFormat::kPng}) {
      if (title == figureDialogTitle(f)) choice = splitPath(withExtension(choice->path(), f));
    }
  }
  if (choice) QSettings().setValue(QStringLiteral("lastFolder"), qstr(choice->folder));
  if (listener_ != nullptr) listener_->fileChosen(choice);
  return choice;
}

std::optional<FileChoice> QtUi::uigetfile(const std::vector<std::string>& filters,
                                          const std::string& title) {
  return fileDialog(false, filters, title);
}

std::optional<FileChoice> QtUi::uiputfile(const std::vector<std::string>& filters,
                                          const std::string& title) {
  return fileDialog(true, filters, title);
}

namespace {

// A console line in the window's own words: the controls by their labels.
QString inWindowWords(const std::string& line) {
  QString text = QString::fromStdString(line);
  static const std::pair<const char*, const char*> kLabels[] = {
      {"Active1Box and Active2Box both hold", "Group 1 and Group 2 both hold"},
      {"Active1Box holds", "Group 1 holds"},
      {"Active2Box holds", "Group 2 holds"},
      {"BootBox holds", "Bootstrap replicates holds"},
  };
  for (const auto& [tag, label] : kLabels) {
    text.replace(QLatin1String(tag), QLatin1String(label));
  }
  return text;
}

}  // namespace

void QtUi::console(const std::string& line) {
  QPlainTextEdit* pane = window_->console();
  pane->appendPlainText(inWindowWords(line));
  ++consoleLines_;
  pane->ensureCursorVisible();
  if (echoConsole_) std::cout << inWindowWords(line).toStdString() << std::endl;
}

void QtUi::actionFailed(const std::string& message) {
  ++failures_;
  lastFailure_ = inWindowWords(message).toStdString();
  console(message);
}

void QtUi::setPointer(Pointer p) {
  pointer_ = p;
  applyCursor();
}

void QtUi::applyCursor() {
  switch (pointer_) {
    case Pointer::Watch: break;
    case Pointer::Arrow: window_->setCursor(Qt::ArrowCursor); break;
    case Pointer::Fish: window_->setCursor(fishCursor()); break;
  }
  updateBusy();
}

void QtUi::setStepBusy(bool busy) {
  stepBusy_ = busy;
  updateBusy();
}

// The watch is one override cursor over every window of the program, on
// while an action asks for it or a step of the window works (but not while a
// file dialog waits for the user). When it comes on, the events are processed
// once so that the window system shows it before the work starts (no user
// input is taken meanwhile).
void QtUi::updateBusy() {
  const bool busy = pointer_ == Pointer::Watch || (stepBusy_ && !inDialog_);
  if (busy == overrideCursor_) return;
  overrideCursor_ = busy;
  if (busy) {
    QApplication::setOverrideCursor(QCursor(Qt::WaitCursor));
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
  } else {
    QApplication::restoreOverrideCursor();
  }
}

namespace {

// Keeps the whole of window on its screen (it may have been moved off it, or
// be larger than it), centred there when centre is set.
void keepOnScreen(QWidget* window, bool centre) {
  QScreen* screen = window->screen();
  if (screen == nullptr) return;
  const QRect available = screen->availableGeometry();
  QRect frame = window->frameGeometry();
  if (centre) frame.moveCenter(available.center());
  if (frame.width() > available.width() || frame.height() > available.height()) {
    window->resize(std::min(window->width(), available.width() - 40),
                   std::min(window->height(), available.height() - 60));
    frame = window->frameGeometry();
  }
  frame.moveLeft(std::clamp(frame.left(), available.left(),
                            std::max(available.left(), available.right() - frame.width())));
  frame.moveTop(std::clamp(frame.top(), available.top(),
                           std::max(available.top(), available.bottom() - frame.height())));
  window->move(frame.topLeft());
}

// A figure of panels gets room for them: about 230 by 190 pixels a panel,
// in the figure's grid of columns (never smaller than the window is).
void fitPanels(QWidget* window, const PlotAxes& axes) {
  const int count = static_cast<int>(axes.panels().size());
  if (count == 0) return;
  const int columns = std::max(1, axes.panelColumns());
  const int rows = (count + columns - 1) / columns;
  window->resize(std::max(window->width(), columns * 230 + 40),
                 std::max(window->height(), rows * 190 + 70));
}

}  // namespace

void QtUi::plotsChanged() {
  // Windows of figures that no longer exist go away.
  for (auto it = figureWindows_.begin(); it != figureWindows_.end();) {
    if (figures_.all().count(it->first) == 0) {
      drawnRevision_.erase(it->first);
      it = figureWindows_.erase(it);
    } else {
      ++it;
    }
  }
  for (const auto& [number, axes] : figures_.all()) {
    auto drawn = drawnRevision_.find(number);
    if (drawn != drawnRevision_.end() && drawn->second == axes.revision()) continue;
    if (number == 1) {
      mainView_->draw(axes);
      if (drawn != drawnRevision_.end()) lastFigure_ = 1;
    } else {
      if (!axes.everDrawn()) continue;
      std::unique_ptr<FigureWindow>& figure = figureWindows_[number];
      if (!figure) {
        figure = std::make_unique<FigureWindow>(number);
        figure->view()->setOptions(mainView_->options());
        QObject::connect(figure.get(), &FigureWindow::command,
                         [this](int n, const QString& callback) {
                           if (listener_ != nullptr)
                             listener_->figureCommand(n, callback.toStdString());
                         });
        QObject::connect(figure.get(), &FigureWindow::clicked, [this](int n) { lastFigure_ = n; });
        // Closing the window closes the figure; the window itself goes at the
        // next redraw, outside its own event.
        QObject::connect(figure.get(), &FigureWindow::closed, [this](int n) {
          figures_.close(n);
          drawnRevision_.erase(n);
        });
      }
      figure->view()->draw(axes);
      fitPanels(figure.get(), axes);
      figure->show();
      keepOnScreen(figure.get(), false);
      figure->raise();
      // The figure just drawn is the one in front: the figure commands act on it.
      lastFigure_ = number;
    }
    drawnRevision_[number] = axes.revision();
  }
}

void QtUi::openMainWindow() {
  MainWindow* window = window_.get();
  if (!restored_) {
    restored_ = true;
    const QByteArray geometry = QSettings().value(QStringLiteral("geometry")).toByteArray();
    if (!geometry.isEmpty()) window->restoreGeometry(geometry);
  }
  const bool first = !window->isVisible();
  if (window->isMinimized()) window->showNormal();
  window->show();
  keepOnScreen(window, first);
  window->raise();
  window->activateWindow();
}

ReplicateProgress QtUi::replicateProgress() {
  // Shown after this long; a shorter run shows nothing and handles no events.
  // The window's property replicateProgressAfterMs, when set, says how soon
  // (the tests show it at once).
  constexpr qint64 kShowAfterMs = 400;
  constexpr qint64 kUpdateEveryMs = 50;
  struct State {
    QElapsedTimer started;
    qint64 showAfterMs = kShowAfterMs;
    qint64 updated = 0;
    std::unique_ptr<QProgressDialog> dialog;
  };
  auto state = std::make_shared<State>();
  QWidget* parent = window_.get();
  const QVariant after = parent->property("replicateProgressAfterMs");
  if (after.isValid()) state->showAfterMs = after.toLongLong();
  state->started.start();
  const QString unit = stepUnit_.isEmpty() ? QStringLiteral("replicates") : stepUnit_;
  const QString title = stepName_.isEmpty() ? QStringLiteral("Morvane")
                                            : QStringLiteral("%1 - Morvane").arg(stepName_);
  return [this, state, parent, unit, title](int done, int total) {
    const qint64 now = state->started.elapsed();
    const bool shown = !state->dialog;
    if (shown) {
      if (now < state->showAfterMs || done >= total) return true;
      state->dialog =
          std::make_unique<QProgressDialog>(QStringLiteral("Running the %1...").arg(unit),
                                            QStringLiteral("Cancel"), 0, total, parent);
      state->dialog->setObjectName(QStringLiteral("ReplicateProgress"));
      state->dialog->setWindowTitle(title);
      state->dialog->setWindowModality(Qt::ApplicationModal);
      state->dialog->setMinimumDuration(0);
      state->dialog->setAutoClose(false);
      state->dialog->setAutoReset(false);
      state->dialog->show();
    }
    // Just shown, its first count and Cancel are handled at once.
    if (shown || done >= total || now - state->updated >= kUpdateEveryMs) {
      state->updated = now;
      state->dialog->setLabelText(QStringLiteral("%1 done: %2 of %3")
                                      .arg(unit.left(1).toUpper() + unit.mid(1))
                                      .arg(done)
                                      .arg(total));
      state->dialog->setValue(done);
      QCoreApplication::processEvents();
    }
    const bool go = !state->dialog->wasCanceled();
    if (!go && listener_ != nullptr) listener_->replicatesCancelled();
    if (done >= total) state->dialog->hide();
    return go;
  };
}

// Every figure is exported as the window shows it, with the View options.
ViewOptions QtUi::exportOptions() const { return mainView_->options(); }

void QtUi::copyToClipboard(const PlotAxes& axes) {
  gui::copyToClipboard(axes, kExportSize, exportOptions());
}

std::string QtUi::epsFileName(const std::string& path) {
  return withExtension(path, FigureFormat::kEps);
}

std::string QtUi::withExtension(const std::string& path, FigureFormat format) {
  return std::filesystem::path(path).extension().empty() ? path + figureExtension(format) : path;
}

void QtUi::writeEps(const PlotAxes& axes, const std::string& path) {
  gui::writeEps(axes, epsFileName(path), kExportSize, exportOptions());
}

void QtUi::writeFigure(const PlotAxes& axes, const std::string& path, FigureFormat format) {
  const std::string file = withExtension(path, format);
  switch (format) {
    case FigureFormat::kEps: gui::writeEps(axes, file, kExportSize, exportOptions()); break;
    case FigureFormat::kSvg: gui::writeSvg(axes, file, kExportSize, exportOptions()); break;
    case FigureFormat::kPng: gui::writePng(axes, file, kExportSize, exportOptions()); break;
  }
}

int QtUi::targetFigure() const {
  FigureWindow* window = figureWindow(lastFigure_);
  return window != nullptr && window->isVisible() && figures_.all().count(lastFigure_) != 0
             ? lastFigure_
             : 1;
}

FigureWindow* QtUi::figureWindow(int n) const {
  auto it = figureWindows_.find(n);
  return it == figureWindows_.end() ? nullptr : it->second.get();
}

QCustomPlot* QtUi::axesWidget(int figure) const {
  if (figure == 1) return window_->axes();
  FigureWindow* window = figureWindow(figure);
  return window == nullptr ? nullptr : window->axes();
}

}  // namespace morvane::gui
