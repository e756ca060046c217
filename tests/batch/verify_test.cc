// SPDX-License-Identifier: GPL-3.0-or-later
// Verifying a report someone sent: it reads only the input files it should,
// leaves no temporary folder behind when interrupted, and tells a replay that
// could not run from one whose results differ. The command itself runs in a
// child process, under hard limits, for the cases where a wrong verifier would
// read without end or be killed.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "batch/batch_runner.h"
#include "batch/reports.h"
#include "platform/error.h"
#include "report/report_html.h"
#include "memory_cap.h"
#include "scratch_folder.h"

namespace fs = std::filesystem;

// A namespace of its own: the unity build puts this file beside the other
// report tests.
namespace verify_test {
namespace {

using morvane::testing::slurp;
using morvane::testing::spit;

// Loads the ape groups through their chain file, runs a bootstrap and saves
// its results; the drawn one writes figure 1 as an SVG file too.
constexpr const char* kScript = "answer data/apes/groups.chain\n"
                                "LoadFileList\n"
                                "ComputeGrand\n"
                                "BootMeantoGrandMean\n"
                                "answer results.txt\n"
                                "SaveResults\n";
constexpr const char* kDrawn = "answer figure.svg\n"
                               "call exportFigure svg\n";
// ... or writes the morphospace's scores (some 46 kB).
constexpr const char* kExported = "morphospace\n"
                                  "export-morphospace scores.csv\n";

// Draws every figure file as the same small SVG: these tests are about
// verifying, not the drawing.
morvane::BatchDrawing fakeDrawing() {
  morvane::BatchDrawing d;
  d.figureSvg = [](const morvane::PlotAxes&, const morvane::ViewOptions&) {
    return std::string("<svg xmlns=\"http://www.w3.org/2000/svg\"/>\n");
  };
  d.writeFigure = [](const morvane::PlotAxes&, const std::string& path, morvane::FigureFormat,
                     const morvane::ViewOptions&) {
    spit(path, "<svg xmlns=\"http://www.w3.org/2000/svg\"/>\n");
  };
  return d;
}

// What a child process said and how it ended.
struct Ended {
  int status = -1;   // the exit status, or -1 when a signal ended it
  int signal = 0;    // the signal that ended it
  std::string said;  // standard output and error, together
};

// Limits for a child: CPU seconds, and the largest file it may write (0: as
// they are). Far above what the cases need: a verification that reads no
// more than it should takes well under a second of CPU.
struct Limits {
  rlim_t cpuSeconds = 30;
  rlim_t fileBytes = 0;
  rlim_t openFiles = 0;    // the most files open at once
  rlim_t memoryBytes = 0;  // the most memory (not with the address sanitizer)
};

// Starts argv with env added to the environment, its output into the pipe
// whose reading end is returned through said; the child's signals as they
// are by default.
pid_t start(const std::vector<std::string>& argv, const std::vector<std::string>& env,
            const Limits& limits, int& said) {
  int out[2];
  if (pipe(out) != 0) return -1;
  std::vector<std::string> environment = env;
  for (char** e = environ; *e != nullptr; ++e) environment.emplace_back(*e);
  std::vector<char*> args, envp;
  for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  for (const std::string& e : environment) envp.push_back(const_cast<char*>(e.c_str()));
  args.push_back(nullptr);
  envp.push_back(nullptr);
  const pid_t pid = fork();
  if (pid == 0) {
    dup2(out[1], 1);
    dup2(out[1], 2);
    close(out[0]);
    close(out[1]);
    const rlimit cpu{limits.cpuSeconds, limits.cpuSeconds};
    setrlimit(RLIMIT_CPU, &cpu);
    if (limits.fileBytes > 0) {
      const rlimit file{limits.fileBytes, limits.fileBytes};
      setrlimit(RLIMIT_FSIZE, &file);
      signal(SIGXFSZ, SIG_IGN);  // a write past it fails instead
    }
#ifndef __SANITIZE_ADDRESS__
    if (limits.memoryBytes > 0) {
      const rlimit memory{limits.memoryBytes, limits.memoryBytes};
      setrlimit(RLIMIT_AS, &memory);
    }
#endif
    if (limits.openFiles > 0) {
      const rlimit files{limits.openFiles, limits.openFiles};
      setrlimit(RLIMIT_NOFILE, &files);
    }
    for (int s : {SIGINT, SIGHUP, SIGTERM}) signal(s, SIG_DFL);
    execve(args[0], args.data(), envp.data());
    _exit(127);
  }
  close(out[1]);
  said = out[0];
  return pid;
}

// Reads fd to its end (when every process holding it has closed it), then
// waits for pid.
Ended finish(pid_t pid, int fd) {
  Ended e;
  char buffer[4096];
  for (;;) {
    const ssize_t got = read(fd, buffer, sizeof buffer);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) break;
    e.said.append(buffer, static_cast<std::size_t>(got));
  }
  close(fd);
  int status = 0;
  while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  if (WIFEXITED(status)) e.status = WEXITSTATUS(status);
  if (WIFSIGNALED(status)) e.signal = WTERMSIG(status);
  return e;
}

Ended run(const std::vector<std::string>& argv, const std::vector<std::string>& env = {},
          const Limits& limits = {}) {
  int said = -1;
  const pid_t pid = start(argv, env, limits, said);
  return finish(pid, said);
}

class Verify : public ::testing::Test {
 protected:
  void SetUp() override {
    saved_ = fs::current_path();
    fs::create_directories(data_);
    fs::copy(fs::path(MORVANE_EXAMPLES_DIR) / "data", data_ / "data", fs::copy_options::recursive);
    fs::create_directories(tmp_);
    for (const auto& [script, report] : {std::pair{std::string(kScript), report_},
                                         std::pair{std::string(kScript) + kDrawn, drawn_},
                                         std::pair{std::string(kScript) + kExported, exported_}}) {
      spit(data_ / "s.morvane", script);
      morvane::BatchOptions options;
      options.script = (data_ / "s.morvane").string();
      options.seed = 7;
      options.reports = {report.string()};
      std::ostringstream out, err;
      ASSERT_EQ(morvane::runBatch(options, out, err, fakeDrawing()), morvane::kBatchOk)
          << err.str();
      fs::current_path(saved_);
    }
    html_ = slurp(report_);
  }
  void TearDown() override { fs::current_path(saved_); }

