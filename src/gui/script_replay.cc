// SPDX-License-Identifier: GPL-3.0-or-later
#include "gui/script_replay.h"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <optional>
#include <sstream>
#include <vector>

#include "app/control_tags.h"
#include "app/session.h"
#include "app/step_table.h"
#include "batch/batch_runner.h"
#include "files/text_file.h"
#include "gui/main_window.h"
#include "gui/qt_ui.h"
#include "gui/replay_progress.h"
#include "gui/step_recorder.h"
#include "gui/window_status.h"
#include "files/landmark_file.h"
#include "platform/error.h"

namespace morvane::gui {
namespace {

namespace fs = std::filesystem;

// A script's line as written (trimmed) and its step.
struct ScriptStep {
  std::string written;
  Step step;
};


// The steps of a script the runner reads (readScript has read it whole), and
// the seed its header names for the replay ("# replay: morvane --batch NAME
// --seed N", as Save session script writes it), if any.
std::vector<ScriptStep> stepsOf(const std::string& text, const fs::path& folder,
                                std::optional<std::uint64_t>& seed) {
  const LinePaths paths{[&](const std::string& w) { return scriptPathIn(folder, w); },
                        [&](const std::string& w) { return scriptPathIn(folder, w); }};
  std::vector<ScriptStep> steps;
  std::istringstream lines(text);
  std::string raw;
  while (std::getline(lines, raw)) {
    const std::string line = std::string(landmark_text::trim(raw, " \t\r\n"));
    if (line.empty()) continue;
    if (line[0] == '#') {
      // The last " --seed ": the script's name before it may hold one too.
      const std::size_t at = line.rfind(" --seed ");
      if (steps.empty() && line.rfind("# replay:", 0) == 0 && at != std::string::npos) {
        try {
          seed = parseSeedLine(line.substr(at + 8)).seed;
        } catch (const std::exception&) {
          // No seed that can be read (as a seed line reads one): the
          // window's own goes on.
        }
      }
      continue;
    }
    steps.push_back({line, parseStep(line, paths)});
  }
  return steps;
}

// A set line on the window's controls. A replicate count the list lacks is
// added to it, as Other... adds it.
void applySetting(QtUi& ui, Session& session, const SetRequest& set) {
  if (set.isValue && set.tag == tags::kBootBox && set.value >= 1 &&
      set.value == std::floor(set.value) && set.value <= 1e9) {
    ui.window()->chooseReplicates(static_cast<int>(set.value));
    return;
  }
  session.run(set);
}

}  // namespace

ScriptReplayEnd replayScript(QtUi& ui, Session& session, StepRecorder& recorder,
                             WindowStatus& status, const std::string& path) {
  const fs::path file = fs::absolute(path).lexically_normal();
  const std::string name = file.filename().string();
  const std::optional<std::string> text = readTextFile(file.string());
  if (!text) {
    ui.errordlg("Cannot read the session script " + file.string());
    return ScriptReplayEnd::kUnreadable;
  }
  // Read as the runner reads it, so a line it cannot read opens nothing.
  std::vector<ScriptStep> steps;
  std::optional<std::uint64_t> seed;
  try {
    readScript(*text, name, file.parent_path().string(), file.parent_path().string());
    steps = stepsOf(*text, file.parent_path(), seed);
  } catch (const Error& e) {
    ui.errordlg(std::string("The session script cannot be opened; nothing of it was run:\n") +
                e.what());
    return ScriptReplayEnd::kUnreadable;
  }

  // Relative paths the steps themselves take (a call's file names) are read
  // from the script's folder, as the runner reads them; the window's file
  // dialogs move the working folder as they go anyway.
  std::error_code ec;
  fs::current_path(file.parent_path(), ec);
  if (seed) {
    session.random().seed(*seed);
    recorder.seedSet(*seed);
    status.showSeed(*seed);
  }
  const auto lines = static_cast<std::size_t>(std::count_if(
      steps.begin(), steps.end(), [](const ScriptStep& s) { return !isSetting(s.step); }));
  ReplayProgress progress(ui.window(), QStringLiteral("Opening the session script: line %1 of %2"),
                          QStringLiteral("ScriptProgress"));
  std::size_t played = 0;
  bool stopped = false;
  for (const ScriptStep& s : steps) {
    if (const AnswerRequest* answer = std::get_if<AnswerRequest>(&s.step)) {
      ui.queueDialogAnswer(answer->toOpen ? std::optional<std::string>(answer->toOpen->path())
                                          : std::nullopt);
    } else if (const SeedRequest* seedLine = std::get_if<SeedRequest>(&s.step)) {
      session.random().seed(seedLine->seed);
      recorder.seedSet(seedLine->seed);
      status.showSeed(seedLine->seed);
    } else if (std::holds_alternative<FigureRequest>(s.step)) {
      session.run(s.step);
      recorder.line(formatStep(s.step));
    } else if (const SetRequest* set = std::get_if<SetRequest>(&s.step)) {
      try {
        applySetting(ui, session, *set);
      } catch (const std::exception& e) {
        ui.console("Not set: " + s.written + ": " + e.what());
      }
    } else if (isSetting(s.step)) {
      // View options and replicate histograms: the record says them before
      // the step they come to matter for.
      session.run(s.step);
    } else {
      if (!progress.beforeLine(played++, lines, s.written)) {
        stopped = true;
        break;
      }
      // The step records the answers its dialogs took, as the user's would.
      recorder.step(
          true, [&] { session.run(s.step); }, [&] { return formatStep(s.step); });
      ui.plotsChanged();
    }
  }
  const std::size_t unused = ui.queuedDialogAnswers();
  ui.clearDialogAnswers();
  ui.plotsChanged();
  status.showActiveGroups();
  if (stopped) {
    ui.console("Stopped the session script " + name + " before line " + std::to_string(played) +
               " of " + std::to_string(lines) + "; the lines before it ran");
    status.say(QStringLiteral("Session script stopped"));
    return ScriptReplayEnd::kStopped;
  }
  if (unused > 0) {
    ui.console(std::to_string(unused) + " dialog answer(s) of " + name +
               " were not used by its steps and were dropped");
  }
  ui.console("Opened the session script " + name + ": " + std::to_string(lines) + " step" +
             (lines == 1 ? "" : "s") + " run");
  status.say(QStringLiteral("Session script %1 opened").arg(QString::fromStdString(name)));
  return ScriptReplayEnd::kPlayed;
}

}  // namespace morvane::gui
