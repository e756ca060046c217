// SPDX-License-Identifier: GPL-3.0-or-later
// The record of a window session, kept as the user works: each step with the
// controls changed before it and the answers of the dialogs it opened, then
// its line (a typed step's own line, an action string or a call line), the
// View options before an EPS export and the replicate histograms before the
// step that draws them. A step cancelled in the window goes on from a fresh
// seed, in the record as in the session. File > Save session script writes
// it.
#pragma once

#include <QString>

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <utility>

#include "app/script_lines.h"
#include "app/session_record.h"
#include "app/step.h"
#include "app/user_interface.h"

namespace morvane {
class Session;
}

namespace morvane::gui {

class QtUi;
class WindowStatus;

// What a step did to the grand mean, for the window to say which is current.
struct GrandMeanStep {
  std::string step;        // what ran: its action string, line word or call
  std::string chosenFile;  // the file its dialog chose (its name), if any
  int typeBefore = 0;      // the analysis state's grandmeantype before it
  int replaced = 0;        // the kind of the grand mean it replaced (replacedGrandMean), or 0
  GrandMeanEffect effect = GrandMeanEffect::kKeeps;  // what its row does to the kind
};

class StepRecorder {
 public:
  // Starts the record with seed, the seed of session's random source. ui and
  // session must outlive this object.
  StepRecorder(QtUi& ui, Session& session, std::uint64_t seed);
  StepRecorder(const StepRecorder&) = delete;
  StepRecorder& operator=(const StepRecorder&) = delete;

  const SessionRecord& record() const { return record_; }

  // A step: the controls before it, the dialogs work opens (when dialogs is
  // true), then line, asked for once work is done. The watch shows while
  // work runs. outcome, when given, is where work leaves the step's outcome;
  // the step's end is told (setStepEnded) after it is recorded.
  void step(bool dialogs, const std::function<void()>& work,
            const std::function<ScriptLine()>& line, const StepOutcome* outcome = nullptr);
  // Told after every step what it did to the grand mean.
  void setStepEnded(std::function<void(const GrandMeanStep&)> ended) {
    stepEnded_ = std::move(ended);
  }
  // A line of its own, with no work (the figure the next command acts on).
  void line(const ScriptLine& line);
  // A typed step, recorded as its line (formatStep), then run. A step whose
  // line the runner could not read back is neither recorded nor run: it
  // fails with a message on the console, so the record always replays.
  StepOutcome run(const Step& step);
  // What step would refuse before it runs (Session::check): throws Error
  // with the step's message.
  void check(const Step& step) const;
  // run, then the plots redrawn and the status bar saying how the step named
  // done ended (WindowStatus::sayEnded).
  StepOutcome runSaid(const Step& step, WindowStatus& status, const QString& done);
  // Before an EPS export: a view line when now differs from what the record
  // last said (a replay starts with all off).
  void view(const ViewOptions& now);

  // What the user did meanwhile: a file dialog answered (recorded when the
  // step asked for its dialogs), the results box edited, a run of replicates
  // cancelled.
  void fileChosen(const std::optional<FileChoice>& choice);
  void resultsEdited() { record_.resultsEdited(); }
  void replicatesCancelled() { cancelled_ = true; }
  // Tools > Set random seed.
  void seedSet(std::uint64_t seed) { record_.seedSet(seed); }

  // Writes the record so far to path (atomically). Throws Error when it
  // cannot.
  void save(const std::string& path) const;

 private:
  SessionRecord::Controls controls();

  QtUi& ui_;
  Session& session_;
  SessionRecord record_;
  bool recordingDialogs_ = false;
  bool cancelled_ = false;
  ViewOptions recordedView_;
  bool recordedReplicates_ = false;  // what the record's last replicates line said
  std::string chosenName_;           // the file a dialog of the step under way chose
  std::function<void(const GrandMeanStep&)> stepEnded_;
};

}  // namespace morvane::gui
