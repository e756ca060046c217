// SPDX-License-Identifier: GPL-3.0-or-later
#include "batch/reports.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <ctime>
#include <filesystem>
#include <functional>
#include <ostream>
#include <sstream>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

#include "batch/replay_folder.h"
#include "batch/report_inputs.h"
#include "batch/session_files.h"
#include "files/text_file.h"
#include "platform/error.h"
#include "platform/outside_text.h"
#include "report/methods.h"
#include "report/report_html.h"

#ifndef MORVANE_VERSION
// Fallbacks for builds that define neither macro; an empty build type adds nothing to the build
// line.
#define MORVANE_VERSION "unknown"
#endif
#ifndef MORVANE_BUILD_TYPE
#define MORVANE_BUILD_TYPE ""
#endif

namespace morvane {
namespace fs = std::filesystem;

namespace {

// The test ignores case, so "out.PDF" is a PDF, while "pdf" with no dot has no extension and is
// written as HTML.
bool isPdf(const std::string& path) {
  std::string ext = fs::path(path).extension().string();
  std::transform(ext.begin(), ext.end(), ext.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return ext == ".pdf";
}

// getline drops the last line feed, so "a\nb\n" and "a\nb" give the same two lines, and empty text
// gives none.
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

// Lines of text as the terminal shows them: each with its control characters
// escaped (visibleText), the line feeds between them kept.
std::string visibleLines(std::string_view text) {
  std::string out;
  std::size_t from = 0;
  // A trailing line feed is kept without adding an empty escaped line after it. For "a\n", the
  // loop ends once from reaches the end.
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

// Returns why path cannot be written, or nothing. The checks run in order: a folder,
// cannotReplace's reasons, a missing or unwritable parent folder (the current one for a bare
// name), then an existing file that cannot be written.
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
  // gmtime_r is used so that converting the clock touches no static buffer shared with other
  // threads.
  const std::time_t now = std::chrono::system_clock::to_time_t(std::chrono::system_clock::now());
  std::tm utc{};
  gmtime_r(&now, &utc);
  char date[32];
  std::strftime(date, sizeof date, "%Y-%m-%d %H:%M:%S UTC", &utc);
  report.date = date;
  report.version = MORVANE_VERSION;
  // The generic __VERSION__ text is replaced by a named compiler when clang or GCC is detected,
  // and the build type is appended when one was defined.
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
  // hardware_concurrency may report 0 when unknown; at least 1 core is recorded.
  report.cores = static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));
  return report;
}

void writeSessionReport(SessionReport& report, const std::string& path,
                        const BatchDrawing& drawing) {
  // Not over the data: the files the session read (those a chain file lists
  // too) are known only once it has run.
  for (const ReportInput& input : report.inputs) {
    std::error_code ec;
    // Only an existing report path can be the same file as an input. fs::equivalent compares the
    // files themselves, so a link or a different spelling of an input's path is still caught.
    if (fs::exists(path, ec) && fs::equivalent(path, input.path, ec)) {
      throw Error("Cannot write the report " + path + ": it is " + input.path +
                  ", which the session read");
    }
  }
  for (ReportStep& step : report.steps) {
    for (ReportFigure& f : step.figures) {
      // Figures already holding SVG are kept as they are. The rest are drawn now, which needs the
      // library's figureSvg callback.
      if (!f.svg.empty()) continue;
      if (!drawing.figureSvg)
        throw Error("Cannot write the report " + path +
                    ": the drawing library is not available to draw its figures");
      f.svg = drawing.figureSvg(f.axes, f.view);
    }
  }
  const ReportMethods methods = methodsOf(report.steps);
  if (isPdf(path)) {
    if (!drawing.writeReportPdf) {
      throw Error("Cannot write the report " + path +
                  ": the drawing library is not available to write a PDF");
    }
    drawing.writeReportPdf(report, methods, path);
  } else {
    writeTextFile(path, reportHtml(report, methods));
  }
}

// No inputs are copied in, and readsWithin is false, so the script reads its files from
// scriptFolder while everything it writes stays in the sandbox.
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
    // Opened without blocking so that a FIFO named as the report cannot hang this check. The
    // descriptor is closed at the end of this block, before the report is read.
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
  // The number of steps the script plays is compared with the number the page holds, before any
  // input is looked for. Any mismatch stops the verification.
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
  // Every key is checked before any file is searched for, so one key that climbs out of its folder
  // refuses the whole report.
  for (const ReportInput& input : stored.inputs) {
    if (!SessionFiles::placeFor(fs::path("/"), input.key)) {
      err << reportPath << ": cannot be verified: it names an input file by a path that climbs "
          << "out of its folder: " << visibleText(input.key) << '\n';
      return kVerifyCannotReplay;
    }
  }
  // Every input is located even after one fails, so all the missing or refused files are listed at
  // once.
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
  // The copy wraps writeFigure so the first library error is kept in cannotRun. It is then
  // rethrown, so the replay meets the failure just as it would without the wrapper.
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
  // options.now replaces the steady clock when given, for example by a caller that needs
  // controlled time.
  const std::function<Clock::time_point()> now = options.now ? options.now
                                                             : [] { return Clock::now(); };
  // Called before started is read, so the watchdog and the limit below count from the same moment.
  if (options.replayStarts) options.replayStarts();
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
  // Text is cut to 79 columns and padded to 79, so a shorter line covers a longer one drawn before
  // it. The carriage returns leave the cursor at the line's start.
  const auto showInPlace = [&](const std::string& text) {
    constexpr std::size_t kWidth = 79;
    const std::string line = text.substr(0, kWidth);
    err << '\r' << line << std::string(kWidth - line.size(), ' ') << '\r' << std::flush;
    shown = true;
  };
  // Clears the in-place line before any other message is written to standard error.
  const auto wipe = [&] {
    if (shown) err << '\r' << std::string(79, ' ') << '\r' << std::flush;
    shown = false;
  };
  PlayWatch watch;
  bool cancelled = false;
  // The callbacks are installed only when a limit, a display or a caller's own watch needs them.
  if (options.maxSeconds || options.progress != VerifyOptions::Progress::kNone ||
      options.watch.beforeLine || options.watch.replicates) {
    watch.beforeLine = [&](std::size_t played, std::size_t count, const std::string& line) {
      // A caller's own refusal sets cancelled, which later tells a cancellation apart from the
      // time limit, since both stop the replay.
      if (options.watch.beforeLine && !options.watch.beforeLine(played, count, line)) {
        cancelled = true;
        return false;
      }
      // played counts the lines already run, so the line about to run is played + 1.
      lineAt = played + 1;
      lines = count;
      current = line;
      // Returning false stops the replay before this line is run.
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
      // Replicate progress is redrawn at most every 100 milliseconds.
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
            // placeFor accepted every key earlier against "/", and the dereference here relies on
            // it giving a place in the sandbox too.
            const fs::path place = *SessionFiles::placeFor(sandbox, stored.inputs[i].key);
            fs::create_directories(place.parent_path());
            // Each input is checked again at the very place it was found, so a file changed or
            // removed since then is refused rather than copied.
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
  // Without cancelled, a stop can only have come from tooLong, which runs only when
  // options.maxSeconds is set, so dereferencing it is sound.
  if (status == kBatchStopped) {
    std::ostringstream limit;
    limit << *options.maxSeconds;
    err << "stopped: the replay ran for " << limit.str() << " seconds, the most it may (at "
        << where() << ", " << visibleText(current)
        << "); nothing is said of the report's results\n";
    return kVerifyTooLong;
  }
  // A script this build cannot play is reported as a difference, with playScript's problems shown
  // line by line.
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
    // A step matches only when both the line it ran and its whole result text are equal.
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
  // A replay that ran more or fewer steps counts as one more differing step.
  if (stored.steps.size() != replay.steps.size()) {
    ++differing;
    differences << "The report has " << stored.steps.size() << " steps and the replay "
                << replay.steps.size() << '\n';
  }
  // Lack of room in the sandbox is blamed only when steps differ and no drawing error was recorded
  // first.
  if (differing > 0 && cannotRun.empty() && noRoom) cannotRun = *noRoom;
  // When something kept the replay from running as the original run did, the differences are not
  // printed, since they say nothing about the report's results.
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
  // Reached only when every step matches in both its line and its result.
  out << "Every result is identical\n"
      << stored.steps.size() << " steps replayed with seed " << stored.seed << "; "
      << stored.inputs.size() << " input files match their SHA-256\n";
  return kVerifyIdentical;
}

}  // namespace morvane
