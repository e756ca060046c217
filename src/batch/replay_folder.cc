// SPDX-License-Identifier: GPL-3.0-or-later
#include "batch/replay_folder.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <ostream>
#include <sstream>
#include <tuple>
#include <utility>

#include "batch/report_inputs.h"
#include "disparity/bootstrap.h"
#include "platform/error.h"

namespace morvane {
namespace fs = std::filesystem;

namespace {

// Where temporary folders go: TMPDIR's (or the system's) as it is named,
// even when it is no folder, so that making one there says why it cannot.
std::string temporaryBase() {
  std::error_code ec;
  const fs::path p = fs::temp_directory_path(ec);
  if (!ec) return p.string();
  for (const char* name : {"TMPDIR", "TMP", "TEMP", "TEMPDIR"}) {
    if (const char* value = std::getenv(name); value != nullptr && *value != '\0') return value;
  }
  return "/tmp";
}

// Removes the folder name in the folder parent with everything in it, without
// following links. Only system calls, with no memory taken: it runs in the
// watcher process, after a fork. Goes depth levels deep at most.
void removeTree(int parent, const char* name, int depth) {
  const int fd = openat(parent, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) {
    unlinkat(parent, name, 0);
    return;
  }
  alignas(dirent64) char entries[2048];
  bool removed = true;
  while (removed && depth > 0) {
    // Entries removed while the folder is read may hide others: read it again
    // until a pass removes nothing.
    removed = false;
    lseek(fd, 0, SEEK_SET);
    for (;;) {
      const ssize_t n = getdents64(fd, entries, sizeof entries);
      if (n <= 0) break;
      for (ssize_t at = 0; at < n;) {
        const auto* e = reinterpret_cast<const dirent64*>(entries + at);
        at += e->d_reclen;
        const char* entry = e->d_name;
        if (entry[0] == '.' && (entry[1] == '\0' || (entry[1] == '.' && entry[2] == '\0')))
          continue;
        if (e->d_type == DT_DIR || e->d_type == DT_UNKNOWN) removeTree(fd, entry, depth - 1);
        else unlinkat(fd, entry, 0);
        removed = removed || faccessat(fd, entry, F_OK, AT_SYMLINK_NOFOLLOW) != 0;
      }
    }
  }
  close(fd);
  unlinkat(parent, name, AT_REMOVEDIR);
}

// A process that removes folder when this one ends without saying it is done
// (killed by a signal, or crashed): it waits on its end of a socket that only
// this process holds, and reads nothing from it until this process ends or
// says "done". It leaves the signals of a terminal to this process (a session
// of its own) and keeps standard output and error open until it has removed
// the folder, so that whoever reads them to their end finds it gone.
// Returns its process and this process's end of the socket, or -1 when none
// could be started (the folder is then removed only at a normal end).
std::pair<pid_t, int> startWatcher(const fs::path& folder) {
  int ends[2];
  if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, ends) != 0) return {-1, -1};
  const std::string path = folder.string();
  const long openMax = sysconf(_SC_OPEN_MAX);
  const pid_t pid = fork();
  if (pid == 0) {
    // From here on only calls that are safe in the child of a process that
    // may have threads.
    setsid();
    signal(SIGINT, SIG_IGN);
    signal(SIGHUP, SIG_IGN);
    signal(SIGPIPE, SIG_IGN);
    if (ends[1] != 3) dup2(ends[1], 3);
#ifdef SYS_close_range
    if (syscall(SYS_close_range, 4U, ~0U, 0U) != 0)
#endif
      for (long fd = 4; fd < (openMax > 0 ? openMax : 1024); ++fd) close(static_cast<int>(fd));
    char said = 0;
    ssize_t got = 0;
    do {
      got = read(3, &said, 1);
    } while (got < 0 && errno == EINTR);
    if (got != 1) removeTree(AT_FDCWD, path.c_str(), 64);
    _exit(0);
  }
  close(ends[1]);
  if (pid < 0) {
    close(ends[0]);
    return {-1, -1};
  }
  return {pid, ends[0]};
}

