// SPDX-License-Identifier: GPL-3.0-or-later
// The main window, built from Morvane.ui.
//
// The window does no work itself: every control and menu entry that carries a
// callback string (the dynamic property "callback" of the window file) hands
// that string, with the tag of the control that fired it, to one callback
// handler. Buttons and menu entries fire when clicked or triggered, a
// selection control when an item is chosen, a text control when Return is
// pressed in it.
#pragma once

#include <QMainWindow>
#include <QString>

#include <functional>
#include <memory>
#include <vector>

#include "gui/axes_view.h"

class QCustomPlot;
class QMenu;
class QPlainTextEdit;

namespace Ui {
class MorvaneWindow;
}

namespace morvane::gui {

class MainWindow : public QMainWindow {
  Q_OBJECT

 public:
  // text: the callback string; sourceTag: the objectName of the control that
  // fired it, empty for a menu entry.
  using CallbackHandler = std::function<void(const QString& text, const QString& sourceTag)>;

  explicit MainWindow(QWidget* parent = nullptr);
  ~MainWindow() override;

  void setCallbackHandler(CallbackHandler handler) { handler_ = std::move(handler); }

  // Runs a callback string as if its control had fired it. A callback that
  // arrives while another one runs is dropped (the window runs one at a time).
  void runCallback(const QString& text, const QString& sourceTag);
  // Runs work under the same rule: dropped while another callback runs.
  void runGuarded(const std::function<void()>& work);

  // Before groups or results would be lost (closing the window, clearing the
  // groups): wouldLose says whether anything would be, confirm asks the user
  // (true: go on). The default confirm is a Yes/No message box.
  using Confirm = std::function<bool(const QString& question)>;
  void setLossCheck(std::function<bool()> wouldLose) { wouldLose_ = std::move(wouldLose); }
  void setConfirm(Confirm confirm) { confirm_ = std::move(confirm); }
  // True when nothing would be lost or the user agrees to lose it.
  bool mayLose(const QString& question);

 signals:
  // The window closed (the user did not keep it open): the program ends.
  void closed();

 protected:
  void closeEvent(QCloseEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 public:
  // The window file's menus that the menu families fill (WindowSteps): File,
  // Morphospace, Tools, and Figure, before which the Compare menu goes.
  QMenu* fileMenu() const;
  QMenu* morphospaceMenu() const;
  QMenu* figureMenu() const;
  QMenu* toolsMenu() const;

  // The View menu's options, kept in the settings from one session to the
  // next; the handler hears every change.
  ViewOptions viewOptions() const;
  void setViewHandler(std::function<void(const ViewOptions&)> handler) {
    viewHandler_ = std::move(handler);
  }

  // View > Replicate histograms: whether the runs with replicates draw them
  // in a figure of their own, kept in the settings too; the action is the
  // menu's entry.
  QAction* replicatesAction() const { return replicates_; }

  QCustomPlot* axes() const;
  QPlainTextEdit* console() const;

  // The name of the dynamic property that holds a control's callback string.
  static const char* callbackProperty() { return "callback"; }
  // The item data role under which each entry of the replicate list carries
  // its Value (hundreds of replicates); "Other..." carries none.
  static int valueRole() { return Qt::UserRole; }
  // The replicate list at the entry of value (hundreds of replicates), added
  // as the count asked for with Other... when the list has none.
  void chooseReplicates(int value);

 private:
  void connectCallbacks();
  void addThreadsEntry();
  void addEditResultsEntry();
  void linkGuidePages();
  void addViewMenu();
  void connectReplicateList();
  void askReplicates();
  QAction* replicates_ = nullptr;
  struct ViewEntry {
    QAction* action;
    bool ViewOptions::*option;
  };
  std::vector<ViewEntry> viewEntries_;
  std::function<void(const ViewOptions&)> viewHandler_;

  std::unique_ptr<Ui::MorvaneWindow> ui_;
  int replicateEntry_ = 0;  // the replicate list's entry before "Other..." was chosen
  CallbackHandler handler_;
  bool running_ = false;
  std::function<bool()> wouldLose_;
  Confirm confirm_;
};

}  // namespace morvane::gui
