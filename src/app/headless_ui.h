// SPDX-License-Identifier: GPL-3.0-or-later
// The user interface of a session run without the window: controls held in
// memory, file dialogs answered from a queue, and everything the window would
// show recorded as events for the caller to print.
#pragma once

#include <deque>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "app/user_interface.h"
#include "display/view_options.h"

namespace morvane {

class HeadlessUi : public UserInterface {
 public:
  // Controls as after program start: BootBox 1, SadlerButton 0, GaussianButton
  // 1, Active1Box "1", Active2Box "2", the results and name boxes empty.
  HeadlessUi();

  struct Event {
    enum class Kind { MsgBox, ErrorDlg, Console };
    Kind kind;
    std::string text;
  };

  // The text controls in the order a session prints them.
  static const std::vector<std::string>& textTags();

  // Answers for the next file dialogs, in order; nothing = a cancelled dialog.
  void queueAnswer(std::optional<FileChoice> answer) { answers_.push_back({answer, answer}); }
  // An answer that names one file for an open dialog and another for a save
  // dialog (the runner's --output-dir: files are read beside the script and
  // written elsewhere).
  void queueAnswer(std::optional<FileChoice> toOpen, std::optional<FileChoice> toSave) {
    answers_.push_back({std::move(toOpen), std::move(toSave)});
  }
  std::size_t pendingAnswers() const { return answers_.size(); }
  // A save dialog's answer in a folder below root that does not exist yet
  // makes it (the runner's --output-dir, which is made when missing too).
  void makeSaveFoldersBelow(std::string root) { saveRoot_ = std::move(root); }

  // What happened since the last call: messages in order, and the text
  // controls written (each once, in textTags() order).
  std::vector<Event> takeEvents();
  std::vector<std::string> takeWrittenTexts();

  // How figure files are written (the drawing library, when it can be
  // loaded), with the View options.
  using FigureWriter =
      std::function<void(const PlotAxes&, const std::string&, FigureFormat, const ViewOptions&)>;
  void setFigureWriter(FigureWriter writer) { figureWriter_ = std::move(writer); }

  // The View options of the plots, as the window's View menu sets them: they
  // apply to the figure files written.
  void setViewOptions(const ViewOptions& view) override { view_ = view; }
  const ViewOptions& viewOptions() const { return view_; }

  // What the long actions report their replicates to (empty: nothing).
  void setReplicateProgress(ReplicateProgress progress) { progress_ = std::move(progress); }
  ReplicateProgress replicateProgress() override { return progress_; }

  ControlText getString(const std::string& tag) override;
  void setString(const std::string& tag, const ControlText& value) override;
  double getValue(const std::string& tag) override;
  void setValue(const std::string& tag, double value) override;
  void msgbox(const std::string& text) override;
  void showError(const std::string& text) override;
  std::optional<FileChoice> uigetfile(const std::vector<std::string>& filters,
                                      const std::string& title) override;
  std::optional<FileChoice> uiputfile(const std::vector<std::string>& filters,
                                      const std::string& title) override;
  void console(const std::string& line) override;
  void actionFailed(const std::string& message) override {
    ++failures_;
    console(message);
  }
  // How many actions ended with an error so far.
  int failures() const { return failures_; }
  void setPointer(Pointer p) override { pointer_ = p; }
  Pointer pointer() const override { return pointer_; }
  Figures& figures() override { return figures_; }
  void copyToClipboard(const PlotAxes& axes) override;
  void writeEps(const PlotAxes& axes, const std::string& path) override;
  void writeFigure(const PlotAxes& axes, const std::string& path, FigureFormat format) override;

 private:
  struct Answer {
    std::optional<FileChoice> toOpen, toSave;
  };
  Answer nextAnswer();

  std::map<std::string, ControlText> texts_;
  std::map<std::string, double> values_;
  std::deque<Answer> answers_;
  std::vector<Event> events_;
  std::vector<std::string> written_;
  Pointer pointer_ = Pointer::Arrow;
  Figures figures_;
  ViewOptions view_;
  FigureWriter figureWriter_;
  ReplicateProgress progress_;
  int failures_ = 0;
  std::string saveRoot_;
};

}  // namespace morvane
