// SPDX-License-Identifier: GPL-3.0-or-later
#include "batch/reports.h"

#include <dirent.h>
#include <fcntl.h>
#include <linux/magic.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/statfs.h>
#include <sys/statvfs.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <functional>
#include <ostream>
#include <random>
#include <sstream>
#include <thread>
#include <tuple>
#include <utility>
#include <vector>

#include "batch/session_files.h"
#include "disparity/bootstrap.h"
#include "files/text_file.h"
#include "platform/error.h"
#include "platform/outside_text.h"
#include "report/checksum.h"
#include "report/methods.h"
#include "report/report_html.h"

#ifndef MORVANE_VERSION
#define MORVANE_VERSION "unknown"
#endif
#ifndef MORVANE_BUILD_TYPE
#define MORVANE_BUILD_TYPE ""
#endif

namespace morvane {
namespace fs = std::filesystem;

namespace {

bool isPdf(const std::string& path) {
  std::string ext = fs::path(path).extension().string();
  std::transform(ext.begin(), ext.end(), ext.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return ext == ".pdf";
}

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

// An open file, closed with it.
class OpenFile {
 public:
  OpenFile() = default;
  explicit OpenFile(int fd) : fd_(fd) {}
  OpenFile(OpenFile&& o) noexcept : fd_(std::exchange(o.fd_, -1)) {}
  OpenFile& operator=(OpenFile&& o) noexcept {
    std::swap(fd_, o.fd_);
    return *this;
  }
  ~OpenFile() {
    if (fd_ >= 0) close(fd_);
  }
  int fd() const { return fd_; }

 private:
  int fd_ = -1;
};

struct Located {
  fs::path path;
  OpenFile file;            // open at its start when found with its checksum
  std::string problem;      // empty when found with its checksum
  fs::path folder, within;  // path is folder/within, found inside folder
};

// Whether the open file fd is one of the system's (/proc, /sys and the like):
// their files say they are empty and may never end, or wait.
bool ofTheSystem(int fd) {
  struct statfs system {};
  return fstatfs(fd, &system) == 0 &&
         (system.f_type == PROC_SUPER_MAGIC || system.f_type == SYSFS_MAGIC ||
          system.f_type == DEBUGFS_MAGIC || system.f_type == TRACEFS_MAGIC);
}

// What kind of file that is not a regular one st is, for a refusal.
const char* kindOf(const struct stat& st) {
  if (S_ISFIFO(st.st_mode)) return "a named pipe";
  if (S_ISCHR(st.st_mode) || S_ISBLK(st.st_mode)) return "a device";
  if (S_ISSOCK(st.st_mode)) return "a socket";
  return "no regular file";
}

// The checks of one place an input may be at: folder/within, which must be a
// regular file inside folder (a link is followed only when it leads to one
// there), not one of the system's files, and no larger than the report says;
// it is read no further than that. Nothing when there is no file there.
std::optional<Located> lookAt(const ReportInput& input, const fs::path& folder,
                              const fs::path& within) {
  const fs::path p = folder / within;
  const auto refuse = [&](std::string why) { return Located{p, {}, std::move(why), {}, {}}; };
  std::error_code ec;
  if (!fs::exists(fs::symlink_status(p, ec))) return std::nullopt;
  const fs::path root = fs::canonical(folder, ec);
  if (ec) return std::nullopt;
  const fs::path real = fs::canonical(p, ec);
  if (ec) return std::nullopt;  // a link to nothing
  const fs::path inside = real.lexically_relative(root);
  if (inside.empty() || *inside.begin() == "..") {
    return refuse("is a link out of the folder " + root.string() + " (to " + real.string() +
                  "): not followed");
  }
  struct stat st {};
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
  if (lseek(file.fd(), 0, SEEK_SET) != 0) return refuse("cannot be read at " + p.string());
  return Located{p, std::move(file), {}, folder, within};
}

// Where the input for key is: the first of the places a recipient would put
// it that holds a file, inside the data folder or the report's (a key that is
// an absolute path below the data folder as it is, then there and beside the
// report by its name alone; with atAbsolutePaths, first at that path).
Located locate(const ReportInput& input, const fs::path& dataDir, const fs::path& reportDir,
               bool atAbsolutePaths) {
  const fs::path key(input.key);
  std::vector<std::pair<fs::path, fs::path>> places;
  if (key.is_absolute() && atAbsolutePaths) places.emplace_back("/", key.relative_path());
  for (const fs::path& dir : {dataDir, reportDir}) {
    if (dir.empty()) continue;
    if (key.is_relative()) places.emplace_back(dir, key);
    if (key.is_absolute() && dir == dataDir) places.emplace_back(dir, key.relative_path());
    if (!key.filename().empty()) places.emplace_back(dir, key.filename());
  }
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
  return {{}, {}, "is missing (looked for " + looked + ")", {}, {}};
}

// Writes all of bytes to fd; false when it cannot.
bool writeAll(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t put = write(fd, bytes.data(), bytes.size());
    if (put < 0 && errno == EINTR) continue;
    if (put <= 0) return false;
    bytes.remove_prefix(static_cast<std::size_t>(put));
  }
  return true;
}

// An input file that is no longer the one its checksum was taken of.
struct InputChanged : Error {
  using Error::Error;
};

// Copies the input found open at from to place, reading no more than the
// report's size; throws InputChanged when what it copied is not what the
// report names, and Error when the copy cannot be written.
void copyInput(const ReportInput& input, const OpenFile& from, const fs::path& place) {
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
  if (!sum || sum->bytes != input.bytes || sum->sha256 != input.sha256) {
    throw InputChanged("input file " + input.key + " was changed while it was copied");
  }
}

std::vector<std::string> linesOf(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  std::string line;
  while (std::getline(in, line)) lines.push_back(line);
  return lines;
}

// The first line where two results part, numbered from 1, with both texts
// ("(nothing)" past the end of one).
struct Parting {
  std::size_t line = 0;
  std::string stored, replayed;
};
Parting firstDifference(const std::string& stored, const std::string& replayed) {
  const std::vector<std::string> a = linesOf(stored), b = linesOf(replayed);
  std::size_t i = 0;
  while (i < a.size() && i < b.size() && a[i] == b[i]) ++i;
  return {i + 1, i < a.size() ? a[i] : "(nothing)", i < b.size() ? b[i] : "(nothing)"};
}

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

// Plays script in a sandbox of its own, made and removed here: prepare puts
// the inputs in place first; an empty scriptFolder takes the script's paths
// from the sandbox's own script folder; with readsWithin, the script reads
// only what prepare put there. The working folder and the threads
// for replicates are as before afterwards. With noRoom, says there why the
// sandbox could not take the replay's files, when it could not at its end.
int playInSandbox(const std::string& script, const std::string& scriptName,
                  const std::string& scriptFolder, std::uint64_t seed, const BatchDrawing& drawing,
                  SessionReport& report, std::ostream& problems,
                  const std::function<void(const fs::path&)>& prepare, bool readsWithin,
                  const PlayWatch& watch = {}, std::optional<std::string>* noRoom = nullptr) {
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

// Lines of text as the terminal shows them: each with its control characters
// escaped (visibleText), the line feeds between them kept.
std::string visibleLines(std::string_view text) {
  std::string out;
  std::size_t from = 0;
  while (from < text.size()) {
    const std::size_t lf = text.find('\n', from);
    const std::size_t end = lf == std::string_view::npos ? text.size() : lf;
    out += visibleText(text.substr(from, end - from));
    if (lf == std::string_view::npos) break;
    out += '\n';
    from = lf + 1;
  }
  return out;
}

}  // namespace

std::optional<std::string> cannotWrite(const std::string& path) {
  std::error_code ec;
  const fs::path p(path);
  if (fs::is_directory(p, ec)) return "it is a folder";
  if (std::optional<std::string> why = cannotReplace(path)) return why;
  const fs::path folder = p.parent_path().empty() ? fs::path(".") : p.parent_path();
  if (!fs::is_directory(folder, ec)) return "the folder " + folder.string() + " does not exist";
  if (access(folder.c_str(), W_OK) != 0)
    return "the folder " + folder.string() + " is not writable";
  if (fs::exists(p, ec) && access(p.c_str(), W_OK) != 0) return "the file is not writable";
  return std::nullopt;
}

SessionReport startReport(std::uint64_t seed) {
  SessionReport report;
  const std::time_t now = std::chrono::system_clock::to_time_t(std::chrono::system_clock::now());
  std::tm utc{};
  gmtime_r(&now, &utc);
  char date[32];
  std::strftime(date, sizeof date, "%Y-%m-%d %H:%M:%S UTC", &utc);
  report.date = date;
  report.version = MORVANE_VERSION;
  std::string build = std::string("C++ ") + __VERSION__;
#ifdef __clang__
  build = std::string("clang ") + __clang_version__;
#elif defined(__GNUC__)
  build = std::string("GCC ") + __VERSION__;
#endif
  if (std::string_view(MORVANE_BUILD_TYPE).size() > 0)
    build += std::string(", ") + MORVANE_BUILD_TYPE;
  report.build = build;
  report.seed = seed;
  report.cores = static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));
  return report;
}

