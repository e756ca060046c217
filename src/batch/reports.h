// SPDX-License-Identifier: GPL-3.0-or-later
// Session reports from the runner and the window: written after a run, and
// verified by replaying the script they hold.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <iosfwd>
#include <optional>
#include <string>

#include "batch/batch_runner.h"
#include "report/session_report.h"

namespace morvane {

// Why a file cannot be written at path (its folder missing or not writable,
// or it is a folder, a device or anything else than a regular file), or
// nothing when it can. Writes nothing that stays.
std::optional<std::string> cannotWrite(const std::string& path);

// A report with its date (now), Morvane's version and build, and seed.
SessionReport startReport(std::uint64_t seed);

// Draws the report's figures and writes it to path: a PDF when path ends in
// .pdf (any letter case), else an HTML page. Throws Error when it cannot,
// or when path is one of the report's input files (by any name or link);
// any file at path is then left as it was.
void writeSessionReport(SessionReport& report, const std::string& path,
                        const BatchDrawing& drawing);

// Replays a recorded session for its report, with seed, in a folder of its
// own: the script's paths are taken from scriptFolder, and nothing it writes
// reaches the user's folders. Fills report (started by startReport) and
// returns playScript's status; what the runner says of the script itself goes
// to problems. watch is told how far the replay is, and may stop it
// (kBatchStopped).
int replayForReport(const std::string& script, const std::string& scriptName,
                    const std::string& scriptFolder, std::uint64_t seed,
                    const BatchDrawing& drawing, SessionReport& report, std::ostream& problems,
                    const PlayWatch& watch = {});

// The exit statuses of verifyReport. kVerifyCannotReplay: an input file is
// missing, changed or refused, or the report cannot be read, and nothing was
// replayed; kVerifyReplayFailed: the replay could not run here as the run did
// (no temporary folder, no room in it, no drawing library), which says nothing
// of the report; kVerifyStopped: the options' watch stopped the replay (the
// window's Cancel), so nothing was found either way.
enum VerifyStatus {
  kVerifyIdentical = 0,
  kVerifyDiffers = 1,
  kVerifyCannotReplay = 2,
  kVerifyReplayFailed = 3,
  kVerifyTooLong = 4,
  kVerifyStopped = 5
};

// How a report is verified besides its folders.
struct VerifyOptions {
  // Also looks for an input the report names by an absolute path at that
  // path (the window, verifying a report on the machine that wrote it).
  bool atAbsolutePaths = false;
  // Stops the replay once it has run this long, before a line or among the
  // replicates of one (kVerifyTooLong); none: no limit.
  std::optional<double> maxSeconds;
  // How far the replay is, on err: none, one line rewritten in place (a
  // terminal), or a line for each line of the script replayed.
  enum class Progress { kNone, kInPlace, kLines };
  Progress progress = Progress::kNone;
  // The clock the replay is timed by (the steady clock when empty).
  std::function<std::chrono::steady_clock::time_point()> now;
  // Called as the replay starts, once its inputs are found and checked: the
  // moment maxSeconds counts from.
  std::function<void()> replayStarts;
  // Told how far the replay is before the limit and progress above, and may
  // stop it (kVerifyStopped, with nothing said on out): the window's dialog.
  PlayWatch watch;
};

// Finds the report's input files (in dataDir when given, else beside the
// report: each by the path the script used, then by its name alone; a path
// that is absolute below dataDir as it is, then by its name alone; only
// regular files inside those folders, read no further than the size the
// report gives), checks their size and SHA-256, replays the script with its seed in a folder of its
// own (nothing of the user's is written), and compares every step's result
// with the report's. Says what it found on out, and why it could not replay
// on err ("cannot replay: why" when the replay could not run as the run did).
// Returns one of VerifyStatus: a missing or changed input file, or a report
// that cannot be read, replays nothing. A process that verifies ends without
// leaving its temporary folder, even when it is killed.
// drawing writes the figure files the script asks for, as the run did.
int verifyReport(const std::string& reportPath, const std::string& dataDir, std::ostream& out,
                 std::ostream& err, const BatchDrawing& drawing = {},
                 const VerifyOptions& options = {});

}  // namespace morvane
