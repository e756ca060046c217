// SPDX-License-Identifier: GPL-3.0-or-later
// Speed of the figure export on a large study: the plot the grand mean draws
// for one group of 20,000 specimens of 8 landmarks (160,000 "g." markers of
// size 3, the 8 points of the mean as "m+", axis equal, a title), written as
// PNG, as SVG and as EPS, each on its own. The goal for the SVG and the EPS is
// tens of bytes a marker, and a whole session (load, grand mean, PNG, SVG and
// EPS) under 3 s; the label gives each file's size.
//
// Build in Release with -DMORVANE_BUILD_BENCHMARKS=ON and run figure_bench.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <numbers>
#include <random>
#include <string>
#include <vector>

#include "bench_support.h"
#include "display/plot.h"
#include "gui/figure_export.h"

namespace morvane {
namespace {

constexpr int kSpecimens = 20000;
constexpr int kLandmarks = 8;

// Superimposed specimens as the grand mean leaves them: a known mean shape of
// centroid size about 1 (points on a lobed closed curve) with seeded normal
// noise, and the mean itself.
PlotAxes grandMeanPlot() {
  std::mt19937_64 random(20000);
  std::normal_distribution<double> noise(0.0, 0.012);
  std::vector<double> meanX, meanY;
  for (int j = 0; j < kLandmarks; ++j) {
    const double t = 2.0 * std::numbers::pi * j / kLandmarks;
    const double r = 0.35 * (1.0 + 0.3 * std::cos(3 * t));
    meanX.push_back(r * std::cos(t));
    meanY.push_back(0.6 * r * std::sin(t));
  }
  std::vector<double> x, y;
  x.reserve(kSpecimens * kLandmarks);
  y.reserve(kSpecimens * kLandmarks);
  for (int i = 0; i < kSpecimens; ++i) {
    for (int j = 0; j < kLandmarks; ++j) {
      x.push_back(meanX[j] + noise(random));
      y.push_back(meanY[j] + noise(random));
    }
  }
  PlotAxes axes;
  axes.hold(true);
  axes.plot(std::move(x), std::move(y), "g.", 3.0);
  axes.plot(meanX, meanY, "m+", 3.0);
  axes.axisEqual();
  axes.setTitle("GrandMean");
  return axes;
}

const PlotAxes& plot() {
  static const PlotAxes axes = grandMeanPlot();
  return axes;
}

std::string scratchFile(const std::string& name) {
  const std::filesystem::path dir = std::filesystem::temp_directory_path() / "morvane_figure_bench";
  std::filesystem::create_directories(dir);
  return (dir / name).string();
}

using Writer = void (*)(const PlotAxes&, const std::string&, QSize, const ViewOptions&);

void measureWrite(benchmark::State& state, Writer write, const std::string& name) {
  gui::ensureApplication();
  const PlotAxes& axes = plot();
  const std::string path = scratchFile(name);
  bench::measure(state, [&] { write(axes, path, gui::kExportSize, {}); });
  const auto bytes = std::filesystem::file_size(path);
  const double markers = static_cast<double>(kSpecimens) * kLandmarks;
  char perMarker[32];
  std::snprintf(perMarker, sizeof perMarker, "%.1f", static_cast<double>(bytes) / markers);
  state.SetLabel(name + " " + std::to_string(bytes / 1000) + " kB, " + perMarker +
                 " bytes a marker");
  std::filesystem::remove(path);
}

void BM_WritePng(benchmark::State& state) { measureWrite(state, gui::writePng, "figure.png"); }
BENCHMARK(BM_WritePng)->Unit(benchmark::kMillisecond);

void BM_WriteSvg(benchmark::State& state) { measureWrite(state, gui::writeSvg, "figure.svg"); }
BENCHMARK(BM_WriteSvg)->Unit(benchmark::kMillisecond);

void BM_WriteEps(benchmark::State& state) { measureWrite(state, gui::writeEps, "figure.eps"); }
BENCHMARK(BM_WriteEps)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace morvane
