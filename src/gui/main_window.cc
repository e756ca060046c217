// SPDX-License-Identifier: GPL-3.0-or-later
#include "gui/main_window.h"

#include <QAbstractButton>
#include <QAction>
#include <QCloseEvent>
#include <QComboBox>
#include <QFontDatabase>
#include <QInputDialog>
#include <QKeyEvent>
#include <QKeySequence>
#include <QIntValidator>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QSettings>
#include <QTextDocument>

#include <qcustomplot.h>

#include <utility>

#include "app/step.h"
#include "disparity/bootstrap.h"
#include "gui/figure_menu.h"
#include "gui/guide_window.h"
#include "gui/help_menu.h"
#include "gui/replicates_dialog.h"
#include "ui_Morvane.h"

namespace morvane::gui {
namespace {

QString callbackOf(const QObject* object) {
  return object->property(MainWindow::callbackProperty()).toString();
}

}  // namespace

MainWindow::MainWindow(QWidget* parent) : QMainWindow(parent), ui_(new Ui::MorvaneWindow) {
  ui_->setupUi(this);

  // The reports are tables: a fixed-pitch font, whatever the system has.
  QFont fixed = QFontDatabase::systemFont(QFontDatabase::FixedFont);
  fixed.setPointSize(ui_->ResultsBox->font().pointSize());
  ui_->ResultsBox->setFont(fixed);
  ui_->ConsoleBox->setFont(fixed);
  // A name box shows three lines: file name, specimens, landmarks.
  for (QPlainTextEdit* box : {ui_->NameBox1, ui_->NameBox2}) {
    box->setFont(fixed);
    const int margin = static_cast<int>(box->document()->documentMargin());
    box->setFixedHeight(3 * QFontMetrics(fixed).lineSpacing() + 2 * margin + 2 * box->frameWidth() +
                        2);
  }
  ui_->ConsoleBox->setMaximumBlockCount(5000);
  // The console wraps too, so a long message is read whole, from its start.
  ui_->ConsoleBox->setLineWrapMode(QPlainTextEdit::WidgetWidth);
  ui_->ConsoleBox->setWordWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
  // Long report lines wrap at the box's width. Wrapping is display only: the
  // lines the box holds, and saves, are the report's own.
  ui_->ResultsBox->setLineWrapMode(QPlainTextEdit::WidgetWidth);
  ui_->ResultsBox->setWordWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
  // Tab moves on from a text box, as from every other control; Ctrl+Tab types
  // a tab in the results box.
  for (QPlainTextEdit* box : findChildren<QPlainTextEdit*>()) box->setTabChangesFocus(true);
  ui_->ResultsBox->installEventFilter(this);
  // A group number is a whole number: the boxes take nothing else as typed
  // (a session script can still set any text, and the actions check it).
  for (QLineEdit* box : {ui_->Active1Box, ui_->Active2Box}) {
    box->setValidator(new QIntValidator(0, 999999, box));
  }
  // The replicate counts are shown whole, whatever the window's width.
  ui_->BootBox->setSizeAdjustPolicy(QComboBox::AdjustToContents);
  ui_->BootBox->setMinimumContentsLength(4);

  ui_->mainSplitter->setStretchFactor(0, 4);
  ui_->mainSplitter->setStretchFactor(1, 5);
  ui_->mainSplitter->setSizes({560, 660});
  ui_->textSplitter->setStretchFactor(0, 4);
  ui_->textSplitter->setStretchFactor(1, 1);
  ui_->textSplitter->setSizes({560, 160});

  connectReplicateList();
  addThreadsEntry();
  addEditResultsEntry();
  addViewMenu();
  addFigureExports(this, ui_->menuFigure, ui_->actionCopyImageEPS);
  addHelpMenu(this);
  connectCallbacks();
  linkGuidePages();
}

// The guide's page of every entry: the window file names those of its own
// entries, the entries made above name theirs as they are made (the menu
// families link their own). Every menu answers F1 with the page of its
// highlighted entry.
void MainWindow::linkGuidePages() {
  for (QAction* action : findChildren<QAction*>()) {
    const QString page = action->property(guidePageProperty()).toString();
    if (!page.isEmpty()) linkToGuide(action, page);
  }
  std::vector<QMenu*> menus;
  for (QAction* entry : menuBar()->actions()) {
    if (entry->menu() != nullptr) menus.push_back(entry->menu());
  }
  while (!menus.empty()) {
    QMenu* menu = menus.back();
    menus.pop_back();
    watchMenuForGuide(menu, this);
    for (QAction* entry : menu->actions()) {
      if (entry->menu() != nullptr) menus.push_back(entry->menu());
    }
  }
}

// The replicate list: each count of the window file carries its Value, the
// count in hundreds, as the bootstraps read it. Its last entry, "Other...",
// carries none: it asks for any Value, and the count asked for joins the list
// before it, selected, in place of the last one asked for. Cancelled, the
// list is left as it was.
void MainWindow::connectReplicateList() {
  QComboBox* list = ui_->BootBox;
  for (int i = 0; i < list->count(); ++i) {
    bool isCount = false;
    const int count = list->itemText(i).toInt(&isCount);
    if (isCount && count > 0 && count % ReplicateCounts::kPerBootBoxValue == 0) {
      list->setItemData(i, count / ReplicateCounts::kPerBootBoxValue, valueRole());
    }
  }
  replicateEntry_ = list->currentIndex();
  connect(list, &QComboBox::currentIndexChanged, this, [this, list](int index) {
    if (list->itemData(index, valueRole()).isValid()) replicateEntry_ = index;
  });
  connect(list, &QComboBox::activated, this, [this, list](int index) {
    if (index >= 0 && !list->itemData(index, valueRole()).isValid()) askReplicates();
  });
}

void MainWindow::askReplicates() {
  QComboBox* list = ui_->BootBox;
  const QVariant before = list->itemData(replicateEntry_, valueRole());
  ReplicatesDialog ask(before.isValid() ? before.toInt() : 1, this);
  if (running_ || ask.exec() != QDialog::Accepted || !ask.value()) {
    list->setCurrentIndex(replicateEntry_);
    return;
  }
  chooseReplicates(*ask.value());
}

void MainWindow::chooseReplicates(int value) {
  constexpr int kAskedRole = Qt::UserRole + 1;  // marks the count asked for
  QComboBox* list = ui_->BootBox;
  int entry = list->findData(value, valueRole());
  if (entry < 0) {
    if (const int last = list->findData(true, kAskedRole); last >= 0) list->removeItem(last);
    entry = 0;
    while (entry < list->count() && list->itemData(entry, valueRole()).isValid()) ++entry;
    list->insertItem(
        entry, QString::number(static_cast<qlonglong>(value) * ReplicateCounts::kPerBootBoxValue),
        value);
    list->setItemData(entry, true, kAskedRole);
  }
  list->setCurrentIndex(entry);
}

// View: ways of reading the plot that add to what the analyses draw, and
// Clear plot. The options stay as the user left them.
void MainWindow::addViewMenu() {
  auto* view = new QMenu(QStringLiteral("&View"), this);
  view->setObjectName(QStringLiteral("menuView"));
  menuBar()->insertMenu(ui_->menuTools->menuAction(), view);
  struct Entry {
    const char* text;
    const char* name;
    const char* tip;
    bool ViewOptions::*option;
    bool on = false;  // at the first run
  };
  static constexpr Entry kEntries[] = {
      {"&Axes with a scale", "actionViewScale", "Show the axes with their numbers on every plot",
       &ViewOptions::scale},
      {"&Legend", "actionViewLegend",
       "Name each group shown by its file name, each group in a colour of its own",
       &ViewOptions::legend},
      {"Landmark &numbers", "actionViewNumbers", "Number the landmarks of the grand mean",
       &ViewOptions::landmarkNumbers},
      {"&Means above specimens", "actionViewMeansOnTop",
       "Draw the means and the grand mean over the specimens, larger and outlined in white",
       &ViewOptions::meansOnTop},
      {"&Titles and guides", "actionViewAnnotations",
       "Name each figure and its axes, and draw a length protocol over the grand mean",
       &ViewOptions::annotations, true},
  };
  QSettings settings;
  for (const Entry& e : kEntries) {
    QAction* action = view->addAction(QString::fromLatin1(e.text));
    action->setObjectName(QString::fromLatin1(e.name));
    action->setToolTip(QString::fromLatin1(e.tip));
    action->setStatusTip(QString::fromLatin1(e.tip));
    action->setCheckable(true);
    action->setChecked(
        settings.value(QStringLiteral("view/") + QString::fromLatin1(e.name), e.on).toBool());
    connect(action, &QAction::toggled, this, [this, name = QString::fromLatin1(e.name)](bool on) {
      QSettings().setValue(QStringLiteral("view/") + name, on);
      if (viewHandler_) viewHandler_(viewOptions());
    });
    viewEntries_.push_back({action, e.option});
  }
  // Not a way of drawing but a figure of its own, off unless asked for, so
  // the analyses' figures stay as they are.
  replicates_ = view->addAction(QStringLiteral("&Replicate histograms"));
  replicates_->setObjectName(QStringLiteral("actionViewReplicates"));
  replicates_->setToolTip(QStringLiteral(
      "After every bootstrap, simulation, permutation test or rarefaction, draw the replicates "
      "of each quantity it reports in figure 6, with the reported value and range marked"));
  replicates_->setStatusTip(replicates_->toolTip());
  replicates_->setProperty(guidePageProperty(), QStringLiteral("replicate_histograms.html"));
  replicates_->setCheckable(true);
  replicates_->setChecked(
      settings.value(QStringLiteral("view/actionViewReplicates"), false).toBool());
  connect(replicates_, &QAction::toggled, this,
          [](bool on) { QSettings().setValue(QStringLiteral("view/actionViewReplicates"), on); });
  view->addSeparator();
  QAction* whole = view->addAction(QStringLiteral("Show the &whole plot"));
  whole->setObjectName(QStringLiteral("actionViewWhole"));
  whole->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_0));
  whole->setToolTip(QStringLiteral(
      "Show all of the plot again after zooming (the wheel) or panning (a drag); a double "
      "click does the same"));
  whole->setStatusTip(whole->toolTip());
  QAction* clear = view->addAction(QStringLiteral("&Clear plot"));
  clear->setObjectName(QStringLiteral("actionClearPlot"));
  clear->setToolTip(
      QStringLiteral("Remove everything drawn in the plot; the groups and results stay"));
  clear->setStatusTip(clear->toolTip());
  // A step of the session like any callback of the window file, so it is
  // recorded and replayed.
  connect(clear, &QAction::triggered, this,
          [this] { runCallback(QStringLiteral("cla(gca)"), QString()); });
}

