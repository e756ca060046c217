// SPDX-License-Identifier: GPL-3.0-or-later
// The morvane command: the desktop window with no argument, the session runner
// with --batch.
#include <dlfcn.h>
#include <unistd.h>

#include <CLI/CLI.hpp>
#include <algorithm>
#include <chrono>
#include <climits>
#include <condition_variable>
#include <filesystem>
#include <iostream>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "app/gui_plugin.h"
#include "batch/batch_runner.h"
#include "batch/reports.h"
#include "platform/error.h"

namespace {

// The drawing library lives beside the executable (or in ../lib/morvane when
// installed). It is loaded only when the window or a figure file is needed, so
// a session that draws nothing starts no GUI toolkit.
void* drawingLibrary(std::string& why) {
  // The handle is cached only once a load succeeds. A failed search leaves it null, so the next
  // call searches again and overwrites why with that attempt's error.
  static void* handle = nullptr;
  if (handle != nullptr) return handle;
  std::error_code ec;
  // /proc/self/exe names the running executable with links resolved. When it cannot be read, ec is
  // set and the search falls back to the current folder.
  const std::filesystem::path exe = std::filesystem::read_symlink("/proc/self/exe", ec);
  const std::filesystem::path dir = ec ? std::filesystem::path(".") : exe.parent_path();
  // The folder beside the executable is tried first, then ../lib/morvane below it. The first one
  // that loads wins.
  for (const std::filesystem::path& candidate :
       {dir / "libmorvane_gui.so", dir / ".." / "lib" / "morvane" / "libmorvane_gui.so"}) {
    // RTLD_NOW resolves every symbol at load, so an incomplete library fails here rather than at
    // its first call. RTLD_LOCAL keeps its symbols out of those later libraries see.
    handle = dlopen(candidate.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (handle != nullptr) return handle;
    // why is overwritten for each candidate. When both fail, the message reported is the second
    // candidate's.
    const char* e = dlerror();
    why = e != nullptr ? e : "not found";
  }
  return nullptr;
}

// Looks up the library function name with the function type F, for example int(int, char**),
// loading the library on first use. Both a failed load and a missing symbol throw morvane::Error,
// which the drawing callbacks below let propagate to their callers.
template <class F>
F* entry(const char* name) {
  std::string why;
  void* lib = drawingLibrary(why);
  if (lib == nullptr) throw morvane::Error("the drawing library cannot be loaded: " + why);
  void* f = dlsym(lib, name);
  if (f == nullptr) throw morvane::Error(std::string("the drawing library has no ") + name);
  // The symbol is taken to have the signature F; nothing here can check that, so F must match the
  // library's declaration.
  return reinterpret_cast<F*>(f);
}

// The exit status of a command line that cannot be read or does not go
// together, as --help says.
constexpr int kBadCommandLine = 2;

// Turns a library call's nonzero status into an Error carrying the message the library put in its
// buffer. The buffers are zeroed first, so a failure that writes nothing gives an empty message
// rather than garbage.
void check(int status, const char* error) {
  if (status != 0) throw morvane::Error(error);
}

// The exit status of a verification stopped by --max-seconds.
constexpr int kTooLong = morvane::kVerifyTooLong;

// A replay is stopped between its lines and among replicates once it has run
// --max-seconds. One line that runs on far past that (a second more, or a
// tenth of the time) ends the process from this watchdog; the replay's
// temporary folder is removed by its own watcher then.
class Watchdog {
 public:
  // The thread starts inside the member initialiser. thread_ is declared after mutex_, done_ and
  // finished_, so those are already constructed when the thread first touches them; moving thread_
  // above them would break that.
  explicit Watchdog(double seconds)
      : thread_([this, seconds] {
          // For example, seconds 30 gives a grace of 3 and an end after 33 seconds, while seconds
          // 5 gives a grace of 1 and an end after 6 seconds.
          const auto grace = std::max(1.0, seconds / 10);
          std::unique_lock<std::mutex> lock(mutex_);
          // The predicate form returns true only when the destructor set finished_ before the
          // deadline, and it ignores spurious wakeups.
          if (done_.wait_for(lock, std::chrono::duration<double>(seconds + grace),
                             [this] { return finished_; })) {
            return;
          }
          // Only write and _exit are used from here. _exit ends the process at once, without
          // destructors or atexit handlers, so nothing waits on the main thread stuck in its line.
          const char said[] =
              "stopped: the replay ran on past --max-seconds in one line, and was ended\n";
          // sizeof said - 1 leaves out the array's terminating NUL.
          [[maybe_unused]] const ssize_t put = write(STDERR_FILENO, said, sizeof said - 1);
          _exit(kTooLong);
        }) {}
  // Setting finished_ under the lock, then notifying, lets the waiting thread return normally. The
  // join makes the destructor wait for that, so the watchdog never outlives its object.
  ~Watchdog() {
    {
      const std::lock_guard<std::mutex> lock(mutex_);
      finished_ = true;
    }
    done_.notify_one();
    thread_.join();
  }
  // Copying is deleted because the thread holds this and uses the members through it.
  Watchdog(const Watchdog&) = delete;
  Watchdog& operator=(const Watchdog&) = delete;

 private:
  std::mutex mutex_;
  std::condition_variable done_;
  // finished_ is read and written only under mutex_.
  bool finished_ = false;
  std::thread thread_;
};

}  // namespace

int main(int argc, char** argv) {
  CLI::App app{"Morvane: morphological disparity of two-dimensional landmark data.\n"
               "With no option, opens the desktop window; morvane FILE opens it with a session\n"
               "script (its steps run in the window) or a report (.html, shown and offered for\n"
               "verifying). With --batch, plays a session script and prints what the window\n"
               "would show. Exit status of --batch: 0 the script ran to its end, 1 plot files\n"
               "or a report could not be written, 2 the script cannot be read or a line cannot\n"
               "be parsed, 3 dialog answers were left unused.\n"
               "With --verify-report, replays a report's script and compares every result. Exit\n"
               "status: 0 every result is identical, 1 a result differs, 2 an input file is\n"
               "missing, changed or refused, or the report cannot be read (nothing is\n"
               "replayed), 3 the replay cannot run here (\"cannot replay: why\": no temporary\n"
               "folder or no room in it, no drawing library), 4 it was stopped by --max-seconds.\n"
               "Inputs are read only as regular files inside the --data folder or beside the\n"
               "report, and no larger than the report says; an interrupted verification leaves\n"
               "no temporary folder.\n"
               "A bad command line (an unknown option, options that do not go together, a FILE\n"
               "that cannot be read) exits with status 2 before anything runs.",
               "morvane"};
  morvane::BatchOptions options;
  // Kept apart from options.seed so that options.seed is assigned only when --seed was given;
  // seedOption tells whether it was, since 0 is a valid seed.
  std::uint64_t seed = 0;
  app.add_option("--batch", options.script, "Session script to run without the window")
      ->type_name("SCRIPT");
  // *seedOption is true when --seed appeared on the command line, whatever its value.
  CLI::Option* seedOption =
      app.add_option("--seed", seed, "Seed for the random numbers (a reproducible run)")
          ->type_name("N");
  app.add_option("--plots", options.plotsDir,
                 "Folder to write every figure the session drew, as PNG and SVG")
      ->type_name("DIR");
  app.add_option("--output-dir", options.outputDir,
                 "Folder for the files the script saves (answers to save dialogs and "
                 "export-tps lines given as relative paths); files are still read beside "
                 "the script")
      ->type_name("DIR");
  // CLI::Range(1, 4096) rejects 0 and anything above 4096 at parse time, which leads to the
  // bad-command-line status.
  CLI::Option* threadsOption =
      app.add_option("--threads", options.threads,
                     "Threads for bootstraps and simulations (default: every core; a seeded "
                     "run gives the same reports on any number)")
          ->check(CLI::Range(1, 4096))
          ->type_name("N");
  app.add_option("--report", options.reports,
                 "After the run, write a report of the session to this file: an HTML page, or "
                 "a PDF when the name ends in .pdf (may be given twice, for both; the seed is "
                 "drawn and named when --seed is not given)")
      ->type_name("FILE");
  std::string verify, dataDir;
  app.add_option("--verify-report", verify,
                 "Check a report: find its input files, compare their SHA-256, replay its "
                 "script with its seed and compare every result")
      ->type_name("FILE");
  app.add_option("--data", dataDir,
                 "With --verify-report: the folder holding the report's input files (default: "
                 "the report's own folder)")
      ->type_name("DIR");
  double maxSeconds = 0;
  // The pointer tells whether --max-seconds was given; a value of 0 is accepted and means the
  // replay stops before its first line.
  CLI::Option* maxSecondsOption =
      app.add_option("--max-seconds", maxSeconds,
                     "With --verify-report: stop the replay once it has run N seconds (checked "
                     "before each line and among replicates; one line that runs on is ended a "
                     "second, or a tenth of N, later)")
          ->check(CLI::NonNegativeNumber)
          ->type_name("N");
  bool progress = false;
  app.add_flag("--progress", progress,
               "With --verify-report: say on standard error which line the replay is at, a line "
               "for each (on a terminal it shows anyway, rewritten in place)");
  std::string file;
  app.add_option("FILE", file,
                 "A session script (.morvane) or a report (.html) to open in the window")
      ->type_name("");
  app.set_version_flag("--version", std::string("morvane ") + MORVANE_VERSION);
  try {
    // Every parse failure, --help and --version all arrive as CLI::ParseError.
    app.parse(argc, argv);
  } catch (const CLI::ParseError& e) {
    // --help and --version end here too, with status 0.
    return app.exit(e) == 0 ? 0 : kBadCommandLine;
  }

  if (!file.empty()) {
    // count_all counts the positional FILE too. For example, "morvane a.morvane" gives 1, and
    // "morvane a.morvane --seed 3" gives 2 and is refused.
    if (app.count_all() != 1) {
      std::cerr << "morvane: FILE goes alone: it opens in the window (--batch plays a script "
                   "without it, --verify-report checks a report)\n";
      return kBadCommandLine;
    }
    std::error_code ec;
    // The error_code overload keeps a missing or unreachable path from throwing. access also
    // catches a file that exists but cannot be read by this user.
    if (!std::filesystem::is_regular_file(file, ec) || access(file.c_str(), R_OK) != 0) {
      std::cerr << "morvane: " << file << ": cannot read this file\n";
      return kBadCommandLine;
    }
  }

  // A report fixes its own script, seed and outputs, so only --data, --threads, --max-seconds and
  // --progress may join --verify-report.
  if (!verify.empty() && (!options.script.empty() || !options.reports.empty() || *seedOption ||
                          !options.plotsDir.empty() || !options.outputDir.empty())) {
    std::cerr << "morvane: --verify-report goes alone (with --data and --threads): the report "
                 "names its script and seed\n";
    return kBadCommandLine;
  }
  if (!dataDir.empty() && verify.empty()) {
    std::cerr << "morvane: --data goes with --verify-report\n";
    return kBadCommandLine;
  }
  if ((*maxSecondsOption || progress) && verify.empty()) {
    std::cerr << "morvane: --max-seconds and --progress go with --verify-report\n";
    return kBadCommandLine;
  }
  // With neither --batch nor --verify-report the window opens, and options that only a run without
  // the window uses are refused first.
  if (options.script.empty() && verify.empty()) {
    if (!options.reports.empty()) {
      std::cerr << "morvane: --report goes with --batch (the window has File > Export report...)\n";
      return kBadCommandLine;
    }
    if (*seedOption || *threadsOption || !options.plotsDir.empty() || !options.outputDir.empty()) {
      std::cerr << "morvane: --seed, --threads, --plots and --output-dir go with --batch (the "
                   "window sets its threads in the Tools menu)\n";
      return kBadCommandLine;
    }
    try {
      // The untouched argc and argv are handed to the library's own main, which reads FILE itself.
      // Its return value becomes the exit status; failing to find the library gives 1.
      return entry<int(int, char**)>("morvane_gui_main")(argc, argv);
    } catch (const std::exception& e) {
      std::cerr << "morvane: cannot open the window: " << e.what() << '\n';
      return 1;
    }
  }

  if (*seedOption) options.seed = seed;
  // Progress is shown only when standard error is a terminal.
  options.showProgress = isatty(STDERR_FILENO) != 0;
  // Each callback looks its library function up only when called. A session that never draws
  // therefore never loads the drawing library.
  morvane::BatchDrawing drawing;
  // The 1024-byte buffer and its size go to the library, which writes its error message there;
  // check then throws it.
  drawing.exportPlots = [](const morvane::Figures& figures, const std::string& dir) {
    char error[1024] = {0};
    check(entry<decltype(morvane_export_plots)>("morvane_export_plots")(&figures, dir.c_str(),
                                                                        error, sizeof error),
          error);
  };
  drawing.writeFigure = [](const morvane::PlotAxes& axes, const std::string& path,
                           morvane::FigureFormat format, const morvane::ViewOptions& view) {
    char error[1024] = {0};
    check(entry<decltype(morvane_write_figure)>("morvane_write_figure")(
              &axes, path.c_str(), static_cast<int>(format), &view, error, sizeof error),
          error);
  };
  // The library allocates the SVG text. It is copied into a std::string, then released through the
  // library's own morvane_free rather than this program's allocator.
  drawing.figureSvg = [](const morvane::PlotAxes& axes, const morvane::ViewOptions& view) {
    char* svg = nullptr;
    char error[1024] = {0};
    check(entry<decltype(morvane_figure_svg)>("morvane_figure_svg")(&axes, &view, &svg, error,
                                                                    sizeof error),
          error);
    std::string text(svg);
    entry<decltype(morvane_free)>("morvane_free")(svg);
    return text;
  };
  drawing.writeReportPdf = [](const morvane::SessionReport& report,
                              const morvane::ReportMethods& methods, const std::string& path) {
    char error[1024] = {0};
    check(entry<decltype(morvane_write_report_pdf)>("morvane_write_report_pdf")(
              &report, &methods, path.c_str(), error, sizeof error),
          error);
  };
  if (!verify.empty()) {
    morvane::VerifyOptions verifying;
    // Created only when the replay starts and destroyed as main returns, which joins its thread; a
    // verification that ends first never triggers it.
    std::unique_ptr<Watchdog> watchdog;
    if (*maxSecondsOption) {
      verifying.maxSeconds = maxSeconds;
      // From the moment the replay starts, as the replay's own limit counts:
      // finding and checking large inputs takes none of its time.
      if (maxSeconds < 1e9) {
        // Captures watchdog by reference. verifyReport calls this just before it takes the
        // replay's start time, so the watchdog's clock and the replay's limit start together.
        verifying.replayStarts = [&watchdog, maxSeconds] {
          watchdog = std::make_unique<Watchdog>(maxSeconds);
        };
      }
    }
    // A terminal always gets the in-place display, even without --progress. On anything else,
    // --progress asks for one line per script line.
    if (options.showProgress) verifying.progress = morvane::VerifyOptions::Progress::kInPlace;
    else if (progress) verifying.progress = morvane::VerifyOptions::Progress::kLines;
    return morvane::verifyReport(verify, dataDir, std::cout, std::cerr, drawing, verifying);
  }
  return morvane::runBatch(options, std::cout, std::cerr, drawing);
}
