// SPDX-License-Identifier: GPL-3.0-or-later
#include "batch/reports.h"

#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <ctime>
#include <filesystem>
#include <functional>
#include <ostream>
#include <random>
#include <sstream>
#include <thread>
#include <vector>

#include "batch/session_files.h"
#include "disparity/bootstrap.h"
#include "files/text_file.h"
#include "platform/error.h"
#include "platform/text.h"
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

// A folder of its own under the system's temporary folder, removed with it.
class TemporaryFolder {
 public:
  TemporaryFolder() {
    std::string pattern = (fs::temp_directory_path() / "morvane-verify-XXXXXX").string();
    if (mkdtemp(pattern.data()) == nullptr) throw Error("cannot make a temporary folder");
    path_ = pattern;
  }
  ~TemporaryFolder() {
    std::error_code ec;
    fs::remove_all(path_, ec);
  }
  TemporaryFolder(const TemporaryFolder&) = delete;
  TemporaryFolder& operator=(const TemporaryFolder&) = delete;
  const fs::path& path() const { return path_; }

 private:
  fs::path path_;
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

struct Located {
  fs::path path;
  std::string problem;  // empty when found with its checksum
};

// Where the input for key is: the first of the places a recipient would put
// it that holds a file.
Located locate(const ReportInput& input, const fs::path& dataDir, const fs::path& reportDir) {
  const fs::path key(input.key);
  std::vector<fs::path> places;
  for (const fs::path& dir : {dataDir, reportDir}) {
    if (dir.empty()) continue;
    if (key.is_relative()) places.push_back(dir / key);
    places.push_back(dir / key.filename());
  }
  if (key.is_absolute()) places.push_back(key);
  for (const fs::path& p : places) {
    std::error_code ec;
    if (!fs::is_regular_file(p, ec)) continue;
    const std::optional<FileChecksum> sum = checksumOfFile(p.string());
    if (!sum) return {p, "cannot be read at " + p.string()};
    if (sum->sha256 != input.sha256 || sum->bytes != input.bytes) {
      return {p, "was changed: " + p.string() + " has " + std::to_string(sum->bytes) +
                     " bytes and SHA-256 " + sum->sha256 + " where the report has " +
                     std::to_string(input.bytes) + " bytes and " + input.sha256};
    }
    return {p, {}};
  }
  std::string looked;
  for (const fs::path& p : places) looked += (looked.empty() ? "" : ", ") + p.string();
  return {{}, "is missing (looked for " + looked + ")"};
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

// Plays script in a sandbox of its own, made and removed here: prepare puts
// the inputs in place first; an empty scriptFolder takes the script's paths
// from the sandbox's own script folder; with readsWithin, the script reads
// only what prepare put there. The working folder and the threads
// for replicates are as before afterwards.
int playInSandbox(const std::string& script, const std::string& scriptName,
                  const std::string& scriptFolder, std::uint64_t seed, const BatchDrawing& drawing,
                  SessionReport& report, std::ostream& problems,
                  const std::function<void(const fs::path&)>& prepare, bool readsWithin,
                  const PlayWatch& watch = {}) {
  const KeepWorkingFolder keep;
  const int threads = replicateThreads();
  TemporaryFolder sandbox;
  fs::create_directories(sandbox.path() / "script");
  prepare(sandbox.path());
  BatchOptions options;
  options.seed = seed;
  options.threads = threads;
  const PlayRecord record{scriptFolder.empty() ? (sandbox.path() / "script").string()
                                               : scriptFolder,
                          sandbox.path().string(), &report, readsWithin, watch};
  std::ostringstream shown;
  const int status = playScript(script, scriptName, options, shown, problems, drawing, record);
  setReplicateThreads(threads);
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
                 std::ostream& err, const BatchDrawing& drawing) {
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
  std::vector<fs::path> found;
  bool missing = false;
  for (const ReportInput& input : stored.inputs) {
    if (!SessionFiles::placeFor(fs::path("/"), input.key)) {
      err << reportPath << ": cannot be verified: it names an input file by a path that climbs "
          << "out of its folder: " << visibleText(input.key) << '\n';
      return kVerifyCannotReplay;
    }
  }
  for (const ReportInput& input : stored.inputs) {
    Located at = locate(input, data, reportDir);
    if (!at.problem.empty()) {
      err << "input file " << visibleText(input.key) << " " << visibleText(at.problem) << '\n';
      missing = true;
    }
    found.push_back(at.path);
  }
  if (missing) {
    err << "nothing was replayed\n";
    return kVerifyCannotReplay;
  }

  SessionReport replay;
  int status = 0;
  std::ostringstream problems;
  try {
    status = playInSandbox(
        stored.script, stored.scriptName, {}, stored.seed, drawing, replay, problems,
        [&](const fs::path& sandbox) {
          for (std::size_t i = 0; i < found.size(); ++i) {
            const fs::path place = *SessionFiles::placeFor(sandbox, stored.inputs[i].key);
            fs::create_directories(place.parent_path());
            fs::copy_file(found[i], place, fs::copy_options::overwrite_existing);
          }
        },
        true);
  } catch (const std::exception& e) {
    err << "cannot prepare the replay: " << visibleText(e.what()) << '\n';
    return kVerifyCannotReplay;
  }
  if (status == kBatchBadScript) {
    out << "The report's script cannot be played by this Morvane: " << visibleLines(problems.str());
    return kVerifyDiffers;
  }

  int differing = 0;
  const std::size_t common = std::min(stored.steps.size(), replay.steps.size());
  for (std::size_t i = 0; i < common; ++i) {
    const StoredStep& a = stored.steps[i];
    const ReportStep& b = replay.steps[i];
    if (a.line == b.line && a.result == b.result) continue;
    ++differing;
    out << "Step " << i + 1 << " (" << visibleText(a.line) << ")";
    if (a.line != b.line) {
      out << ": the replay ran \"" << visibleText(b.line) << "\" here\n";
      continue;
    }
    const Parting p = firstDifference(a.result, b.result);
    out << " differs at line " << p.line << " of its result:\n  report: " << visibleText(p.stored)
        << "\n  replay: " << visibleText(p.replayed) << '\n';
  }
  if (stored.steps.size() != replay.steps.size()) {
    ++differing;
    out << "The report has " << stored.steps.size() << " steps and the replay "
        << replay.steps.size() << '\n';
  }
  if (differing > 0) {
    out << differing << (differing == 1 ? " step differs" : " steps differ") << '\n';
    return kVerifyDiffers;
  }
  out << "Every result is identical\n"
      << stored.steps.size() << " steps replayed with seed " << stored.seed << "; "
      << stored.inputs.size() << " input files match their SHA-256\n";
  return kVerifyIdentical;
}

}  // namespace morvane
