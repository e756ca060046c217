// SPDX-License-Identifier: GPL-3.0-or-later
// A large study in the window: one group of 20,000 specimens of 8 landmarks
// (100,000 for the morphospace's pan and export),
// loaded through File > Load data file, the grand mean computed (the window
// redraws its plot of 160,000 markers after each) and the plot exported with
// Figure > Export as EPS, as a user would, on Qt's offscreen platform. The
// goal is the whole of it well under 3 s and 300 MB.
//
// Each phase is its own benchmark; "peak_rss_MB" is the process's peak
// resident memory so far (run one benchmark at a time with
// --benchmark_filter to read it for that phase alone).
//
// Build in Release with -DMORVANE_BUILD_BENCHMARKS=ON and run window_bench.
#include <benchmark/benchmark.h>

#include <QAction>
#include <QApplication>
#include <QMouseEvent>
#include <QStandardPaths>

#include <qcustomplot.h>

#include <sys/resource.h>

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <random>
#include <string>

#include "app/session.h"
#include "gui/explorer_panel.h"
#include "gui/figure_window.h"
#include "gui/main_window.h"
#include "gui/qt_ui.h"
#include "gui/window_steps.h"
#include "platform/random.h"

namespace morvane {
namespace {

constexpr int kSpecimens = 20000;
constexpr int kLargeMorphospace = 100000;

std::filesystem::path scratch() {
  static const std::filesystem::path dir = [] {
    std::filesystem::path d = std::filesystem::temp_directory_path() / "morvane_window_bench";
    std::filesystem::create_directories(d);
    return d;
  }();
  return dir;
}

// A gorilla-like skull of 8 landmarks with digitiser noise, and its centroid
// size, one specimen per line as a group file has it.
std::string studyFile(int specimens = kSpecimens) {
  const std::filesystem::path path = scratch() / ("study-" + std::to_string(specimens) + ".txt");
  if (std::filesystem::exists(path)) return path.string();
  static constexpr double kSkull[16] = {5,  193, 53, -27, 0,  0,   0,  33,
                                        -2, 105, 18, 176, 72, 114, 92, 38};
  std::mt19937_64 engine(7);
  std::normal_distribution<double> noise(0.0, 8.0);
  std::ofstream out(path);
  char line[64];
  for (int i = 0; i < specimens; ++i) {
    for (double v : kSkull) {
      std::snprintf(line, sizeof line, "%.2f ", v + noise(engine));
      out << line;
    }
    std::snprintf(line, sizeof line, "%.4f\n", 235.0 + noise(engine));
    out << line;
  }
  return path.string();
}

double peakRssMb() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return static_cast<double>(usage.ru_maxrss) / 1024.0;  // kB on Linux
}

// A window with its session, as the desktop program builds them.
struct Desk {
  Desk() : session(ui, random), steps(ui, session) { session.start(); }
  void trigger(const char* name) {
    ui.window()->findChild<QAction*>(QString::fromLatin1(name))->trigger();
  }
  void load(int specimens = kSpecimens) {
    ui.queueDialogAnswer(studyFile(specimens));
    trigger("actionLoadData");
  }
  gui::QtUi ui;
  Random random{1};
  Session session;
  gui::WindowSteps steps;
};

void finish(benchmark::State& state, Desk& desk) {
  state.counters["peak_rss_MB"] = peakRssMb();
  if (desk.session.switchyard().state().count != 1) state.SkipWithError("the study did not load");
}

void BM_WindowLoad(benchmark::State& state) {
  studyFile();
  for (auto _ : state) {
    state.PauseTiming();
    auto desk = std::make_unique<Desk>();
    state.ResumeTiming();
    desk->load();
    state.PauseTiming();
    finish(state, *desk);
    desk.reset();
    state.ResumeTiming();
  }
}
BENCHMARK(BM_WindowLoad)->Unit(benchmark::kMillisecond);

void BM_WindowGrandMean(benchmark::State& state) {
  for (auto _ : state) {
    state.PauseTiming();
    auto desk = std::make_unique<Desk>();
    desk->load();
    state.ResumeTiming();
    desk->trigger("actionComputeGrand");
    state.PauseTiming();
    finish(state, *desk);
    desk.reset();
    state.ResumeTiming();
  }
}
BENCHMARK(BM_WindowGrandMean)->Unit(benchmark::kMillisecond);

void BM_WindowExportEps(benchmark::State& state) {
  const std::string eps = (scratch() / "plot.eps").string();
  for (auto _ : state) {
    state.PauseTiming();
    auto desk = std::make_unique<Desk>();
    desk->load();
    desk->trigger("actionComputeGrand");
    desk->ui.queueDialogAnswer(eps);
    state.ResumeTiming();
    desk->trigger("actionCopyImageEPS");
    state.PauseTiming();
    finish(state, *desk);
    state.counters["eps_MB"] = static_cast<double>(std::filesystem::file_size(eps)) / 1e6;
    desk.reset();
    state.ResumeTiming();
  }
}
BENCHMARK(BM_WindowExportEps)->Unit(benchmark::kMillisecond);

// The whole of it: load, grand mean, export.
void BM_WindowLargeStudy(benchmark::State& state) {
  const std::string eps = (scratch() / "plot.eps").string();
  studyFile();
  for (auto _ : state) {
    auto desk = std::make_unique<Desk>();
    desk->load();
    desk->trigger("actionComputeGrand");
    desk->ui.queueDialogAnswer(eps);
    desk->trigger("actionCopyImageEPS");
    state.PauseTiming();
    finish(state, *desk);
    desk.reset();
    state.ResumeTiming();
  }
}
BENCHMARK(BM_WindowLargeStudy)->Unit(benchmark::kMillisecond);

// The morphospace explorer on the large study: the morphospace run and drawn
// (figure 3 with 20,000 markers and the explorer panel), then the shape and
// its deformation grid under the pointer, redrawn for one pointer position:
// the goal is one frame, 16 ms.
struct Explorer {
  explicit Explorer(int specimens = kSpecimens) {
    desk.load(specimens);
    desk.trigger("actionMorphospace");
    plot = desk.ui.figureWindow(3) != nullptr ? desk.ui.figureWindow(3)->axes() : nullptr;
    panel = plot != nullptr ? desk.ui.figureWindow(3)->findChild<gui::ExplorerPanel*>() : nullptr;
  }
  Desk desk;
  QCustomPlot* plot = nullptr;
  gui::ExplorerPanel* panel = nullptr;
};

void BM_WindowMorphospace(benchmark::State& state) {
  studyFile();
  Desk desk;
  desk.load();
  for (auto _ : state) {
    desk.trigger("actionMorphospace");
  }
  state.counters["peak_rss_MB"] = peakRssMb();
  if (desk.ui.figureWindow(3) == nullptr) state.SkipWithError("no morphospace");
}
BENCHMARK(BM_WindowMorphospace)->Unit(benchmark::kMillisecond);

void BM_WindowShapeUnderThePointer(benchmark::State& state) {
  studyFile();
  Explorer explorer;
  if (explorer.panel == nullptr) {
    state.SkipWithError("no explorer panel");
    return;
  }
  double x = 0.0;
  for (auto _ : state) {
    x = x > 0.01 ? -0.01 : x + 0.001;
    explorer.panel->showShapeAt(x, -x);
    explorer.panel->shapePlot()->replot(QCustomPlot::rpImmediateRefresh);
  }
}
BENCHMARK(BM_WindowShapeUnderThePointer)->Unit(benchmark::kMillisecond);

// The morphospace figure of the study as SVG and EPS, as its menu writes it.
void BM_WindowMorphospaceExport(benchmark::State& state) {
  studyFile();
  Explorer explorer;
  const PlotAxes& axes = explorer.desk.ui.figures().all().at(3);
  const std::string svg = (scratch() / "morphospace.svg").string();
  const std::string eps = (scratch() / "morphospace.eps").string();
  for (auto _ : state) {
    explorer.desk.ui.writeFigure(axes, svg, FigureFormat::kSvg);
    explorer.desk.ui.writeFigure(axes, eps, FigureFormat::kEps);
  }
}
BENCHMARK(BM_WindowMorphospaceExport)->Unit(benchmark::kMillisecond);

// The morphospace of 100,000 specimens: a drag across it (one step of the
// pointer and the redraw it queues, made at once), the pointer moving over it
// (the panel's shape and grid redrawn), and its export as SVG and EPS.
void sendMouse(QCustomPlot* plot, QEvent::Type type, QPointF at, Qt::MouseButton button,
               Qt::MouseButtons buttons) {
  QMouseEvent event(type, at, plot->mapToGlobal(at), button, buttons, Qt::NoModifier);
  QApplication::sendEvent(plot, &event);
}

void BM_WindowLargeMorphospacePan(benchmark::State& state) {
  studyFile(kLargeMorphospace);
  Explorer explorer(kLargeMorphospace);
  QCustomPlot* plot = explorer.plot;
  if (plot == nullptr) {
    state.SkipWithError("no morphospace");
    return;
  }
  plot->resize(800, 600);
  plot->replot(QCustomPlot::rpImmediateRefresh);
  const QPointF centre = plot->axisRect()->rect().center();
  sendMouse(plot, QEvent::MouseButtonPress, centre, Qt::LeftButton, Qt::LeftButton);
  int step = 0;
  for (auto _ : state) {
    step = (step + 1) % 40;
    const QPointF at = centre + QPointF(step < 20 ? 5.0 * step : 5.0 * (40 - step), 0.0);
    sendMouse(plot, QEvent::MouseMove, at, Qt::NoButton, Qt::LeftButton);
    plot->replot(QCustomPlot::rpImmediateRefresh);
  }
  sendMouse(plot, QEvent::MouseButtonRelease, centre, Qt::LeftButton, Qt::NoButton);
  state.counters["points"] = kLargeMorphospace;
  state.counters["peak_rss_MB"] = peakRssMb();
}
BENCHMARK(BM_WindowLargeMorphospacePan)->Unit(benchmark::kMillisecond);

void BM_WindowLargeMorphospaceHover(benchmark::State& state) {
  studyFile(kLargeMorphospace);
  Explorer explorer(kLargeMorphospace);
  if (explorer.panel == nullptr) {
    state.SkipWithError("no explorer panel");
    return;
  }
  QCustomPlot* plot = explorer.plot;
  plot->resize(800, 600);
  plot->replot(QCustomPlot::rpImmediateRefresh);
  const QRect frame = plot->axisRect()->rect();
  int step = 0;
  for (auto _ : state) {
    step = (step + 1) % 50;
    const QPointF at(frame.left() + frame.width() * (0.25 + 0.01 * step), frame.center().y());
    sendMouse(plot, QEvent::MouseMove, at, Qt::NoButton, Qt::NoButton);
    explorer.panel->shapePlot()->replot(QCustomPlot::rpImmediateRefresh);
  }
}
BENCHMARK(BM_WindowLargeMorphospaceHover)->Unit(benchmark::kMillisecond);

void BM_WindowLargeMorphospaceExport(benchmark::State& state) {
  studyFile(kLargeMorphospace);
  Explorer explorer(kLargeMorphospace);
  if (explorer.plot == nullptr) {
    state.SkipWithError("no morphospace");
    return;
  }
  const PlotAxes& axes = explorer.desk.ui.figures().all().at(3);
  const std::string svg = (scratch() / "large-morphospace.svg").string();
  const std::string eps = (scratch() / "large-morphospace.eps").string();
  for (auto _ : state) {
    explorer.desk.ui.writeFigure(axes, svg, FigureFormat::kSvg);
    explorer.desk.ui.writeFigure(axes, eps, FigureFormat::kEps);
  }
  state.counters["svg_MB"] = static_cast<double>(std::filesystem::file_size(svg)) / 1e6;
  state.counters["eps_MB"] = static_cast<double>(std::filesystem::file_size(eps)) / 1e6;
}
BENCHMARK(BM_WindowLargeMorphospaceExport)->Unit(benchmark::kMillisecond)->Iterations(2);

}  // namespace
}  // namespace morvane

int main(int argc, char** argv) {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  // The window's settings (last folder, recent files) go to a test location.
  QStandardPaths::setTestModeEnabled(true);
  QCoreApplication::setOrganizationName(QStringLiteral("MorvaneBench"));
  ::benchmark::Initialize(&argc, argv);
  if (::benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  ::benchmark::RunSpecifiedBenchmarks();
  ::benchmark::Shutdown();
  return 0;
}
