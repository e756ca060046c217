// SPDX-License-Identifier: GPL-3.0-or-later
// Session reports from the runner and the window: written after a run, and
// verified by replaying the script they hold.
#pragma once

#include <cstdint>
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

// The exit statuses of verifyReport.
enum VerifyStatus { kVerifyIdentical = 0, kVerifyDiffers = 1, kVerifyCannotReplay = 2 };

// Finds the report's input files (in dataDir when given, else beside the
// report: each by the path the script used, then by its name alone), checks
// their size and SHA-256, replays the script with its seed in a folder of its
// own (nothing of the user's is written), and compares every step's result
// with the report's. Says what it found on out, and why it could not replay
// on err. Returns one of VerifyStatus: a missing or changed input file, or a
// report that cannot be read, replays nothing.
// drawing writes the figure files the script asks for, as the run did.
int verifyReport(const std::string& reportPath, const std::string& dataDir, std::ostream& out,
                 std::ostream& err, const BatchDrawing& drawing = {});

}  // namespace morvane