ViewOptions MainWindow::viewOptions() const {
  ViewOptions options;
  for (const ViewEntry& e : viewEntries_) options.*(e.option) = e.action->isChecked();
  return options;
}

// Tools > Edit the results box: the results box takes typing only while this
// is on (off at start), so a stray key cannot overwrite a report; on, what is
// typed is the box's text, as a results file saves it.
void MainWindow::addEditResultsEntry() {
  auto* edit = new QAction(QStringLiteral("Edit the &results box"), this);
  edit->setObjectName(QStringLiteral("actionEditResults"));
  edit->setCheckable(true);
  edit->setToolTip(QStringLiteral("Type in the results box (notes for a saved report); off, the "
                                  "box only shows the reports"));
  edit->setStatusTip(edit->toolTip());
  ui_->menuTools->addAction(edit);
  ui_->ResultsBox->setReadOnly(true);
  connect(edit, &QAction::toggled, this, [this](bool on) {
    ui_->ResultsBox->setReadOnly(!on);
    if (on) ui_->ResultsBox->setFocus();
  });
}

// Tools > Threads: how many threads the bootstraps and simulations use. A
// seeded run gives the same reports on any number.
void MainWindow::addThreadsEntry() {
  auto* threads = new QAction(QStringLiteral("&Threads for bootstraps..."), this);
  threads->setObjectName(QStringLiteral("actionThreads"));
  threads->setToolTip(QStringLiteral("How many threads bootstraps and simulations use"));
  threads->setProperty(guidePageProperty(), QStringLiteral("bootstraps.html"));
  ui_->menuTools->insertAction(ui_->menuTools->actions().value(0), threads);
  connect(threads, &QAction::triggered, this, [this] {
    if (running_) return;
    bool ok = false;
    const int cores = availableCores();
    const int n = QInputDialog::getInt(
        this, QStringLiteral("Threads for bootstraps"),
        QStringLiteral("Threads for bootstraps and simulations (this machine has %1 cores):")
            .arg(cores),
        replicateThreads(), 1, std::max(cores, 64), 1, &ok);
    if (ok) setReplicateThreads(n);
  });
}

