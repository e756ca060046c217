// SPDX-License-Identifier: GPL-3.0-or-later
#include "batch/report_inputs.h"

#include <fcntl.h>
#include <linux/magic.h>
#include <sys/stat.h>
#include <sys/statfs.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <vector>

#include "report/checksum.h"

namespace morvane {
namespace fs = std::filesystem;

namespace {

// What kind of file that is not a regular one st is, for a refusal.
const char* kindOf(const struct stat& st) {
  // Called with modes that are neither regular files nor folders. Anything that is not a FIFO,
  // device or socket is described only as "no regular file".
  if (S_ISFIFO(st.st_mode)) return "a named pipe";
  if (S_ISCHR(st.st_mode) || S_ISBLK(st.st_mode)) return "a device";
  if (S_ISSOCK(st.st_mode)) return "a socket";
  return "no regular file";
}

}  // namespace

// A moved-from or default OpenFile holds -1 and closes nothing.
OpenFile::~OpenFile() {
  if (fd_ >= 0) close(fd_);
}

// fstatfs is given the open descriptor, so the filesystem checked is the one the opened file is
// on, not whatever the path names later. The magic numbers come from linux/magic.h.
bool ofTheSystem(int fd) {
  struct statfs system {};
  return fstatfs(fd, &system) == 0 &&
         (system.f_type == PROC_SUPER_MAGIC || system.f_type == SYSFS_MAGIC ||
          system.f_type == DEBUGFS_MAGIC || system.f_type == TRACEFS_MAGIC);
}

std::optional<Located> lookAt(const ReportInput& input, const fs::path& folder,
                              const fs::path& within) {
  const fs::path p = folder / within;
  const auto refuse = [&](std::string why) { return Located{p, {}, std::move(why), {}, {}}; };
  std::error_code ec;
  // symlink_status does not follow links, so a dangling link counts as present here. It then falls
  // out at canonical below as not found.
  if (!fs::exists(fs::symlink_status(p, ec))) return std::nullopt;
  // Both sides are made canonical so the containment test compares real paths, with every link and
  // ".." resolved.
  const fs::path root = fs::canonical(folder, ec);
  if (ec) return std::nullopt;
  const fs::path real = fs::canonical(p, ec);
  if (ec) return std::nullopt;  // a link to nothing
  // For example, root /data with real /data/a/b.tps gives a/b.tps and passes. A link resolving to
  // /etc/x gives ../etc/x and is refused.
  const fs::path inside = real.lexically_relative(root);
  if (inside.empty() || *inside.begin() == "..") {
    return refuse("is a link out of the folder " + root.string() + " (to " + real.string() +
                  "): not followed");
  }
  struct stat st {};
  // real is already fully resolved, so lstat describes the final file, not a link.
  if (lstat(real.c_str(), &st) != 0) return std::nullopt;
  if (S_ISDIR(st.st_mode)) return std::nullopt;
  if (!S_ISREG(st.st_mode)) {
    return refuse(std::string("is ") + kindOf(st) + " at " + p.string() + ": not read");
  }
  // No wait on a file that never ends or blocks (O_NONBLOCK), and no link
  // put in its place since (O_NOFOLLOW).
  OpenFile file(open(real.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
  if (file.fd() < 0) return refuse("cannot be read at " + p.string());
  struct stat opened {};
  // Matching device and inode with the lstat result refuses a file swapped in between lstat and
  // open.
  if (fstat(file.fd(), &opened) != 0 || !S_ISREG(opened.st_mode) || opened.st_ino != st.st_ino ||
      opened.st_dev != st.st_dev) {
    return refuse("was replaced while it was opened at " + p.string() + ": not read");
  }
  if (ofTheSystem(file.fd())) {
    return refuse("is a file of the system (" + p.string() + "), not a data file: not read");
  }
  const auto declared = static_cast<std::uintmax_t>(input.bytes);
  const auto size = static_cast<std::uintmax_t>(opened.st_size);
  if (size > declared) {
    return refuse("was changed: " + p.string() + " has " + std::to_string(size) +
                  " bytes where the report has " + std::to_string(declared) + " (not read)");
  }
  // At most declared bytes are taken into the checksum. A count above declared means the file grew
  // after the fstat above.
  const std::optional<FileChecksum> sum = checksumOfOpenFile(file.fd(), declared);
  if (!sum) return refuse("cannot be read at " + p.string());
  if (sum->bytes > declared) {
    return refuse("was changed: " + p.string() + " holds more than the report's " +
                  std::to_string(declared) + " bytes (not read past them)");
  }
  if (sum->sha256 != input.sha256 || sum->bytes != input.bytes) {
    return refuse("was changed: " + p.string() + " has " + std::to_string(sum->bytes) +
                  " bytes and SHA-256 " + sum->sha256 + " where the report has " +
                  std::to_string(input.bytes) + " bytes and " + input.sha256);
  }
  // Rewinds so the caller copies from the first byte.
  if (lseek(file.fd(), 0, SEEK_SET) != 0) return refuse("cannot be read at " + p.string());
  return Located{p, std::move(file), {}, folder, within};
}

Located locate(const ReportInput& input, const fs::path& dataDir, const fs::path& reportDir,
               bool atAbsolutePaths) {
  const fs::path key(input.key);
  std::vector<std::pair<fs::path, fs::path>> places;
  if (key.is_absolute() && atAbsolutePaths) places.emplace_back("/", key.relative_path());
  for (const fs::path& dir : {dataDir, reportDir}) {
    if (dir.empty()) continue;
    // For key sub/a.tps with data /d and report folder /r, the places are /d/sub/a.tps, /d/a.tps,
    // /r/sub/a.tps, /r/a.tps. An absolute /h/a.tps gives /d/h/a.tps, /d/a.tps, /r/a.tps.
    if (key.is_relative()) places.emplace_back(dir, key);
    if (key.is_absolute() && dir == dataDir) places.emplace_back(dir, key.relative_path());
    if (!key.filename().empty()) places.emplace_back(dir, key.filename());
  }
  // The first place holding anything ends the search, even when lookAt refused the file there;
  // later places are not tried.
  for (const auto& [folder, within] : places) {
    if (std::optional<Located> at = lookAt(input, folder, within)) {
      // Opened again to be copied: a report may name more inputs than a
      // process may hold open.
      at->file = OpenFile();
      return std::move(*at);
    }
  }
  std::string looked;
  for (const auto& [folder, within] : places) {
    looked += (looked.empty() ? "" : ", ") + (folder / within).string();
  }
  // path stays empty for a missing input.
  return {{}, {}, "is missing (looked for " + looked + ")", {}, {}};
}

// Partial writes are continued from where they stopped, and a write interrupted by a signal is
// retried. A write returning 0 or failing otherwise gives false.
bool writeAll(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t put = write(fd, bytes.data(), bytes.size());
    if (put < 0 && errno == EINTR) continue;
    if (put <= 0) return false;
    bytes.remove_prefix(static_cast<std::size_t>(put));
  }
  return true;
}

void copyInput(const ReportInput& input, const OpenFile& from, const fs::path& place) {
  // O_TRUNC discards anything already at place before the copy begins.
  const OpenFile to(open(place.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644));
  const auto cannot = [&](int error) {
    return Error("cannot copy the input file " + input.key + " into the temporary folder (" +
                 place.string() + "): " + std::strerror(error));
  };
  if (to.fd() < 0) throw cannot(errno);
  const std::optional<FileChecksum> sum = checksumOfOpenFile(
      from.fd(), static_cast<std::uintmax_t>(input.bytes), [&](std::string_view piece) {
        if (!writeAll(to.fd(), piece)) throw cannot(errno);
      });
  // The copy is accepted only when the bytes just read again still have the report's size and
  // SHA-256.
  if (!sum || sum->bytes != input.bytes || sum->sha256 != input.sha256) {
    throw InputChanged("input file " + input.key + " was changed while it was copied");
  }
}

}  // namespace morvane