  // The report with the key of one input changed to key.
  fs::path withKey(const std::string& from, const std::string& key) {
    std::string edited = html_;
    const std::string attribute = "data-key=\"" + from + "\"";
    const std::size_t at = edited.find(attribute);
    EXPECT_NE(at, std::string::npos);
    if (at != std::string::npos) edited.replace(at, attribute.size(), "data-key=\"" + key + "\"");
    const fs::path p = scratch_.path() / "edited.html";
    spit(p, edited);
    return p;
  }

  // The entries of the temporary folder the verifications make theirs in.
  std::vector<fs::path> leftInTmp() const {
    std::vector<fs::path> left;
    for (const fs::directory_entry& e : fs::directory_iterator(tmp_)) left.push_back(e.path());
    return left;
  }

  fs::path saved_;
  morvane::testing::ScratchFolder scratch_{"morvane-verify-test"};
  const fs::path data_ = scratch_.path() / "sent";
  const fs::path tmp_ = scratch_.path() / "tmp";
  const fs::path report_ = scratch_.path() / "report.html";
  const fs::path drawn_ = scratch_.path() / "drawn.html";
  const fs::path exported_ = scratch_.path() / "exported.html";
  std::string html_;
};

// Every input is read from the data folder or beside the report, as a regular
// file no larger than the report says, and nothing else is read: each case is
// refused, naming the input, with nothing replayed.
TEST_F(Verify, ReadsOnlyRegularFilesInsideItsFolders) {
  const fs::path gorm = data_ / "data/apes/gorm.txt";
  const fs::path outside = scratch_.path() / "outside";
  fs::create_directories(outside);
  fs::copy_file(gorm, outside / "gorm.txt");
  const std::string original = slurp(gorm);

  struct Case {
    const char* name;
    std::function<fs::path()> prepare;  // returns the report to verify
    std::string data;                   // the --data folder
    int status;
    std::string says;
  };
  const std::string key = "data/apes/gorm.txt";
  const Case cases[] = {
      {"an absolute key, to a file outside with its checksum",
       [&] { return withKey(key, (outside / "gorm.txt").string()); }, data_.string(),
       morvane::kVerifyCannotReplay,
       "input file " + (outside / "gorm.txt").string() + " is missing"},
      {"a key that climbs out", [&] { return withKey(key, "../outside/gorm.txt"); }, data_.string(),
       morvane::kVerifyCannotReplay, "climbs out of its folder: ../outside/gorm.txt"},
      {"a link out of the data folder",
       [&] {
         fs::remove(gorm);
         fs::create_symlink(outside / "gorm.txt", gorm);
         return report_;
       },
       data_.string(), morvane::kVerifyCannotReplay,
       "input file " + key + " is a link out of the folder"},
      {"a named pipe",
       [&] {
         fs::remove(gorm);
         EXPECT_EQ(mkfifo(gorm.c_str(), 0644), 0);
         return report_;
       },
       data_.string(), morvane::kVerifyCannotReplay, "input file " + key + " is a named pipe at "},
      {"a key in /proc", [&] { return withKey(key, "/proc/self/pagemap"); }, data_.string(),
       morvane::kVerifyCannotReplay, "input file /proc/self/pagemap is missing"},
      {"a link to a file of /proc",
       [&] {
         fs::remove(gorm);
         fs::create_symlink("/proc/self/pagemap", gorm);
         return report_;
       },
       data_.string(), morvane::kVerifyCannotReplay,
       "input file " + key + " is a link out of the folder"},
      {"a data folder in /proc", [&] { return withKey(key, "pagemap"); }, "/proc/self",
       morvane::kVerifyCannotReplay, "input file pagemap is a file of the system"},
      {"a file far larger than the report says",
       [&] {
         fs::resize_file(gorm, std::uintmax_t{1} << 40);  // sparse: a terabyte of zeros
         return report_;
       },
       data_.string(), morvane::kVerifyCannotReplay,
       "input file " + key + " was changed: " + gorm.string() +
           " has 1099511627776 bytes where "
           "the report has 1837 (not read)"},
      {"a link that stays inside the data folder",
       [&] {
         fs::rename(gorm, data_ / "gorm-kept.txt");
         fs::create_symlink("../../gorm-kept.txt", gorm);
         return report_;
       },
       data_.string(), morvane::kVerifyIdentical, "Every result is identical"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    fs::remove(gorm);
    fs::remove(data_ / "gorm-kept.txt");
    spit(gorm, original);
    const fs::path report = c.prepare();
    const Ended e = run({MORVANE_EXECUTABLE, "--verify-report", report.string(), "--data", c.data},
                        {"TMPDIR=" + tmp_.string()});
    EXPECT_EQ(e.signal, 0) << "killed: it read without end";
    EXPECT_EQ(e.status, c.status) << e.said;
    EXPECT_NE(e.said.find(c.says), std::string::npos) << e.said;
    if (c.status == morvane::kVerifyCannotReplay) {
      EXPECT_EQ(e.said.find("differ"), std::string::npos) << "replayed: " << e.said;
    }
    EXPECT_TRUE(leftInTmp().empty());
  }
  // Its inputs are not all held open at once: a report may name more files
  // than a process may open (here seven, with eight open at most). Not under
  // the sanitizers, whose runtime needs descriptors of its own (its checks of
  // the replicates' threads then fail for want of one).
  fs::remove(gorm);
  spit(gorm, original);
  if (morvane::testing::kAddressSpaceCapped) {
    const Ended e =
        run({MORVANE_EXECUTABLE, "--verify-report", report_.string(), "--data", data_.string()},
            {"TMPDIR=" + tmp_.string()}, {30, 0, 8});
    EXPECT_EQ(e.status, morvane::kVerifyIdentical) << e.said;
  }

  // Nor is the report itself read from the system's files, through a link.
  fs::create_symlink("/proc/self/pagemap", scratch_.path() / "linked.html");
  const Ended linked =
      run({MORVANE_EXECUTABLE, "--verify-report", (scratch_.path() / "linked.html").string()},
          {"TMPDIR=" + tmp_.string()}, {30, 0, 0, rlim_t{4} << 30});
  EXPECT_EQ(linked.signal, 0) << "killed: it read without end";
  EXPECT_EQ(linked.status, morvane::kVerifyCannotReplay) << linked.said;
  EXPECT_NE(linked.said.find("linked.html: cannot be verified: it is a file of the system"),
            std::string::npos)
      << linked.said;
}

// Reads fd until a line starting with marker has come, into said; false
// when it ended first.
bool readUntil(int fd, const std::string& marker, std::string& said) {
  char c = 0;
  while (said.find("\n" + marker) == std::string::npos && said.rfind(marker, 0) != 0) {
    const ssize_t got = read(fd, &c, 1);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) return false;
    said += c;
  }
  return true;
}

// A verification interrupted while it replays leaves no temporary folder,
// and ends by the signal. The replay waits on a FIFO (a test hook) once its
// folder is made, so the signal comes while the folder is there, and while
// the process is blocked opening a file.
TEST_F(Verify, AnInterruptedVerificationLeavesNoTemporaryFolder) {
  const fs::path fifo = scratch_.path() / "pause";
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  const std::vector<std::string> argv = {MORVANE_EXECUTABLE, "--verify-report", report_.string(),
                                         "--data", data_.string()};
  const std::vector<std::string> env = {"TMPDIR=" + tmp_.string(),
                                        "MORVANE_TEST_PAUSE_REPLAY=" + fifo.string()};
  for (int sig : {SIGINT, SIGHUP, SIGTERM, SIGKILL}) {
    SCOPED_TRACE(strsignal(sig));
    int said = -1;
    const pid_t pid = start(argv, env, {}, said);
    ASSERT_GT(pid, 0);
    std::string before;
    const bool paused = readUntil(said, "paused: ", before);
    EXPECT_TRUE(paused) << "the replay never paused: " << before;
    const std::vector<fs::path> made = leftInTmp();
    if (paused) {
      ASSERT_EQ(made.size(), 1u);
      EXPECT_EQ(made[0].filename().string().substr(0, 15), "morvane-verify-");
      EXPECT_TRUE(fs::exists(made[0] / "script/data/apes/gorm.txt"));
    }
    kill(pid, sig);
    const Ended e = finish(pid, said);
    if (paused) {
      EXPECT_EQ(e.signal, sig) << before << e.said;
    }
    EXPECT_TRUE(leftInTmp().empty());
  }
  // Let through, the same replay verifies, and leaves nothing either.
  int said = -1;
  const pid_t pid = start(argv, env, {}, said);
  std::string before;
  if (readUntil(said, "paused: ", before)) close(open(fifo.c_str(), O_WRONLY));
  const Ended e = finish(pid, said);
  EXPECT_EQ(e.status, morvane::kVerifyIdentical) << before << e.said;
  EXPECT_TRUE(leftInTmp().empty());
}

// A replay that cannot run here (no temporary folder, no room in it, no
// drawing library) says so with its own status, and is no "step differs".
TEST_F(Verify, AReplayThatCannotRunIsNoDifference) {
  // The command alone, without the drawing library beside it.
  const fs::path alone = scratch_.path() / "alone";
  fs::create_directories(alone);
  const fs::path built = fs::path(MORVANE_EXECUTABLE).parent_path();
  fs::copy_file(built / "morvane", alone / "morvane");
  fs::copy_file(built / "libmorvane_core.so", alone / "libmorvane_core.so");
  struct Case {
    const char* name;
    fs::path executable, report;
    std::vector<std::string> env;
    Limits limits;
    std::string says;
  };
  spit(scratch_.path() / "a-file", "");
  const Case cases[] = {
      {"no such temporary folder",
       MORVANE_EXECUTABLE,
       report_,
       {"TMPDIR=" + (scratch_.path() / "none").string()},
       {},
       "cannot replay: cannot make a temporary folder in " + (scratch_.path() / "none").string() +
           ": No such file or directory"},
      {"a temporary folder that is a file",
       MORVANE_EXECUTABLE,
       report_,
       {"TMPDIR=" + (scratch_.path() / "a-file").string()},
       {},
       "cannot replay: cannot make a temporary folder in " + (scratch_.path() / "a-file").string() +
           ": Not a directory"},
      {"no room for the inputs",
       MORVANE_EXECUTABLE,
       report_,
       {"TMPDIR=" + tmp_.string()},
       {30, 1000},
       "cannot replay: cannot copy the input file data/apes/"},
      {"no room for a file the script writes (its inputs, of 1849 bytes at most, fit)",
       MORVANE_EXECUTABLE,
       exported_,
       {"TMPDIR=" + tmp_.string()},
       {30, 3000},
       "cannot replay: the temporary folder " + tmp_.string() +
           " cannot take its files: File too "
           "large\n1 step could not run as for the report"},
      {"no drawing library for a figure file",
       alone / "morvane",
       drawn_,
       {"TMPDIR=" + tmp_.string()},
       {},
       "cannot replay: the drawing library cannot be loaded: "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Ended e =
        run({c.executable.string(), "--verify-report", c.report.string(), "--data", data_.string()},
            c.env, c.limits);
    EXPECT_EQ(e.status, morvane::kVerifyReplayFailed) << e.said;
    EXPECT_NE(e.said.find(c.says), std::string::npos) << e.said;
    EXPECT_EQ(e.said.find("differ"), std::string::npos) << e.said;
    EXPECT_TRUE(leftInTmp().empty());
  }

  // The drawing library cannot be loaded (as the command says when it is not
  // beside it): the figure file cannot be written.
  morvane::BatchDrawing missing = fakeDrawing();
  missing.writeFigure = [](const morvane::PlotAxes&, const std::string&, morvane::FigureFormat,
                           const morvane::ViewOptions&) {
    throw morvane::Error("the drawing library cannot be loaded: libmorvane_gui.so: cannot open "
                         "shared object file: No such file or directory");
  };
  std::ostringstream out, err;
  const char* tmpdir = std::getenv("TMPDIR");
  const std::string kept = tmpdir != nullptr ? tmpdir : "";
  setenv("TMPDIR", tmp_.c_str(), 1);
  EXPECT_EQ(morvane::verifyReport(drawn_.string(), data_.string(), out, err, missing),
            morvane::kVerifyReplayFailed);
  EXPECT_EQ(out.str(), "");
  EXPECT_EQ(err.str(),
            "cannot replay: the drawing library cannot be loaded: libmorvane_gui.so: cannot open "
            "shared object file: No such file or directory\n"
            "1 step could not run as for the report: nothing is said of its results\n");
  // With it, the same report is verified; a result changed in it still differs.
  out.str("");
  err.str("");
  setenv("TMPDIR", tmp_.c_str(), 1);
  EXPECT_EQ(morvane::verifyReport(drawn_.string(), data_.string(), out, err, fakeDrawing()),
            morvane::kVerifyIdentical)
      << out.str() << err.str();
  std::string changed = slurp(drawn_);
  const std::size_t step = changed.find("<pre class=\"result\" data-step=\"3\">");
  ASSERT_NE(step, std::string::npos);
  const std::size_t digit = changed.find_first_of("123456789", changed.find("0.", step) + 2);
  changed[digit] = changed[digit] == '9' ? '8' : static_cast<char>(changed[digit] + 1);
  spit(scratch_.path() / "changed.html", changed);
  out.str("");
  err.str("");
  EXPECT_EQ(morvane::verifyReport((scratch_.path() / "changed.html").string(), data_.string(), out,
                                  err, missing),
            morvane::kVerifyReplayFailed)
      << "a failed replay cannot tell either";
  out.str("");
  err.str("");
  EXPECT_EQ(morvane::verifyReport((scratch_.path() / "changed.html").string(), data_.string(), out,
                                  err, fakeDrawing()),
            morvane::kVerifyDiffers);
  EXPECT_NE(out.str().find("1 step differs"), std::string::npos) << out.str();
  if (tmpdir != nullptr) {
    setenv("TMPDIR", kept.c_str(), 1);
  } else {
    unsetenv("TMPDIR");
  }
  EXPECT_TRUE(leftInTmp().empty());
}

// A replay is stopped once it has run as long as it may, and says how far it
// is when asked; neither changes what it compares.
TEST_F(Verify, AReplayStopsAtItsTimeLimitAndSaysHowFarItIs) {
  const char* tmpdir = std::getenv("TMPDIR");
  const std::string kept = tmpdir != nullptr ? tmpdir : "";
  setenv("TMPDIR", tmp_.c_str(), 1);
  struct Case {
    const char* name;
    std::optional<double> maxSeconds;
    int secondsPerTick;  // how far the clock moves each time it is read
    int status;
    std::string says;  // the start of what err says
  };
  const Case cases[] = {
      {"no time at all", 0.0, 0, morvane::kVerifyTooLong,
       "stopped: the replay ran for 0 seconds, the most it may (at line 1 of 4, LoadFileList); "
       "nothing is said of the report's results\n"},
      {"a clock that runs", 3.0, 1, morvane::kVerifyTooLong,
       "stopped: the replay ran for 3 seconds, the most it may (at line "},
      {"a clock that stands", 1.0, 0, morvane::kVerifyIdentical,
       "replaying line 1 of 4: LoadFileList\nreplaying line 2 of 4: ComputeGrand\n"
       "replaying line 3 of 4: BootMeantoGrandMean\nreplaying line 4 of 4: SaveResults\n"},
      {"no limit", std::nullopt, 1000, morvane::kVerifyIdentical, "replaying line 1 of 4: "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    morvane::VerifyOptions options;
    options.maxSeconds = c.maxSeconds;
    options.progress = morvane::VerifyOptions::Progress::kLines;
    auto clock = std::chrono::steady_clock::time_point{};
    options.now = [&] { return clock += std::chrono::seconds(c.secondsPerTick); };
    std::ostringstream out, err;
    EXPECT_EQ(
        morvane::verifyReport(report_.string(), data_.string(), out, err, fakeDrawing(), options),
        c.status)
        << out.str() << err.str();
    const std::string said = err.str();
    const std::size_t stop = said.find("stopped: ");
    EXPECT_EQ(said.substr(stop == std::string::npos ? 0 : stop, c.says.size()), c.says) << said;
    EXPECT_TRUE(leftInTmp().empty());
  }
  if (tmpdir != nullptr) {
    setenv("TMPDIR", kept.c_str(), 1);
  } else {
    unsetenv("TMPDIR");
  }

  // The command's options.
  struct Line {
    std::vector<std::string> args;
    int status;
    std::string says;
  };
  const Line lines[] = {
      {{"--verify-report", report_.string(), "--data", data_.string(), "--max-seconds", "0"},
       morvane::kVerifyTooLong,
       "stopped: the replay ran for 0 seconds"},
      {{"--verify-report", report_.string(), "--data", data_.string(), "--progress"},
       morvane::kVerifyIdentical,
       "replaying line 4 of 4: SaveResults\n"},
      {{"--verify-report", report_.string(), "--max-seconds", "-1"}, 2, "--max-seconds"},
      {{"--max-seconds", "5"}, 2, "--max-seconds and --progress go with --verify-report"},
      {{"--progress"}, 2, "--max-seconds and --progress go with --verify-report"},
  };
  for (const Line& l : lines) {
    std::vector<std::string> argv = {MORVANE_EXECUTABLE};
    argv.insert(argv.end(), l.args.begin(), l.args.end());
    SCOPED_TRACE(l.args.back());
    const Ended e = run(argv, {"TMPDIR=" + tmp_.string()});
    EXPECT_EQ(e.status, l.status) << e.said;
    EXPECT_NE(e.said.find(l.says), std::string::npos) << e.said;
  }
  EXPECT_TRUE(leftInTmp().empty());

  // A replay held up in one line (here before its first, waiting on a FIFO
  // that nothing opens) is ended a second past its limit, its folder removed.
  const fs::path fifo = scratch_.path() / "pause";
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  const Ended held = run({MORVANE_EXECUTABLE, "--verify-report", report_.string(), "--data",
                          data_.string(), "--max-seconds", "0"},
                         {"TMPDIR=" + tmp_.string(), "MORVANE_TEST_PAUSE_REPLAY=" + fifo.string()});
  EXPECT_EQ(held.status, morvane::kVerifyTooLong) << held.said;
  EXPECT_NE(held.said.find("stopped: the replay ran on past --max-seconds in one line"),
            std::string::npos)
      << held.said;
  EXPECT_TRUE(leftInTmp().empty());
}

}  // namespace
}  // namespace verify_test
