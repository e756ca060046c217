// SPDX-License-Identifier: GPL-3.0-or-later
// The session runner: plays a session script through the switchyard, as a
// person would at the window, and prints everything the window would show.
//
// Script lines (blank lines and lines starting with # are skipped; leading and
// trailing blanks dropped):
//   set TAG VALUE     Active1Box/Active2Box String = VALUE; BootBox,
//                     SadlerButton, GaussianButton Value = the number VALUE
//   answer PATH       the next file dialog returns PATH (relative to the
//                     script's folder, or for a save dialog to the output
//                     folder when one is given); answer cancel: the next is
//                     cancelled
//   call NAME ARG...  a named function with arguments: numbers, gca, gcf, [],
//                     any other word as a text
//   import ..., export-tps PATH, seed N, view ...
//                     the runner's own lines (app/script_lines.h)
//   anything else     an action string for the switchyard
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <iosfwd>
#include <optional>
#include <string>
#include <vector>

#include "app/user_interface.h"
#include "disparity/bootstrap.h"
#include "display/plot.h"
#include "report/methods.h"
#include "report/session_report.h"
#include "display/view_options.h"

namespace morvane {

struct BatchOptions {
  std::string script;                 // path of the session script
  std::optional<std::uint64_t> seed;  // none: seeded from the clock
  std::string plotsDir;               // empty: no plot files
  std::string outputDir;              // empty: files are saved where the script
                                      // names them; else a relative path of a
                                      // save dialog's answer or an export-tps
                                      // line is taken from this folder; a save
                                      // dialog's answer in a subfolder of it
                                      // that does not exist yet makes it
  int threads = 0;                    // threads for replicates; 0: every core
  bool showProgress = false;          // a progress line on err (a terminal)
  std::vector<std::string> reports;   // the reports to write after the run:
                                      // PATH.pdf a PDF, any other an HTML page
};

// How figures and figure files get drawn (the drawing library); either may
// be empty, in which case asking for them is an error.
struct BatchDrawing {
  std::function<void(const Figures&, const std::string& dir)> exportPlots;
  std::function<void(const PlotAxes&, const std::string& path, FigureFormat format,
                     const ViewOptions& view)>
      writeFigure;
  // A figure as an SVG document, and a report as a PDF file (for reports).
  std::function<std::string(const PlotAxes&, const ViewOptions&)> figureSvg;
  std::function<void(const SessionReport&, const ReportMethods&, const std::string& path)>
      writeReportPdf;
};

// kBatchStopped: a PlayRecord's watch stopped the play (the window's Cancel).
enum BatchStatus {
  kBatchOk = 0,
  kBatchFailed = 1,
  kBatchBadScript = 2,
  kBatchUnusedAnswers = 3,
  kBatchStopped = 4
};

// Runs the script. The session's output goes to out, problems with the script
// itself to err. Changes the working folder to the script's folder. The plots
// and output folders are named relative to the working folder at the call,
// and made when missing. Returns one of BatchStatus.
int runBatch(const BatchOptions& options, std::ostream& out, std::ostream& err,
             const BatchDrawing& drawing = {});

// Told before each action or call line is played (how many of those lines
// were played before it, how many there are, the line as the script has it)
// and during the replicates of the line; either returning false stops the
// play after the line, with kBatchStopped.
struct PlayWatch {
  std::function<bool(std::size_t played, std::size_t lines, const std::string& line)> beforeLine;
  ReplicateProgress replicates;
};

// How a script is played besides what options say.
struct PlayRecord {
  std::string scriptFolder;         // where the script's paths are taken from
  std::string sandbox;              // nonempty: every file written lands below this
                                    // folder, and inputs placed there are read
                                    // from it (SessionFiles::keepWithin)
  SessionReport* report = nullptr;  // filled with the steps, the inputs and the
                                    // script when given
  bool readsWithin = false;         // with a sandbox: nothing is read from
                                    // outside it either
  PlayWatch watch = {};             // told how far the play is; may stop it
  std::string scriptFile = {};      // nonempty: the script file played, which
                                    // no save of the session may replace
};

// A path written in a script line as the runner takes it: relative to folder
// (the script's, or the output folder for a file written), made normal, as a
// dialog would give it (the folder ending in its separator).
FileChoice scriptPathIn(const std::filesystem::path& folder, const std::string& written);

// Reads the script text as playScript does before anything runs, and plays
// nothing: the number of lines it would play (blank and comment lines are not
// counted). Throws Error with the message the runner prints for the first
// line it cannot read ("NAME:LINE: what"). Paths are taken from scriptFolder,
// and those of files written from outputFolder; no file is read or written.
std::size_t readScript(const std::string& text, const std::string& scriptName,
                       const std::string& scriptFolder, const std::string& outputFolder);

// How many lines of the script text play as steps (a setting, such as set or
// answer, plays as none), as playScript would count them, without reading
// them any further: counted up to most + 1, past which it stops.
std::size_t playedLines(const std::string& text, std::size_t most);

// Plays the script text (scriptName names it in messages) as runBatch plays
// a file.
int playScript(const std::string& text, const std::string& scriptName, const BatchOptions& options,
               std::ostream& out, std::ostream& err, const BatchDrawing& drawing,
               const PlayRecord& record);

}  // namespace morvane
