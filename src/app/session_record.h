// SPDX-License-Identifier: GPL-3.0-or-later
// The record of a window session as a session script: every step the user
// took, in the form the session runner plays, so that `morvane --batch` with
// the record's seed reproduces the window's reports.
//
// A step is an action from a menu or a button (its action string), a call of
// a named function (`call NAME ARGS`), or one of the runner's own lines
// (`import ...`, `export-tps ...`, `seed N`). Before a step come the controls
// the user changed since the previous one (`set TAG VALUE`) and the answers
// of the dialogs the step opened (`answer PATH`, `answer cancel`), because
// the runner needs them queued before the step runs.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace morvane {

class SessionRecord {
 public:
  // The controls a step can depend on: the texts of Active1Box and
  // Active2Box, the Values of BootBox, SadlerButton and GaussianButton.
  struct Controls {
    std::map<std::string, std::string> texts;
    std::map<std::string, double> values;
    bool operator==(const Controls&) const = default;
  };
  // The controls as the runner starts: BootBox 1, SadlerButton 0,
  // GaussianButton 1, Active1Box "1", Active2Box "2".
  static Controls startingControls();

  explicit SessionRecord(std::uint64_t seed);

  std::uint64_t seed() const { return seed_; }

  // A step begins with the controls as they stand; one set line for each
  // that differs from what the record last knew.
  void beginStep(const Controls& now);
  // A dialog of the step: its path (absolute), or cancelled.
  void dialogAnswered(const std::optional<std::string>& path);
  // The step's own line. paths: the absolute paths written in it, in order,
  // each written relative to the record's folder when it lies below it;
  // line holds "{}" in their places.
  void step(const std::string& line, const std::vector<std::string>& paths = {});
  // The controls after the step (an action may change them itself).
  void endStep(const Controls& now) { known_ = now; }
  // The step ran but ended without effect on the reports the record replays,
  // and took a draw from the random source: the record starts a fresh seed
  // from here (the window reseeds itself with it too).
  void reseeded(std::uint64_t seed);
  // The user set the seed (Tools > Set random seed): before the first step it
  // becomes the record's seed, after it a `seed N` line.
  void seedSet(std::uint64_t seed);
  // The user typed in the results box; noted once until the next step.
  void resultsEdited();

  bool empty() const { return lines_.empty(); }

  // The script, for a file in folder (absolute, no trailing separator):
  // a header naming the command that replays it, then the lines.
  std::string text(const std::string& folder, const std::string& fileName) const;

 private:
  struct Line {
    std::string text;                // with "{}" for each path
    std::vector<std::string> paths;  // absolute
  };
  std::uint64_t seed_;
  Controls known_ = startingControls();
  std::vector<Line> pendingAnswers_;
  std::vector<Line> lines_;
  bool editNoted_ = false;
};

}  // namespace morvane
