// SPDX-License-Identifier: GPL-3.0-or-later
// The files of one run of a session script: the ones it read that it had not
// written itself (its inputs, which a report names and checksums), and, for a
// replay, a sandbox folder that holds its inputs and takes everything it
// writes, so that a replay never touches the user's files.
#pragma once

#include <filesystem>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "files/file_trail.h"

namespace morvane {

class SessionFiles : public FileTrail {
 public:
  // scriptFolder: the folder the script's paths are taken from, absolute.
  explicit SessionFiles(std::filesystem::path scriptFolder);

  // From now on, every file written lands below sandbox: a path below it as
  // it is, any other at sandbox/root/PATH; a path outside it is read from
  // there too once it exists there (an input put there, or a file the run
  // wrote). With readsToo, a path outside is read only from there, so the
  // run reads nothing but what was put in the sandbox.
  void keepWithin(std::filesystem::path sandbox, bool readsToo = false);

  // From now on, a file written that is file (the same file, whatever the
  // path) is refused: the session script played, which no save may replace.
  void keepIntact(std::filesystem::path file);

  std::string reading(const std::string& path) override;
  // Throws Error when path is the file kept intact.
  std::string writing(const std::string& path) override;
  std::string folder(const std::string& path, bool forWriting) override;

  // The inputs, absolute, in the order first read.
  const std::vector<std::string>& inputs() const { return inputs_; }
  // How the script reaches an input: relative to its folder when below it,
  // else the absolute path.
  std::string keyOf(const std::string& input) const;
  // Where a sandbox keeps the file for key, for a script at sandbox/script/;
  // nothing for a key that would climb out of it (one with "..").
  static std::optional<std::filesystem::path> placeFor(const std::filesystem::path& sandbox,
                                                       const std::string& key);

 private:
  std::filesystem::path normal(const std::string& path) const;
  bool inSandbox(const std::filesystem::path& p) const;
  std::filesystem::path mirrored(const std::filesystem::path& p) const;

  std::filesystem::path scriptFolder_;
  std::filesystem::path sandbox_;
  std::filesystem::path intact_;
  bool readsToo_ = false;
  std::vector<std::string> inputs_;
  std::set<std::string> seen_, written_;
};

}  // namespace morvane
