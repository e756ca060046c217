// SPDX-License-Identifier: GPL-3.0-or-later
// Speed of session reports on the ape example (examples/apes_disparity.morvane:
// every analysis, eight figures): the replay of its script alone, writing its
// report as HTML and as PDF once the run is done (drawing the figures, the
// methods paragraph, the page), and verifying the HTML (checksums, the replay
// in a folder of its own, the comparison). The goals: a report written in
// under 1 s, and verifying at most 0.2 s more than the replay.
//
// Build in Release with -DMORVANE_BUILD_BENCHMARKS=ON and run report_bench.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <sstream>
#include <string>

#include "batch/reports.h"
#include "files/text_file.h"
#include "gui/figure_export.h"
#include "gui/in_process_drawing.h"

namespace morvane {
namespace {

namespace fs = std::filesystem;

const std::string kExamples = MORVANE_EXAMPLES_DIR;

std::string script() { return readTextFile(kExamples + "/apes_disparity.morvane").value(); }

SessionReport replayed() {
  SessionReport report = startReport(1);
  std::ostringstream problems;
  replayForReport(script(), "apes_disparity.morvane", kExamples, 1, gui::inProcessDrawing(), report,
                  problems);
  return report;
}

fs::path scratch(const std::string& name) {
  return fs::temp_directory_path() / ("morvane-report-bench-" + name);
}

void BM_ApesReplay(benchmark::State& state) {
  gui::ensureApplication();
  for (auto _ : state) benchmark::DoNotOptimize(replayed().steps.size());
}
BENCHMARK(BM_ApesReplay)->Unit(benchmark::kMillisecond);

void writeReport(benchmark::State& state, const std::string& name) {
  gui::ensureApplication();
  const SessionReport run = replayed();
  const BatchDrawing drawing = gui::inProcessDrawing();
  const fs::path path = scratch(name);
  for (auto _ : state) {
    SessionReport report = run;  // figures not yet drawn
    writeSessionReport(report, path.string(), drawing);
  }
  state.SetLabel(std::to_string(fs::file_size(path) / 1024) + " KiB");
  fs::remove(path);
}

void BM_ApesReportHtml(benchmark::State& state) { writeReport(state, "apes.html"); }
BENCHMARK(BM_ApesReportHtml)->Unit(benchmark::kMillisecond);

void BM_ApesReportPdf(benchmark::State& state) { writeReport(state, "apes.pdf"); }
BENCHMARK(BM_ApesReportPdf)->Unit(benchmark::kMillisecond);

void BM_ApesVerify(benchmark::State& state) {
  gui::ensureApplication();
  SessionReport report = replayed();
  report.script = script();
  report.scriptName = "apes_disparity.morvane";
  const BatchDrawing drawing = gui::inProcessDrawing();
  const fs::path path = scratch("verify.html");
  writeSessionReport(report, path.string(), drawing);
  for (auto _ : state) {
    std::ostringstream out, err;
    if (verifyReport(path.string(), kExamples, out, err, drawing) != kVerifyIdentical) {
      state.SkipWithError((out.str() + err.str()).c_str());
      break;
    }
  }
  fs::remove(path);
}
BENCHMARK(BM_ApesVerify)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace morvane
