// SPDX-License-Identifier: GPL-3.0-or-later
#include "batch/batch_runner.h"

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <ostream>
#include <sstream>
#include <variant>
#include <vector>

#include "app/control_tags.h"
#include "app/actions/context.h"
#include "app/headless_ui.h"
#include "app/script_lines.h"
#include "app/step_table.h"
#include "app/session.h"
#include "batch/reports.h"
#include "batch/session_files.h"
#include "files/landmark_file.h"
#include "files/text_file.h"
#include "platform/error.h"
#include "platform/random.h"
#include "platform/outside_text.h"
#include "platform/text.h"
#include "report/checksum.h"
#include "report/grand_mean_replaced.h"

namespace morvane {
namespace fs = std::filesystem;

namespace {

struct Instruction {
  int lineNumber = 0;
  std::string written;  // the line as written (trimmed)
  Step step;
};


// scriptFolder: where paths to read are taken from; outputFolder: where
// paths to write are (the script's folder unless --output-dir says otherwise).
Instruction parseLine(const std::string& line, int number, const fs::path& scriptFolder,
                      const fs::path& outputFolder) {
  const LinePaths paths{
      [&scriptFolder](const std::string& written) { return scriptPathIn(scriptFolder, written); },
      [&outputFolder](const std::string& written) { return scriptPathIn(outputFolder, written); }};
  return {number, line, parseStep(line, paths)};
}

// Calls each(number, line) for every line of a script, numbered from 1 and
// without the blanks around it, blank and comment lines passed over, until
// each returns false. The lines are views of text.
template <class F>
void forEachLine(std::string_view text, F each) {
  text = withoutByteOrderMark(text);
  int number = 0;
  std::size_t pos = 0;
  while (pos < text.size()) {
    const std::size_t lf = text.find('\n', pos);
    const std::size_t end = lf == std::string_view::npos ? text.size() : lf;
    ++number;
    const std::string_view line = landmark_text::trim(text.substr(pos, end - pos), " \t\r\n");
    pos = end + 1;
    if (line.empty() || line[0] == '#') continue;
    if (!each(number, line)) return;
  }
}

// The line numbered number of a script, parsed. Throws Error "NAME:LINE:
// what" when it cannot be; a line longer than any a data file may hold is
// refused before it is parsed, whose words would take many times its size.
Instruction parseNumbered(std::string_view line, int number, const std::string& scriptName,
                          const fs::path& scriptFolder, const fs::path& outputFolder) {
  try {
    if (line.size() > kMaxLineBytes) {
      throw Error("expected a line of at most " + std::to_string(kMaxLineBytes >> 20) +
                  " MiB, found a longer one");
    }
    return parseLine(std::string(line), number, scriptFolder, outputFolder);
  } catch (const Error& e) {
    throw Error(scriptName + ":" + std::to_string(number) + ": " + e.what());
  }
}

// How many lines the script holds, and how many of them play (are no
// settings). Every line is parsed and let go: a script is read twice, once
// here so that a line that cannot be parsed stops the run before anything
// happens, and again line by line as it plays, so that its steps are never
// held all at once (a megabyte of short lines would take a hundred times its
// size). Throws Error "NAME:LINE: what" for the first line that cannot be
// parsed.
struct ScriptCount {
  std::size_t lines = 0, played = 0;
};
ScriptCount checkScript(const std::string& text, const std::string& scriptName,
                        const fs::path& scriptFolder, const fs::path& outputFolder) {
  ScriptCount count;
  forEachLine(text, [&](int number, std::string_view line) {
    const Instruction ins = parseNumbered(line, number, scriptName, scriptFolder, outputFolder);
    ++count.lines;
    if (!isSetting(ins.step)) ++count.played;
    return true;
  });
  return count;
}

// A text with line breaks: the first line after the prefix, the others indented.
void printEvent(std::ostream& out, const char* prefix, const std::string& text) {
  std::string line;
  bool first = true;
  std::size_t start = 0;
  while (true) {
    std::size_t nl = text.find('\n', start);
    line = text.substr(start, nl == std::string::npos ? std::string::npos : nl - start);
    if (first) {
      out << prefix << line << '\n';
      first = false;
    } else {
      out << "  " << line << '\n';
    }
    if (nl == std::string::npos) break;
    start = nl + 1;
  }
}

void printControl(std::ostream& out, const std::string& tag, const ControlText& value) {
  out << "-- " << tag << '\n';
  for (const std::string& row : value.rows) {
    std::size_t start = 0;
    while (true) {
      std::size_t nl = row.find('\n', start);
      out << row.substr(start, nl == std::string::npos ? std::string::npos : nl - start) << '\n';
      if (nl == std::string::npos) break;
      start = nl + 1;
    }
  }
  out << "-- end\n";
}

// A progress line for a terminal: rewritten in place at most ten times a
// second, and wiped when the run is complete, so the session's own output
// (on the other stream) stays as it is.
ReplicateProgress progressLine(std::ostream& err) {
  using Clock = std::chrono::steady_clock;
  auto last = std::make_shared<Clock::time_point>(Clock::now());
  return [&err, last](int done, int total) {
    const Clock::time_point now = Clock::now();
    if (done == total) {
      err << "\r" << std::string(40, ' ') << "\r" << std::flush;
    } else if (now - *last >= std::chrono::milliseconds(100)) {
      *last = now;
      err << "\rreplicates " << done << " of " << total << std::flush;
    }
    return true;
  };
}

// What the session loaded from one input file.
struct LoadedFrom {
  int groups = 0, specimens = 0, landmarks = 0;
  int estimated = 0, incomplete = 0;
  std::string method;
  // Each incomplete specimen: its group's name and which landmarks.
  std::vector<std::pair<std::string, std::string>> which;
};

// The groups a step added (from groupsBefore on), credited to the files it
// read (from inputsBefore on): one group to each file when the counts agree,
// one to each file after the first when that was a list naming the others
// (a chain file), and all to the file when it read only one (an import).
void attributeGroups(const AnalysisState& state, int groupsBefore,
                     const std::vector<std::string>& inputs, std::size_t inputsBefore,
                     std::map<std::string, LoadedFrom>& loadedFrom) {
  const int added = state.count - groupsBefore;
  const std::size_t read = inputs.size() - inputsBefore;
  if (added <= 0 || read == 0) return;
  const auto credit = [&](const std::string& file, int g) {
    LoadedFrom& f = loadedFrom[file];
    const std::size_t i = static_cast<std::size_t>(g);
    f.groups += 1;
    f.specimens += state.datam[i];
    f.landmarks = (state.datan[i] - 1) / 2;
    if (i < state.estimated.size()) {
      for (std::size_t s = 0; s < state.estimated[i].size(); ++s) {
        const std::vector<int>& specimen = state.estimated[i][s];
        if (specimen.empty()) continue;
        f.estimated += static_cast<int>(specimen.size());
        f.incomplete += 1;
        f.which.emplace_back(state.fname[i], specimenEstimates(s, specimen));
      }
      if (!state.estimatedBy[i].empty()) f.method = state.estimatedBy[i];
    }
  };
  if (read == 1) {
    for (int g = groupsBefore; g < state.count; ++g) credit(inputs[inputsBefore], g);
  } else if (static_cast<std::size_t>(added) == read ||
             static_cast<std::size_t>(added) == read - 1) {
    const std::size_t first = inputsBefore + (read - static_cast<std::size_t>(added));
    for (int g = groupsBefore; g < state.count; ++g) {
      credit(inputs[first + static_cast<std::size_t>(g - groupsBefore)], g);
    }
  }
}

// The figures a step changed, as it left them.
std::vector<ReportFigure> changedFigures(const Figures& figures, const ViewOptions& view,
                                         std::map<int, std::uint64_t>& seen) {
  std::vector<ReportFigure> out;
  for (const auto& [number, axes] : figures.all()) {
    const auto known = seen.find(number);
    const bool changed = known == seen.end() ? axes.everDrawn() : known->second != axes.revision();
    seen[number] = axes.revision();
    if (changed && (!axes.series().empty() || !axes.panels().empty())) {
      out.push_back(ReportFigure{number, axes, view, {}});
    }
  }
  return out;
}

// Whether a and b name one file (through links, or as hard links of it).
bool sameFile(const fs::path& a, const fs::path& b) {
  std::error_code ec;
  return fs::exists(a, ec) && fs::exists(b, ec) && fs::equivalent(a, b, ec);
}

// The files a script names, with the number of the line that names each:
// the answers, as a dialog to open and as one to save takes them, and the
// landmark files and classifiers of import lines. Only these are kept of the
// lines it parses; throws Error for a line that cannot be parsed.
using NamedFiles = std::vector<std::pair<int, fs::path>>;
NamedFiles namedFiles(const std::string& text, const std::string& scriptName,
                      const fs::path& scriptFolder, const fs::path& outputFolder) {
  NamedFiles named;
  forEachLine(text, [&](int number, std::string_view line) {
    const Instruction ins = parseNumbered(line, number, scriptName, scriptFolder, outputFolder);
    if (const AnswerRequest* answer = std::get_if<AnswerRequest>(&ins.step)) {
      if (answer->toOpen) named.emplace_back(ins.lineNumber, answer->toOpen->path());
      if (answer->toSave) named.emplace_back(ins.lineNumber, answer->toSave->path());
    } else if (const ImportRequest* import = std::get_if<ImportRequest>(&ins.step)) {
      named.emplace_back(ins.lineNumber, import->path);
      if (!import->classifier.empty()) named.emplace_back(ins.lineNumber, import->classifier);
    }
    return true;
  });
  return named;
}

// Why a report cannot go to path: it is the script itself, or a file a line
// of the script names (one it reads, or one it saved).
std::optional<std::string> clashWithScript(const fs::path& path, const fs::path& scriptPath,
                                           const std::string& scriptName, const NamedFiles& named) {
  if (sameFile(path, scriptPath)) return "it is the session script " + scriptName;
  for (const auto& [line, file] : named) {
    if (sameFile(path, file)) {
      return "it is " + file.string() + ", which line " + std::to_string(line) + " of " +
             scriptName + " names";
    }
  }
  return std::nullopt;
}

}  // namespace

FileChoice scriptPathIn(const fs::path& folder, const std::string& written) {
  fs::path p(written);
  if (p.is_relative()) p = folder / p;
  p = p.lexically_normal();
  std::string parent = p.parent_path().string();
  if (parent.empty() || parent.back() != '/') parent += '/';
  return {parent, p.filename().string()};
}

int playScript(const std::string& text, const std::string& scriptName, const BatchOptions& options,
               std::ostream& out, std::ostream& err, const BatchDrawing& drawing,
               const PlayRecord& record) {
  const fs::path scriptFolder = fs::absolute(record.scriptFolder).lexically_normal();
  const fs::path outputFolder =
      options.outputDir.empty() ? scriptFolder : fs::absolute(options.outputDir).lexically_normal();

  // The whole script is read first, so a line that cannot be parsed stops the
  // run before anything happens.
  ScriptCount count;
  try {
    count = checkScript(text, scriptName, scriptFolder, outputFolder);
  } catch (const Error& e) {
    err << e.what() << '\n';
    return kBatchBadScript;
  }

  // The plots folder is named relative to where the runner was started.
  const fs::path plotsDir = options.plotsDir.empty() ? fs::path() : fs::absolute(options.plotsDir);
  std::error_code ec;
  if (!options.outputDir.empty()) {
    fs::create_directories(outputFolder, ec);
    if (ec) {
      err << "cannot make the output folder " << options.outputDir << ": " << ec.message() << '\n';
      return kBatchFailed;
    }
  }
  fs::current_path(scriptFolder, ec);
  if (ec) {
    err << "cannot change to the script's folder " << scriptFolder << ": " << ec.message() << '\n';
    return kBatchFailed;
  }

  Random random = options.seed ? Random(*options.seed) : Random();
  SessionFiles files(scriptFolder);
  if (!record.sandbox.empty()) files.keepWithin(record.sandbox, record.readsWithin);
  if (!record.scriptFile.empty()) files.keepIntact(record.scriptFile);
  const ScopedFileTrail trail(files);
  SessionReport* report = record.report;
  std::vector<std::string> settings;
  std::map<int, std::uint64_t> seenFigures;
  std::map<std::string, LoadedFrom> loadedFrom;
  HeadlessUi ui;
  if (!options.outputDir.empty()) ui.makeSaveFoldersBelow(outputFolder.string());
  if (drawing.writeFigure) ui.setFigureWriter(drawing.writeFigure);
  setReplicateThreads(options.threads);
  if (options.showProgress) ui.setReplicateProgress(progressLine(err));
  bool stopped = false;
  if (record.watch.replicates) {
    ui.setReplicateProgress([&stopped, &watch = record.watch](int done, int total) {
      stopped = stopped || !watch.replicates(done, total);
      return !stopped;
    });
  }
  Session session(ui, random);
  session.start();
  ui.takeEvents();
  ui.takeWrittenTexts();

  const auto played = [](const Instruction& ins) { return !isSetting(ins.step); };
  const std::size_t lines = count.played;
  std::size_t playedLines = 0;
  int unparsed = kBatchOk;
  forEachLine(text, [&](int number, std::string_view line) {
    if (stopped) return false;
    Instruction ins;
    try {
      ins = parseNumbered(line, number, scriptName, scriptFolder, outputFolder);
    } catch (const Error& e) {
      // Read once already: a line that parsed then parses again.
      err << e.what() << '\n';
      unparsed = kBatchBadScript;
      return false;
    }
    if (played(ins) && record.watch.beforeLine &&
        !record.watch.beforeLine(playedLines++, lines, ins.written)) {
      stopped = true;
      return false;
    }
    if (!played(ins)) {
      if (report != nullptr) settings.push_back(ins.written);
      if (const AnswerRequest* answer = std::get_if<AnswerRequest>(&ins.step)) {
        ui.queueAnswer(answer->toOpen, answer->toSave);
      } else {
        session.run(ins.step);
        const SetRequest* set = std::get_if<SetRequest>(&ins.step);
        if (set != nullptr && !set->isValue) ui.takeWrittenTexts();
      }
      return true;
    }
    // A control's block is printed when the instruction changed its text, not
    // merely wrote it again.
    std::vector<ControlText> before;
    for (const std::string& tag : HeadlessUi::textTags()) before.push_back(ui.getString(tag));
    ReportControls controls{ui.getString(tags::kActive1Box).first(),
                            ui.getString(tags::kActive2Box).first(), ui.getValue(tags::kBootBox),
                            ui.getValue(tags::kSadlerButton), ui.getValue(tags::kGaussianButton)};
    const int failuresBefore = ui.failures();
    const int groupsBefore = session.switchyard().state().count;
    const std::size_t inputsBefore = files.inputs().size();
    const RowVector meanBefore = session.switchyard().state().grandmean;
    const int meanTypeBefore = session.switchyard().state().grandmeantype;
    StepOutcome outcome = session.run(ins.step);
    std::ostringstream shown;
    bool failed = ui.failures() != failuresBefore;
    for (const HeadlessUi::Event& e : ui.takeEvents()) {
      switch (e.kind) {
        case HeadlessUi::Event::Kind::MsgBox: printEvent(shown, "msgbox: ", e.text); break;
        case HeadlessUi::Event::Kind::ErrorDlg:
          printEvent(shown, "errordlg: ", e.text);
          failed = true;
          break;
        case HeadlessUi::Event::Kind::Console: printEvent(shown, "console: ", e.text); break;
      }
    }
    ui.takeWrittenTexts();
    const std::vector<std::string>& tags = HeadlessUi::textTags();
    for (std::size_t i = 0; i < tags.size(); ++i) {
      const ControlText now = ui.getString(tags[i]);
      if (!(now == before[i])) printControl(shown, tags[i], now);
    }
    out << "== " << ins.written << '\n' << shown.str();
    if (report != nullptr) {
      attributeGroups(session.switchyard().state(), groupsBefore, files.inputs(), inputsBefore,
                      loadedFrom);
      const int replaced = replacedGrandMean(meanBefore, meanTypeBefore,
                                             session.switchyard().state(), outcome.grandMean);
      report->steps.push_back(
          ReportStep{ins.written, std::exchange(settings, {}), controls, shown.str(), failed,
                     changedFigures(ui.figures(), ui.viewOptions(), seenFigures),
                     std::move(outcome), replaced});
    }
    return true;
  });
  out.flush();
  if (unparsed != kBatchOk) return unparsed;
  if (stopped) return kBatchStopped;
  if (report != nullptr) {
    report->script = text;
    report->scriptName = scriptName;
    report->threads = replicateThreads();
    for (const std::string& input : files.inputs()) {
      ReportInput in{files.keyOf(input), input, 0, {}, 0, 0, 0, {}};
      if (const std::optional<FileChecksum> sum = checksumOfFile(input)) {
        in.bytes = sum->bytes;
        in.sha256 = sum->sha256;
      }
      if (const auto from = loadedFrom.find(input); from != loadedFrom.end()) {
        in.groups = from->second.groups;
        in.specimens = from->second.specimens;
        in.landmarks = from->second.landmarks;
        if (from->second.estimated > 0) {
          in.estimated = countedEstimates(from->second.estimated, from->second.incomplete) + " (" +
                         from->second.method + ")";
          // Named by group when the file gave more than one.
          const bool byGroup = from->second.groups > 1;
          for (std::size_t k = 0; k < from->second.which.size(); ++k) {
            const auto& [group, text] = from->second.which[k];
            in.estimated += (k == 0 ? ": " : "; ") + (byGroup ? group + " " : std::string()) + text;
          }
        }
      }
      report->inputs.push_back(std::move(in));
    }
  }

  int status = kBatchOk;
  if (!options.plotsDir.empty()) {
    try {
      if (!drawing.exportPlots) throw Error("the drawing library is not available");
      fs::create_directories(plotsDir);
      drawing.exportPlots(ui.figures(), plotsDir.string());
    } catch (const std::exception& e) {
      err << "cannot write the plots to " << options.plotsDir << ": " << e.what() << '\n';
      status = kBatchFailed;
    }
  }
  if (ui.pendingAnswers() > 0) {
    err << scriptName << ": " << ui.pendingAnswers()
        << " dialog answer(s) still queued at the end of the script\n";
    return kBatchUnusedAnswers;
  }
  return status;
}

std::size_t readScript(const std::string& text, const std::string& scriptName,
                       const std::string& scriptFolder, const std::string& outputFolder) {
  return checkScript(text, scriptName, scriptFolder, outputFolder).lines;
}

std::size_t playedLines(const std::string& text, std::size_t most) {
  std::size_t played = 0;
  forEachLine(text, [&](int, std::string_view line) {
    const StepRow* row = lineRow(splitFirstWord(std::string(line)).first);
    if (row == nullptr || row->form != StepForm::kSetting) ++played;
    return played <= most;
  });
  return played;
}

int runBatch(const BatchOptions& options, std::ostream& out, std::ostream& err,
             const BatchDrawing& drawing) {
  const std::optional<std::string> text = readTextFile(options.script);
  if (!text) {
    err << options.script << ": cannot read the session script\n";
    return kBatchBadScript;
  }
  PlayRecord record{fs::absolute(options.script).parent_path(), {}, nullptr};
  record.scriptFile = fs::absolute(options.script).string();
  if (options.reports.empty()) {
    return playScript(*text, options.script, options, out, err, drawing, record);
  }

  // Reports are asked for: their files must be writable, and none may be the
  // script or a file it reads, before the session runs; the run needs a seed
  // to name.
  NamedFiles lines;
  try {
    const fs::path outputFolder = options.outputDir.empty() ? fs::path(record.scriptFolder)
                                                            : fs::absolute(options.outputDir);
    lines = namedFiles(*text, options.script, fs::absolute(record.scriptFolder).lexically_normal(),
                       outputFolder.lexically_normal());
  } catch (const Error&) {
    // playScript says which line cannot be read.
  }
  const fs::path scriptPath = fs::absolute(options.script);
  std::vector<std::string> paths;
  for (const std::string& path : options.reports) {
    paths.push_back(fs::absolute(path).lexically_normal().string());
    std::optional<std::string> why = cannotWrite(paths.back());
    if (!why) why = clashWithScript(paths.back(), scriptPath, options.script, lines);
    if (why) {
      err << "cannot write the report " << path << ": " << *why << '\n';
      return kBatchFailed;
    }
  }
  BatchOptions run = options;
  if (!run.seed) run.seed = Random().bits();
  SessionReport report = startReport(*run.seed);
  record.report = &report;
  int status = playScript(*text, fs::path(options.script).filename().string(), run, out, err,
                          drawing, record);
  if (status == kBatchBadScript) return status;
  for (std::size_t i = 0; i < paths.size(); ++i) {
    // Again after the run, for the files it saved, which exist now
    // (writeSessionReport refuses the files it read).
    if (const std::optional<std::string> why =
            clashWithScript(paths[i], scriptPath, options.script, lines)) {
      err << "cannot write the report " << options.reports[i] << ": " << *why << '\n';
      status = kBatchFailed;
      continue;
    }
    try {
      writeSessionReport(report, paths[i], drawing);
    } catch (const std::exception& e) {
      // Its errors name the report and say why ("Cannot write ...: why").
      err << e.what() << '\n';
      status = kBatchFailed;
    }
  }
  return status;
}

}  // namespace morvane