void writeSessionReport(SessionReport& report, const std::string& path,
                        const BatchDrawing& drawing) {
  // Not over the data: the files the session read (those a chain file lists
  // too) are known only once it has run.
  for (const ReportInput& input : report.inputs) {
    std::error_code ec;
    if (fs::exists(path, ec) && fs::equivalent(path, input.path, ec)) {
      throw Error("Cannot write the report " + path + ": it is " + input.path +
                  ", which the session read");
    }
  }
  for (ReportStep& step : report.steps) {
    for (ReportFigure& f : step.figures) {
      if (!f.svg.empty()) continue;
      if (!drawing.figureSvg)
        throw Error("the drawing library is not available to draw its figures");
      f.svg = drawing.figureSvg(f.axes, f.view);
    }
  }
  const ReportMethods methods = methodsOf(report.steps);
  if (isPdf(path)) {
    if (!drawing.writeReportPdf) throw Error("the drawing library is not available to write a PDF");
    drawing.writeReportPdf(report, methods, path);
  } else {
    writeTextFile(path, reportHtml(report, methods));
  }
}

int replayForReport(const std::string& script, const std::string& scriptName,
                    const std::string& scriptFolder, std::uint64_t seed,
                    const BatchDrawing& drawing, SessionReport& report, std::ostream& problems,
                    const PlayWatch& watch) {
  return playInSandbox(
      script, scriptName, scriptFolder, seed, drawing, report, problems, [](const fs::path&) {},
      false, watch);
}

