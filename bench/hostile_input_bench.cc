// SPDX-License-Identifier: GPL-3.0-or-later
// Speed of the readers on hostile input: a report's page of 10 MB built to
// make a reader that copies or rescans the rest of the page per element
// quadratic, and a session script of 1 MB of the same kind. The goal: each
// read (and refused, where the input is damaged) in well under 2 s and
// 200 MB; a reader that is linear in its input takes milliseconds. Peak
// memory is for /usr/bin/time -v on the runner itself (morvane --verify-report,
// morvane --batch) over the same inputs, which the bench writes to the
// temporary folder as it goes (their paths are in the labels).
//
// Build in Release with -DMORVANE_BUILD_BENCHMARKS=ON and run
// hostile_input_bench.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <sstream>
#include <string>

#include "batch/batch_runner.h"
#include "files/text_file.h"
#include "platform/error.h"
#include "report/report_html.h"

namespace morvane {
namespace {

namespace fs = std::filesystem;

constexpr std::size_t kPageBytes = 10u << 20;
constexpr std::size_t kScriptBytes = 1u << 20;

// A genuine page of one step, with part repeated to about bytes before its
// session script.
std::string hostilePage(const std::string& part, std::size_t bytes) {
  SessionReport r;
  r.seed = 1;
  r.scriptName = "s.morvane";
  r.script = "ListLoad\n";
  ReportStep step;
  step.line = "ListLoad";
  step.result = "-- ResultsBox\n1- File: a.txt\n-- end\n";
  r.steps = {step};
  const std::string page = reportHtml(r, {});
  const std::size_t script = page.find("<section id=\"script\">");
  std::string out = page.substr(0, script);
  while (out.size() < bytes) out += part;
  return out + page.substr(script);
}

std::string repeated(const std::string& head, const std::string& part, std::size_t bytes) {
  std::string out = head;
  while (out.size() < bytes) out += part;
  return out + "\n";
}

std::string written(const std::string& name, const std::string& text) {
  const fs::path path = fs::temp_directory_path() / ("morvane-hostile-" + name);
  writeTextFile(path.string(), text);
  return path.string();
}

void readPage(benchmark::State& state, const std::string& name, const std::string& part) {
  const std::string page = hostilePage(part, kPageBytes);
  const std::string path = written(name + ".html", page);
  for (auto _ : state) {
    try {
      benchmark::DoNotOptimize(readReportHtml(page).steps.size());
    } catch (const Error&) {
    }
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * page.size()));
  state.SetLabel(path);
}

void BM_PageOfUnclosedLines(benchmark::State& state) {
  readPage(state, "unclosed-lines", "<code class=\"line\">");
}
BENCHMARK(BM_PageOfUnclosedLines)->Unit(benchmark::kMillisecond);

void BM_PageOfUnclosedResults(benchmark::State& state) {
  readPage(state, "unclosed-results", "<code class=\"line\">x</code><pre class=\"result\">");
}
BENCHMARK(BM_PageOfUnclosedResults)->Unit(benchmark::kMillisecond);

void BM_PageOfUnclosedInputs(benchmark::State& state) {
  readPage(state, "unclosed-inputs", "<tr class=\"input\" data-key=\"a\"><td class=\"bytes\">");
}
BENCHMARK(BM_PageOfUnclosedInputs)->Unit(benchmark::kMillisecond);

// Steps that are whole, far more of them than the script ran: each is read
// before the count is found wrong.
void BM_PageOfTooManySteps(benchmark::State& state) {
  readPage(state, "too-many-steps",
           "<code class=\"line\">x &amp; y</code><pre class=\"result\">&lt;r&gt;</pre>");
}
BENCHMARK(BM_PageOfTooManySteps)->Unit(benchmark::kMillisecond);

void readHostileScript(benchmark::State& state, const std::string& name,
                       const std::string& script) {
  const std::string path = written(name + ".morvane", script);
  for (auto _ : state) {
    try {
      benchmark::DoNotOptimize(readScript(script, "s.morvane", "/scripts", "/output"));
    } catch (const Error&) {
    }
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * script.size()));
  state.SetLabel(path);
}

void BM_ScriptOfMorvanes(benchmark::State& state) {
  readHostileScript(state, "morvanes", repeated("call", " Morvane", kScriptBytes));
}
BENCHMARK(BM_ScriptOfMorvanes)->Unit(benchmark::kMillisecond);

// The line that refuses a long line of Morvanes, played: parsed, run, refused.
void BM_PlayedScriptOfMorvanes(benchmark::State& state) {
  const std::string script = repeated("call", " Morvane", kScriptBytes);
  for (auto _ : state) {
    std::ostringstream out, err;
    BatchOptions options;
    options.seed = 1;
    benchmark::DoNotOptimize(playScript(script, "s.morvane", options, out, err, {},
                                        PlayRecord{"/tmp", {}, nullptr, false, {}}));
  }
}
BENCHMARK(BM_PlayedScriptOfMorvanes)->Unit(benchmark::kMillisecond);

void BM_ScriptOfShortLines(benchmark::State& state) {
  readHostileScript(state, "short-lines",
                    repeated("", "ListLoad\nset Active1Box 1 2\n", kScriptBytes));
}
BENCHMARK(BM_ScriptOfShortLines)->Unit(benchmark::kMillisecond);

void BM_ScriptOfOneLongSet(benchmark::State& state) {
  readHostileScript(state, "long-set", repeated("set Active1Box", " 1", kScriptBytes));
}
BENCHMARK(BM_ScriptOfOneLongSet)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace morvane