MainWindow::~MainWindow() = default;

QMenu* MainWindow::fileMenu() const { return ui_->menuFile; }

QMenu* MainWindow::morphospaceMenu() const { return ui_->menuMorphospace; }

QMenu* MainWindow::figureMenu() const { return ui_->menuFigure; }

QMenu* MainWindow::toolsMenu() const { return ui_->menuTools; }

QCustomPlot* MainWindow::axes() const { return ui_->MainAxes; }

QPlainTextEdit* MainWindow::console() const { return ui_->ConsoleBox; }

void MainWindow::runCallback(const QString& text, const QString& sourceTag) {
  if (!handler_ || text.isEmpty()) return;
  runGuarded([&] { handler_(text, sourceTag); });
}

bool MainWindow::mayLose(const QString& question) {
  if (!wouldLose_ || !wouldLose_()) return true;
  if (confirm_) return confirm_(question);
  return QMessageBox::question(this, QStringLiteral("Morvane"), question,
                               QMessageBox::Yes | QMessageBox::No,
                               QMessageBox::No) == QMessageBox::Yes;
}

void MainWindow::closeEvent(QCloseEvent* event) {
  if (running_ || !mayLose(QStringLiteral("Quit Morvane? The loaded groups and the results "
                                          "that were not saved will be lost."))) {
    event->ignore();
    return;
  }
  QMainWindow::closeEvent(event);
  if (event->isAccepted()) emit closed();
}

