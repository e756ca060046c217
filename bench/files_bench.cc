// SPDX-License-Identifier: GPL-3.0-or-later
// Speed of the landmark readers on a large study: 10,000 specimens of 60
// landmarks, every specimen with its ID= and SCALE= (the TPS reader), and the
// same coordinates as an NTS matrix and as a delimited table. The goal for the
// TPS text (about 9 MB) is a read well under 0.2 s.
//
// Build in Release with -DMORVANE_BUILD_BENCHMARKS=ON and run files_bench.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <string>

#include "files/morphoj_file.h"
#include "files/nts_file.h"
#include "files/tps_file.h"
#include "platform/text.h"

namespace morvane {
namespace {

constexpr int kSpecimens = 10000;
constexpr int kLandmarks = 60;

enum class Layout { kTps, kNts, kTable };

// Coordinates as a digitiser writes them: pixels with two decimals.
std::string study(Layout layout) {
  std::uint64_t state = 12345;
  const auto pixel = [&] {
    state = state * 6364136223846793005ULL + 1442695040888963407ULL;
    return static_cast<double>((state >> 33) % 400000) / 100.0;
  };
  std::string text;
  if (layout == Layout::kNts) {
    text += sprintf("\" a generated study\n1 %dL %d 0 DIM=2\n", {kSpecimens, 2 * kLandmarks});
    for (int i = 0; i < kSpecimens; ++i) text += sprintf("ind_%d\n", {i + 1});
  } else if (layout == Layout::kTable) {
    text += "ID";
    for (int j = 1; j <= kLandmarks; ++j) text += sprintf(",x%d,y%d", {j, j});
    text += "\n";
  }
  for (int i = 0; i < kSpecimens; ++i) {
    switch (layout) {
      case Layout::kTps:
        text += sprintf("LM=%d\n", {kLandmarks});
        for (int j = 0; j < kLandmarks; ++j) text += sprintf("%.2f %.2f\n", {pixel(), pixel()});
        text += sprintf("IMAGE=ind_%d.jpg\nID=ind %d\nSCALE=0.00%d\n", {i + 1, i + 1, 1 + i % 9});
        break;
      case Layout::kNts:
        for (int j = 0; j < kLandmarks; ++j) text += sprintf("%.2f %.2f ", {pixel(), pixel()});
        text += "\n";
        break;
      case Layout::kTable:
        text += sprintf("ind %d", {i + 1});
        for (int j = 0; j < kLandmarks; ++j) text += sprintf(",%.2f,%.2f", {pixel(), pixel()});
        text += "\n";
        break;
    }
  }
  return text;
}

using Reader = ImportedLandmarks (*)(std::string_view, const std::string&);

void measureRead(benchmark::State& state, Reader read, Layout layout) {
  const std::string text = study(layout);
  const std::string name = "study";
  for (auto _ : state) {
    ImportedLandmarks got = read(text, name);
    benchmark::DoNotOptimize(got);
    if (got.specimens.size() != kSpecimens) state.SkipWithError("wrong specimen count");
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) *
                          static_cast<std::int64_t>(text.size()));
  state.SetLabel(std::to_string(kSpecimens) + " specimens x " + std::to_string(kLandmarks) +
                 " landmarks, " + std::to_string(text.size() / 1000) + " kB");
}

void BM_ReadTps(benchmark::State& state) { measureRead(state, readTps, Layout::kTps); }
BENCHMARK(BM_ReadTps)->Unit(benchmark::kMillisecond);

void BM_ReadNts(benchmark::State& state) { measureRead(state, readNts, Layout::kNts); }
BENCHMARK(BM_ReadNts)->Unit(benchmark::kMillisecond);

void BM_ReadTable(benchmark::State& state) { measureRead(state, readMorphoJ, Layout::kTable); }
BENCHMARK(BM_ReadTable)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace morvane
