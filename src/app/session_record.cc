// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/session_record.h"

#include <filesystem>

#include "app/control_tags.h"
#include "app/script_lines.h"
#include "platform/text.h"

namespace morvane {

// These must match the runner's own starting state, because the first beginStep compares against
// them and writes set lines only where the window differs.
SessionRecord::Controls SessionRecord::startingControls() {
  Controls c;
  c.texts = {{tags::kActive1Box, "1"}, {tags::kActive2Box, "2"}};
  c.values = {{tags::kBootBox, 1.0}, {tags::kSadlerButton, 0.0}, {tags::kGaussianButton, 1.0}};
  return c;
}

SessionRecord::SessionRecord(std::uint64_t seed) : seed_(seed) {}

void SessionRecord::beginStep(const Controls& now) {
  // Answers queued for a step that never wrote its own line are dropped here, so they cannot land
  // before a later step.
  editNoted_ = false;
  pendingAnswers_.clear();
  // In the runner's order of the controls: the group boxes, then the values.
  for (const char* tag : tags::kActiveGroupBoxes) {
    auto is = now.texts.find(tag);
    // A control missing from now writes nothing; a control that now has but the record never knew
    // always writes a line.
    if (is == now.texts.end()) continue;
    auto was = known_.texts.find(tag);
    if (was == known_.texts.end() || was->second != is->second) {
      lines_.push_back({std::string("set ") + tag + " " + is->second, {}});
    }
  }
  for (const char* tag : tags::kValueControls) {
    auto is = now.values.find(tag);
    if (is == now.values.end()) continue;
    auto was = known_.values.find(tag);
    // The comparison is exact, so any change to a Value writes a set line, formatted by num2str.
    if (was == known_.values.end() || was->second != is->second) {
      lines_.push_back({std::string("set ") + tag + " " + num2str(is->second), {}});
    }
  }
  // known_ is replaced whole, so a control absent from now is forgotten and will write a line when
  // it next appears.
  known_ = now;
}

void SessionRecord::dialogAnswered(const std::optional<std::string>& path) {
  if (path) {
    // The path is kept apart from the text and fills in "{}" only when text() writes the script.
    pendingAnswers_.push_back({"answer {}", {*path}});
  } else {
    pendingAnswers_.push_back({"answer cancel", {}});
  }
}

void SessionRecord::step(const std::string& line, const std::vector<std::string>& paths) {
  // Queued answers go out just before the step's own line, because the runner must have them
  // queued before the step runs.
  for (Line& a : pendingAnswers_) lines_.push_back(std::move(a));
  pendingAnswers_.clear();
  lines_.push_back({line, paths});
}

void SessionRecord::reseeded(std::uint64_t seed) {
  // The step's answers are dropped and a seed line takes the step's place in the record.
  pendingAnswers_.clear();
  lines_.push_back({formatSeedLine({seed}).text, {}});
}

void SessionRecord::seedSet(std::uint64_t seed) {
  // With no line written yet, the header's seed changes; after that, a seed line keeps the steps
  // before it under the old seed.
  if (lines_.empty()) {
    seed_ = seed;
  } else {
    lines_.push_back({formatSeedLine({seed}).text, {}});
  }
}

void SessionRecord::resultsEdited() {
  // editNoted_ is cleared only by beginStep, so the note appears at most once per step.
  if (editNoted_) return;
  editNoted_ = true;
  lines_.push_back({"# The results box was edited by hand here; edits are not actions and "
                    "are not replayed.",
                    {}});
}

namespace {

// A path below folder as a relative path, any other as it is.
std::string shownPath(const std::string& path, const std::string& folder) {
  namespace fs = std::filesystem;
  // Purely lexical, with no file-system access: with folder /data/run, /data/run/a.tps gives
  // a.tps, while /data/x.tps gives ../x.tps, which starts with "..", so the normalised absolute
  // path is kept.
  const fs::path p = fs::path(path).lexically_normal();
  const fs::path relative = p.lexically_relative(fs::path(folder).lexically_normal());
  if (relative.empty() || *relative.begin() == "..") return p.string();
  return relative.string();
}

}  // namespace

std::string SessionRecord::text(const std::string& folder, const std::string& fileName) const {
  std::string out = "# A Morvane window session, recorded step by step.\n";
  // The header's seed is seed_ as it stands when the text is written.
  out += "# replay: morvane --batch " + fileName + " --seed " + std::to_string(seed_) + "\n";
  for (const Line& line : lines_) {
    out += filledIn(ScriptLine{line.text, line.paths},
                    [&folder](const std::string& path) { return shownPath(path, folder); }) +
           "\n";
  }
  return out;
}

}  // namespace morvane
