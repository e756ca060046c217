// SPDX-License-Identifier: GPL-3.0-or-later
#include "batch/session_files.h"

#include <utility>

#include "platform/error.h"

namespace morvane {
namespace fs = std::filesystem;

SessionFiles::SessionFiles(fs::path scriptFolder) : scriptFolder_(std::move(scriptFolder)) {}

void SessionFiles::keepWithin(fs::path sandbox, bool readsToo) {
  // Stored absolute and lexically normal so that inSandbox can compare it with the paths normal()
  // produces.
  sandbox_ = fs::absolute(sandbox).lexically_normal();
  readsToo_ = readsToo;
}

fs::path SessionFiles::normal(const std::string& path) const {
  std::error_code ec;
  fs::path p = fs::absolute(path, ec);
  // If the path cannot be made absolute, the given path is still normalised and used.
  return (ec ? fs::path(path) : p).lexically_normal();
}

bool SessionFiles::inSandbox(const fs::path& p) const {
  if (sandbox_.empty()) return false;
  const fs::path rel = p.lexically_relative(sandbox_);
  // An empty relative path (such as a different root) or a first part ".." means p lies outside; p
  // equal to the sandbox gives "." and counts as inside.
  return !rel.empty() && *rel.begin() != "..";
}

fs::path SessionFiles::mirrored(const fs::path& p) const {
  // For example, /data/x.csv maps to sandbox/root/data/x.csv.
  return sandbox_ / "root" / p.relative_path();
}

std::string SessionFiles::reading(const std::string& path) {
  const fs::path p = normal(path);
  fs::path target = p;
  if (!sandbox_.empty() && !inSandbox(p)) {
    std::error_code ec;
    if (readsToo_ || fs::exists(mirrored(p), ec)) target = mirrored(p);
  }
  const std::string key = p.string();
  // An input is recorded once per normal path, and only if the run has not written it; a path that
  // is not yet a regular file is forgotten, so a later read can still record it.
  if (written_.count(key) == 0 && seen_.insert(key).second) {
    std::error_code ec;
    if (fs::is_regular_file(target, ec)) inputs_.push_back(key);
    else seen_.erase(key);
  }
  return target == p ? path : target.string();
}

void SessionFiles::keepIntact(fs::path file) { intact_ = std::move(file); }

std::string SessionFiles::writing(const std::string& path) {
  const fs::path p = normal(path);
  std::error_code ec;
  // Existence is checked first because equivalent reports an error when either file is missing.
  if (!intact_.empty() && fs::exists(p, ec) && fs::equivalent(p, intact_, ec)) {
    throw Error("Cannot write " + path + ": it is the session script being played");
  }
  // Recorded before any redirect, so later reads of this path are not counted as inputs.
  written_.insert(p.string());
  if (sandbox_.empty()) return path;
  const fs::path target = inSandbox(p) ? p : mirrored(p);
  fs::create_directories(target.parent_path(), ec);
  return target.string();
}

std::string SessionFiles::folder(const std::string& path, bool forWriting) {
  if (sandbox_.empty()) return path;
  const fs::path p = normal(path);
  if (inSandbox(p)) {
    if (forWriting) {
      std::error_code ec;
      fs::create_directories(p, ec);
    }
    return path;
  }
  std::error_code ec;
  if (forWriting) fs::create_directories(mirrored(p), ec);
  return readsToo_ || fs::is_directory(mirrored(p), ec) ? mirrored(p).string() : path;
}

std::string SessionFiles::keyOf(const std::string& input) const {
  const fs::path rel = fs::path(input).lexically_relative(scriptFolder_);
  // For example, with script folder /w, /w/data/a.csv gives "data/a.csv", while /other/b.csv stays
  // absolute.
  if (!rel.empty() && *rel.begin() != "..") return rel.generic_string();
  return input;
}

std::optional<fs::path> SessionFiles::placeFor(const fs::path& sandbox, const std::string& key) {
  const fs::path k = fs::path(key).lexically_normal();
  if (key.empty()) return std::nullopt;
  // Normalising collapses inner "a/.." but keeps leading "..", so "../x" is refused here.
  for (const fs::path& part : k) {
    if (part == "..") return std::nullopt;
  }
  if (k.is_absolute()) return sandbox / "root" / k.relative_path();
  return sandbox / "script" / k;
}

}  // namespace morvane