// A folder of its own under the system's temporary folder, removed with it,
// or by its watcher when the process ends before (startWatcher).
class TemporaryFolder {
 public:
  TemporaryFolder() {
    const std::string base = temporaryBase();
    std::string pattern = (fs::path(base) / "morvane-verify-XXXXXX").string();
    if (mkdtemp(pattern.data()) == nullptr) {
      throw Error("cannot make a temporary folder in " + base + ": " + std::strerror(errno));
    }
    path_ = pattern;
    std::tie(watcher_, socket_) = startWatcher(path_);
  }
  ~TemporaryFolder() {
    std::error_code ec;
    fs::remove_all(path_, ec);
    if (watcher_ < 0) return;
    send(socket_, "d", 1, MSG_NOSIGNAL);
    close(socket_);
    while (waitpid(watcher_, nullptr, 0) < 0 && errno == EINTR) {
    }
  }
  TemporaryFolder(const TemporaryFolder&) = delete;
  TemporaryFolder& operator=(const TemporaryFolder&) = delete;
  const fs::path& path() const { return path_; }

 private:
  fs::path path_;
  pid_t watcher_ = -1;
  int socket_ = -1;
};

// Goes back to the working folder it was made in.
class KeepWorkingFolder {
 public:
  KeepWorkingFolder() {
    std::error_code ec;
    folder_ = fs::current_path(ec);
  }
  ~KeepWorkingFolder() {
    std::error_code ec;
    if (!folder_.empty()) fs::current_path(folder_, ec);
  }
  KeepWorkingFolder(const KeepWorkingFolder&) = delete;
  KeepWorkingFolder& operator=(const KeepWorkingFolder&) = delete;

 private:
  fs::path folder_;
};

// Why the folder cannot take the files of a replay (it is full, or a file of
// some size cannot be written in it), or nothing when it can.
std::optional<std::string> noRoomIn(const fs::path& folder) {
  const fs::path probe = folder / "room";
  const OpenFile file(open(probe.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600));
  const std::string bytes(1 << 16, '\0');
  std::optional<std::string> why;
  if (file.fd() < 0 || !writeAll(file.fd(), bytes)) {
    why = "the temporary folder " + folder.parent_path().string() +
          " cannot take its files: " + std::strerror(errno);
  }
  unlink(probe.c_str());
  struct statvfs room {};
  if (!why && statvfs(folder.c_str(), &room) == 0 &&
      static_cast<std::uintmax_t>(room.f_bavail) * room.f_frsize < (1u << 20)) {
    why = "the temporary folder " + folder.parent_path().string() + " is full";
  }
  return why;
}

// For tests of an interrupted verification: with MORVANE_TEST_PAUSE_REPLAY
// naming a FIFO, a replay says "paused: FOLDER" on standard error once its
// folder is made and its inputs are in place, then waits until the FIFO is
// opened for writing and closed.
void pauseForTests(const fs::path& folder) {
  const char* fifo = std::getenv("MORVANE_TEST_PAUSE_REPLAY");
  if (fifo == nullptr || *fifo == '\0') return;
  const std::string said = "paused: " + folder.string() + "\n";
  if (!writeAll(STDERR_FILENO, said)) return;
  const OpenFile file(open(fifo, O_RDONLY | O_CLOEXEC));
  char c = 0;
  while (file.fd() >= 0 && read(file.fd(), &c, 1) < 0 && errno == EINTR) {
  }
}

}  // namespace

int playInSandbox(const std::string& script, const std::string& scriptName,
                  const std::string& scriptFolder, std::uint64_t seed, const BatchDrawing& drawing,
                  SessionReport& report, std::ostream& problems,
                  const std::function<void(const fs::path&)>& prepare, bool readsWithin,
                  const PlayWatch& watch, std::optional<std::string>* noRoom) {
  const KeepWorkingFolder keep;
  const int threads = replicateThreads();
  TemporaryFolder sandbox;
  fs::create_directories(sandbox.path() / "script");
  prepare(sandbox.path());
  pauseForTests(sandbox.path());
  BatchOptions options;
  options.seed = seed;
  options.threads = threads;
  const PlayRecord record{scriptFolder.empty() ? (sandbox.path() / "script").string()
                                               : scriptFolder,
                          sandbox.path().string(), &report, readsWithin, watch};
  std::ostringstream shown;
  const int status = playScript(script, scriptName, options, shown, problems, drawing, record);
  setReplicateThreads(threads);
  if (noRoom != nullptr) *noRoom = noRoomIn(sandbox.path());
  return status;
}

}  // namespace morvane
