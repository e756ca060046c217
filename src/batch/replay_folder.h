// SPDX-License-Identifier: GPL-3.0-or-later
// A replay in a folder of its own: a script played for a report, or to
// verify one, in a temporary folder made for it and removed after it (by a
// watcher process when this one is killed or crashes before), so that
// nothing it writes reaches the user's folders.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <iosfwd>
#include <optional>
#include <string>

#include "batch/batch_runner.h"
#include "report/session_report.h"

namespace morvane {

// Plays script in a sandbox of its own, made and removed here: prepare puts
// the inputs in place first; an empty scriptFolder takes the script's paths
// from the sandbox's own script folder; with readsWithin, the script reads
// only what prepare put there. The working folder and the threads
// for replicates are as before afterwards. With noRoom, says there why the
// sandbox could not take the replay's files, when it could not at its end.
// Returns playScript's status, with report filled and problems told as there.
// Throws when the sandbox cannot be made (Error) or prepare throws.
int playInSandbox(const std::string& script, const std::string& scriptName,
                  const std::string& scriptFolder, std::uint64_t seed, const BatchDrawing& drawing,
                  SessionReport& report, std::ostream& problems,
                  const std::function<void(const std::filesystem::path&)>& prepare,
                  bool readsWithin, const PlayWatch& watch = {},
                  std::optional<std::string>* noRoom = nullptr);

}  // namespace morvane