bool MainWindow::eventFilter(QObject* watched, QEvent* event) {
  if (watched == ui_->ResultsBox && event->type() == QEvent::KeyPress) {
    const auto* key = static_cast<QKeyEvent*>(event);
    if (key->key() == Qt::Key_Tab && key->modifiers() == Qt::ControlModifier &&
        !ui_->ResultsBox->isReadOnly()) {
      ui_->ResultsBox->insertPlainText(QStringLiteral("\t"));
      return true;
    }
  }
  return QMainWindow::eventFilter(watched, event);
}

void MainWindow::runGuarded(const std::function<void()>& work) {
  if (running_) return;
  running_ = true;
  try {
    work();
  } catch (const std::exception& e) {
    // The session catches its own errors; this is the last guard, so that
    // nothing escapes into Qt's event loop.
    ui_->ConsoleBox->appendPlainText(QString::fromStdString(e.what()));
  }
  running_ = false;
}

void MainWindow::connectCallbacks() {
  for (QAction* action : findChildren<QAction*>()) {
    if (callbackOf(action).isEmpty()) continue;
    connect(action, &QAction::triggered, this,
            [this, action] { runCallback(callbackOf(action), QString()); });
  }
  for (QAbstractButton* button : findChildren<QAbstractButton*>()) {
    if (callbackOf(button).isEmpty()) continue;
    connect(button, &QAbstractButton::clicked, this,
            [this, button] { runCallback(callbackOf(button), button->objectName()); });
  }
  for (QComboBox* box : findChildren<QComboBox*>()) {
    if (callbackOf(box).isEmpty()) continue;
    connect(box, &QComboBox::activated, this,
            [this, box] { runCallback(callbackOf(box), box->objectName()); });
  }
  for (QLineEdit* edit : findChildren<QLineEdit*>()) {
    if (callbackOf(edit).isEmpty()) continue;
    connect(edit, &QLineEdit::returnPressed, this,
            [this, edit] { runCallback(callbackOf(edit), edit->objectName()); });
  }
}

}  // namespace morvane::gui
