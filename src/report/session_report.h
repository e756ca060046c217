// SPDX-License-Identifier: GPL-3.0-or-later
// A session report: everything a run showed, the files it read and the script
// that replays it, as one document for a co-author or a journal. The runner
// fills it while it plays a script; the writers turn it into HTML or PDF; the
// verifier reads the HTML back and replays the script.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "app/step.h"
#include "display/plot.h"
#include "display/view_options.h"

namespace morvane {

// A file the session read that it had not written itself.
struct ReportInput {
  std::string key;   // the path as the script reaches it: relative to the
                     // script's folder when below it, else absolute
  std::string path;  // where it was read (absolute), not written out
  std::uintmax_t bytes = 0;
  std::string sha256;  // 64 lower-case hex digits
  // What the session loaded from it, when it loaded groups from it (all zero
  // for a chain, protocol or other file).
  int groups = 0;
  int specimens = 0;
  int landmarks = 0;
  std::string estimated;  // the landmarks estimated at load, empty for none
};

// A figure as a step left it.
struct ReportFigure {
  int number = 1;  // the window's figure number
  PlotAxes axes;
  ViewOptions view;
  std::string svg;  // the drawing, filled in before writing
};

// The controls in force when a step ran.
struct ReportControls {
  std::string active1 = "1", active2 = "2";
  double boot = 1, sadler = 0, gaussian = 1;
};

struct ReportStep {
  std::string line;                   // the step's script line as written
  std::vector<std::string> settings;  // the lines before it that set it up
                                      // (set, answer, seed, view, ...)
  ReportControls controls;
  // What the session showed for it: its messages and the text controls it
  // changed, exactly as the runner prints them after "== line".
  std::string result;
  bool failed = false;                // it showed an error message
  std::vector<ReportFigure> figures;  // the figures it changed
  StepOutcome outcome;                // what came of it
  // The kind of the grand mean it replaced while keeping that kind
  // (replacedGrandMean), or 0.
  int replacedGrandMean = 0;
};

struct SessionReport {
  std::string title = "Morvane session report";
  std::string date;     // ISO 8601, UTC
  std::string version;  // Morvane's version
  std::string build;    // compiler and build type
  int threads = 1;      // the threads the replicates ran on
  int cores = 1;        // the machine's
  std::uint64_t seed = 0;
  std::string scriptName;  // the script's file name
  std::string script;      // the script as played, whole
  std::vector<ReportInput> inputs;
  std::vector<ReportStep> steps;
};

}  // namespace morvane