int verifyReport(const std::string& reportPath, const std::string& dataDir, std::ostream& out,
                 std::ostream& err, const BatchDrawing& drawing, const VerifyOptions& options) {
  {
    const OpenFile report(open(reportPath.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
    if (report.fd() >= 0 && ofTheSystem(report.fd())) {
      err << reportPath << ": cannot be verified: it is a file of the system, not a report\n";
      return kVerifyCannotReplay;
    }
  }
  const std::optional<std::string> html = readTextFile(reportPath);
  if (!html) {
    err << reportPath << ": cannot read the report\n";
    return kVerifyCannotReplay;
  }
  StoredReport stored;
  try {
    stored = readReportHtml(*html);
  } catch (const Error& e) {
    err << reportPath << ": cannot be verified: " << visibleText(e.what()) << '\n';
    return kVerifyCannotReplay;
  }
  // A script that plays another number of steps than the page holds cannot
  // give the page's results, and is not replayed: a page of no step could
  // hold a script of millions of lines.
  const std::size_t held = stored.steps.size();
  const std::size_t scripted = playedLines(stored.script, held);
  if (scripted != held) {
    err << reportPath << ": cannot be verified: its script plays "
        << (scripted > held ? "more than " + std::to_string(held) : std::to_string(scripted))
        << " steps where the page holds " << held << '\n';
    return kVerifyCannotReplay;
  }

  const fs::path reportDir = fs::absolute(reportPath).parent_path();
  const fs::path data = dataDir.empty() ? fs::path() : fs::absolute(dataDir);
  std::vector<Located> found;
  bool missing = false;
  for (const ReportInput& input : stored.inputs) {
    if (!SessionFiles::placeFor(fs::path("/"), input.key)) {
      err << reportPath << ": cannot be verified: it names an input file by a path that climbs "
          << "out of its folder: " << visibleText(input.key) << '\n';
      return kVerifyCannotReplay;
    }
  }
  for (const ReportInput& input : stored.inputs) {
    Located at = locate(input, data, reportDir, options.atAbsolutePaths);
    if (!at.problem.empty()) {
      err << "input file " << visibleText(input.key) << " " << visibleText(at.problem) << '\n';
      missing = true;
    }
    found.push_back(std::move(at));
  }
  if (missing) {
    err << "nothing was replayed\n";
    return kVerifyCannotReplay;
  }

  SessionReport replay;
  int status = 0;
  std::ostringstream problems;
  // What kept the replay from running as the run did (the drawing library,
  // the temporary folder's room), as against a result that differs.
  std::string cannotRun;
  std::optional<std::string> noRoom;
  BatchDrawing watched = drawing;
  if (drawing.writeFigure) {
    watched.writeFigure = [&](const PlotAxes& axes, const std::string& path, FigureFormat format,
                              const ViewOptions& view) {
      try {
        drawing.writeFigure(axes, path, format, view);
      } catch (const std::exception& e) {
        if (cannotRun.empty()) cannotRun = e.what();
        throw;
      }
    };
  }
  // How far the replay is, for its progress and its time limit.
  using Clock = std::chrono::steady_clock;
  const std::function<Clock::time_point()> now = options.now ? options.now
                                                             : [] { return Clock::now(); };
  const Clock::time_point started = now();
  std::size_t lineAt = 0, lines = 0;
  std::string current;
  Clock::time_point shownAt{};
  bool shown = false;
  const auto tooLong = [&] {
    return options.maxSeconds &&
           std::chrono::duration<double>(now() - started).count() >= *options.maxSeconds;
  };
  const auto where = [&] {
    return "line " + std::to_string(lineAt) + " of " + std::to_string(lines);
  };
  const auto showInPlace = [&](const std::string& text) {
    constexpr std::size_t kWidth = 79;
    const std::string line = text.substr(0, kWidth);
    err << '\r' << line << std::string(kWidth - line.size(), ' ') << '\r' << std::flush;
    shown = true;
  };
  const auto wipe = [&] {
    if (shown) err << '\r' << std::string(79, ' ') << '\r' << std::flush;
    shown = false;
  };
  PlayWatch watch;
  bool cancelled = false;
  if (options.maxSeconds || options.progress != VerifyOptions::Progress::kNone ||
      options.watch.beforeLine || options.watch.replicates) {
    watch.beforeLine = [&](std::size_t played, std::size_t count, const std::string& line) {
      if (options.watch.beforeLine && !options.watch.beforeLine(played, count, line)) {
        cancelled = true;
        return false;
      }
      lineAt = played + 1;
      lines = count;
      current = line;
      if (tooLong()) return false;
      const std::string text = "replaying " + where() + ": " + visibleText(line);
      if (options.progress == VerifyOptions::Progress::kLines) err << text << '\n';
      if (options.progress == VerifyOptions::Progress::kInPlace) showInPlace(text);
      shownAt = now();
      return true;
    };
    watch.replicates = [&](int done, int total) {
      if (options.watch.replicates && !options.watch.replicates(done, total)) {
        cancelled = true;
        return false;
      }
      if (tooLong()) return false;
      if (options.progress == VerifyOptions::Progress::kInPlace &&
          now() - shownAt >= std::chrono::milliseconds(100)) {
        shownAt = now();
        showInPlace("replaying " + where() + ": replicates " + std::to_string(done) + " of " +
                    std::to_string(total));
      }
      return true;
    };
  }
  try {
    status = playInSandbox(
        stored.script, stored.scriptName, {}, stored.seed, watched, replay, problems,
        [&](const fs::path& sandbox) {
          for (std::size_t i = 0; i < found.size(); ++i) {
            const fs::path place = *SessionFiles::placeFor(sandbox, stored.inputs[i].key);
            fs::create_directories(place.parent_path());
            std::optional<Located> again =
                lookAt(stored.inputs[i], found[i].folder, found[i].within);
            if (!again || !again->problem.empty()) {
              throw InputChanged("input file " + stored.inputs[i].key + " " +
                                 (again ? again->problem : "was removed") +
                                 " when it was to be copied");
            }
            copyInput(stored.inputs[i], again->file, place);
          }
        },
        true, watch, &noRoom);
  } catch (const InputChanged& e) {
    wipe();
    err << visibleText(e.what()) << "\nnothing was replayed\n";
    return kVerifyCannotReplay;
  } catch (const std::exception& e) {
    wipe();
    err << "cannot replay: " << visibleText(e.what()) << '\n';
    return kVerifyReplayFailed;
  }
  wipe();
  if (status == kBatchStopped && cancelled) return kVerifyStopped;
  if (status == kBatchStopped) {
    std::ostringstream limit;
    limit << *options.maxSeconds;
    err << "stopped: the replay ran for " << limit.str() << " seconds, the most it may (at "
        << where() << ", " << visibleText(current)
        << "); nothing is said of the report's results\n";
    return kVerifyTooLong;
  }
  if (status == kBatchBadScript) {
    out << "The report's script cannot be played by this Morvane: " << visibleLines(problems.str());
    return kVerifyDiffers;
  }

  std::ostringstream differences;
  int differing = 0;
  const std::size_t common = std::min(stored.steps.size(), replay.steps.size());
  for (std::size_t i = 0; i < common; ++i) {
    const StoredStep& a = stored.steps[i];
    const ReportStep& b = replay.steps[i];
    if (a.line == b.line && a.result == b.result) continue;
    ++differing;
    differences << "Step " << i + 1 << " (" << visibleText(a.line) << ")";
    if (a.line != b.line) {
      differences << ": the replay ran \"" << visibleText(b.line) << "\" here\n";
      continue;
    }
    const Parting p = firstDifference(a.result, b.result);
    differences << " differs at line " << p.line
                << " of its result:\n  report: " << visibleText(p.stored)
                << "\n  replay: " << visibleText(p.replayed) << '\n';
  }
  if (stored.steps.size() != replay.steps.size()) {
    ++differing;
    differences << "The report has " << stored.steps.size() << " steps and the replay "
                << replay.steps.size() << '\n';
  }
  if (differing > 0 && cannotRun.empty() && noRoom) cannotRun = *noRoom;
  if (differing > 0 && !cannotRun.empty()) {
    err << "cannot replay: " << visibleText(cannotRun) << '\n'
        << differing << (differing == 1 ? " step" : " steps")
        << " could not run as for the report: nothing is said of its results\n";
    return kVerifyReplayFailed;
  }
  if (differing > 0) {
    out << differences.str() << differing << (differing == 1 ? " step differs" : " steps differ")
        << '\n';
    return kVerifyDiffers;
  }
  out << "Every result is identical\n"
      << stored.steps.size() << " steps replayed with seed " << stored.seed << "; "
      << stored.inputs.size() << " input files match their SHA-256\n";
  return kVerifyIdentical;
}

}  // namespace morvane
