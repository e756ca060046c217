// SPDX-License-Identifier: GPL-3.0-or-later
// The one small interface between the switchyard and whatever shows it: the
// desktop window or the headless session runner. The switchyard never knows
// which one it talks to.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "disparity/bootstrap.h"
#include "display/plot.h"
#include "display/view_options.h"
#include "platform/error.h"

namespace morvane {

// The String of a text control: one text (which may hold line breaks), or a
// list of texts shown one per line.
struct ControlText {
  std::vector<std::string> rows;  // one entry: a single text
  bool isList = false;            // true: a list of texts

  static ControlText text(std::string s) { return {{std::move(s)}, false}; }
  static ControlText list(std::vector<std::string> rows) { return {std::move(rows), true}; }
  // The text of a single-text control (the first row of a list).
  const std::string& first() const;
  bool operator==(const ControlText&) const = default;
};

// A file chosen in a dialog: the folder (ending in the folder separator) and
// the file name.
struct FileChoice {
  std::string folder;
  std::string name;
  std::string path() const { return folder + name; }
};

enum class Pointer { Arrow, Watch, Fish };

class UserInterface {
 public:
  virtual ~UserInterface() = default;

  // Controls found by tag. Reading a tag that does not exist throws Error.
  virtual ControlText getString(const std::string& tag) = 0;
  virtual void setString(const std::string& tag, const ControlText& value) = 0;
  virtual double getValue(const std::string& tag) = 0;
  virtual void setValue(const std::string& tag, double value) = 0;

  // Not modal: they return at once. An error dialog is counted: a step that
  // shows one has failed.
  virtual void msgbox(const std::string& text) = 0;
  void errordlg(const std::string& text) {
    ++errorsShown_;
    showError(text);
  }
  int errorsShown() const { return errorsShown_; }

  // File dialogs; no value when cancelled. filters are patterns such as
  // "*.*" or "*.txt", in the order offered.
  virtual std::optional<FileChoice> uigetfile(const std::vector<std::string>& filters,
                                              const std::string& title) = 0;
  virtual std::optional<FileChoice> uiputfile(const std::vector<std::string>& filters,
                                              const std::string& title) = 0;

  // One line of the console (a text with line breaks shows as several lines).
  virtual void console(const std::string& line) = 0;
  // The message of an error that ended an action, at the action boundary: a
  // console line, which a window may also tell its user about.
  virtual void actionFailed(const std::string& message) { console(message); }

  // The current window's pointer.
  virtual void setPointer(Pointer p) = 0;
  virtual Pointer pointer() const = 0;

  // The figures; the current axes are figures().current().
  virtual Figures& figures() = 0;
  PlotAxes& gca() { return figures().current(); }

  // Called after an action that may have changed the plots, so a window can
  // redraw; the headless runner does nothing.
  virtual void plotsChanged() {}

  // Opens (or raises) the main window; the headless runner has none.
  virtual void openMainWindow() {}

  // How a long action shows its replicates: called with the number done and
  // the total, in the thread that runs the action; returning false cancels
  // the action. Empty: nothing is shown and nothing can cancel.
  virtual ReplicateProgress replicateProgress() { return {}; }

  // Figure export. The axes passed are already set up for printing (limits,
  // aspect). copyToClipboard puts the plot on the clipboard as a vector image
  // and a bitmap; writeEps writes an Encapsulated PostScript file. Both throw
  // Error when they cannot do it (no clipboard, a file that cannot be written).
  virtual void copyToClipboard(const PlotAxes& axes) = 0;
  virtual void writeEps(const PlotAxes& axes, const std::string& path) = 0;
  // Writes the axes as they show, with the View options, in format. Without a
  // drawing library only EPS can be written: the others throw Error.
  virtual void writeFigure(const PlotAxes& axes, const std::string& path, FigureFormat format) {
    if (format != FigureFormat::kEps) throw Error("SVG and PNG files cannot be written here.");
    writeEps(axes, path);
  }

  // The View options the figure files written after it show (a session
  // script's view line); a window keeps those of its View menu instead.
  virtual void setViewOptions(const ViewOptions&) {}

 protected:
  // Shows an error dialog.
  virtual void showError(const std::string& text) = 0;

 private:
  int errorsShown_ = 0;
};

}  // namespace morvane
