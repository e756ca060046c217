// SPDX-License-Identifier: GPL-3.0-or-later
#include "gui/step_recorder.h"

#include <filesystem>

#include "app/control_tags.h"
#include "app/analysis_state.h"
#include "app/session.h"
#include "app/step_table.h"
#include "files/text_file.h"
#include "gui/qt_ui.h"
#include "gui/window_status.h"
#include "report/grand_mean_replaced.h"

namespace morvane::gui {

namespace {

// Why the runner could not read step's line back (parseStep on the line with
// its paths written in), or nothing when it can.
std::optional<std::string> unreadable(const Step& step) {
  try {
    const std::string text =
        filledIn(formatStep(step), [](const std::string& path) { return path; });
    const auto choice = [](const std::string& written) {
      const std::filesystem::path p = std::filesystem::absolute(written).lexically_normal();
      return FileChoice{p.parent_path().string() + "/", p.filename().string()};
    };
    parseStep(text, LinePaths{choice, choice});
    return std::nullopt;
  } catch (const std::exception& e) {
    return std::string(e.what());
  }
}

}  // namespace

StepRecorder::StepRecorder(QtUi& ui, Session& session, std::uint64_t seed)
    : ui_(ui), session_(session), record_(seed) {}

void StepRecorder::fileChosen(const std::optional<FileChoice>& choice) {
  if (choice) chosenName_ = choice->name;
  if (!recordingDialogs_) return;
  record_.dialogAnswered(
      choice ? std::optional<std::string>(std::filesystem::absolute(choice->path()).string())
             : std::nullopt);
}

SessionRecord::Controls StepRecorder::controls() {
  SessionRecord::Controls c;
  for (const char* tag : tags::kActiveGroupBoxes) c.texts[tag] = ui_.getString(tag).first();
  for (const char* tag : tags::kValueControls) c.values[tag] = ui_.getValue(tag);
  return c;
}

void StepRecorder::step(bool dialogs, const std::function<void()>& work,
                        const std::function<ScriptLine()>& line, const StepOutcome* outcome) {
  // The watch shows while the step works (loads and exports of a large study
  // take a while), whatever the step asks for itself.
  struct Busy {
    QtUi& ui;
    explicit Busy(QtUi& u) : ui(u) { ui.setStepBusy(true); }
    ~Busy() { ui.setStepBusy(false); }
  } busy(ui_);
  // View > Replicate histograms decides what the steps draw: a replay hears
  // of every change before the step that follows it.
  const bool replicates = session_.ui().figures().showsReplicates();
  if (replicates != recordedReplicates_) {
    record_.step(formatReplicatesLine({replicates}).text);
    recordedReplicates_ = replicates;
  }
  record_.beginStep(controls());
  recordingDialogs_ = dialogs;
  cancelled_ = false;
  chosenName_.clear();
  const AnalysisState& state = session_.switchyard().state();
  const RowVector meanBefore = state.grandmean;
  const int typeBefore = state.grandmeantype;
  work();
  recordingDialogs_ = false;
  const ScriptLine said = line();
  if (cancelled_) {
    // The cancelled run took a draw from the random source that a replay,
    // which runs no such step, would not: both go on from a fresh seed.
    const std::uint64_t fresh = session_.random().bits();
    session_.random().seed(fresh);
    record_.step("# cancelled in the window: " + said.text);
    record_.reseeded(fresh);
  } else {
    record_.step(said.text, said.paths);
  }
  record_.endStep(controls());
  if (stepEnded_) {
    GrandMeanStep ended;
    ended.step = outcome != nullptr && !outcome->ran.empty() ? outcome->ran : said.text;
    ended.chosenFile = chosenName_;
    ended.typeBefore = typeBefore;
    if (outcome != nullptr) ended.effect = outcome->grandMean;
    ended.replaced = replacedGrandMean(meanBefore, typeBefore, state, ended.effect);
    stepEnded_(ended);
  }
}

void StepRecorder::line(const ScriptLine& line) {
  step(
      false, [] {}, [&] { return line; });
}

StepOutcome StepRecorder::run(const Step& step) {
  StepOutcome outcome;
  if (const std::optional<std::string> why = unreadable(step)) {
    outcome.status = StepStatus::kFailed;
    outcome.failure = "Not run: the session script could not replay this step: " + *why;
    ui_.actionFailed(outcome.failure);
    return outcome;
  }
  this->step(
      false, [&] { outcome = session_.run(step); }, [&] { return formatStep(step); }, &outcome);
  return outcome;
}

void StepRecorder::check(const Step& step) const { session_.check(step); }

StepOutcome StepRecorder::runSaid(const Step& step, WindowStatus& status, const QString& done) {
  const WindowStatus::Tally before = status.tally();
  const StepRow* row = rowOf(step);
  ui_.setStepUnderWay(done, row != nullptr
                                ? QString::fromUtf8(replicateUnit(*row).data(),
                                                    qsizetype(replicateUnit(*row).size()))
                                : QString());
  StepOutcome outcome = run(step);
  ui_.setStepUnderWay({}, {});
  ui_.plotsChanged();
  status.sayEnded(done, before, outcome.status == StepStatus::kCancelled);
  return outcome;
}

void StepRecorder::view(const ViewOptions& now) {
  if (now == recordedView_) return;
  line(formatViewLine(now));
  recordedView_ = now;
}

void StepRecorder::save(const std::string& path) const {
  const std::filesystem::path p = std::filesystem::absolute(path);
  writeTextFile(p.string(), record_.text(p.parent_path().string(), p.filename().string()));
}

}  // namespace morvane::gui
