// SPDX-License-Identifier: GPL-3.0-or-later
#include "gui/figure_export.h"

#include <QApplication>
#include <QBuffer>
#include <QClipboard>
#include <QMimeData>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <system_error>
#include <vector>

#include "files/text_file.h"
#include "gui/axes_view.h"
#include "gui/vector/vector_paint.h"
#include "platform/error.h"

namespace morvane::gui {
namespace {

// A hidden plot of a fixed size with the axes drawn on it, laid out and ready
// to be painted on any device.
class OffscreenPlot {
 public:
  OffscreenPlot(const PlotAxes& axes, QSize size, const ViewOptions& options) : size_(size) {
    plot_.resize(size);
    plot_.setViewport(QRect(QPoint(0, 0), size));
    auto* view = new AxesView(&plot_);  // owned by plot_
    view->setOptions(options);
    view->build(axes);
    layOut();
  }

  void paint(QPaintDevice* device, bool vector) {
    QCPPainter painter(device);
    if (vector) painter.setMode(QCPPainter::pmVectorized);
    plot_.toPainter(&painter, size_.width(), size_.height());
    painter.end();
  }

  QByteArray svg() { return vector(VectorFormat::kSvg); }
  QByteArray eps() { return vector(VectorFormat::kEps); }

  QImage image() {
    QImage image(size_, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::white);
    paint(&image, false);
    return image;
  }

 private:
  QByteArray vector(VectorFormat format) {
    VectorDocument document(format, size_, QStringLiteral("Morvane plot"));
    paint(&document, true);
    return document.bytes();
  }

  // One replot lays the plot out, so that painting starts from ranges fitted
  // to its size. The curves are hidden for it: drawing many thousand markers
  // into the widget's own buffer would only be thrown away.
  void layOut() {
    std::vector<QCPAbstractPlottable*> hidden;
    for (int i = 0; i < plot_.plottableCount(); ++i) {
      QCPAbstractPlottable* curve = plot_.plottable(i);
      if (!curve->visible()) continue;
      curve->setVisible(false);
      hidden.push_back(curve);
    }
    plot_.replot(QCustomPlot::rpImmediateRefresh);
    for (QCPAbstractPlottable* curve : hidden) curve->setVisible(true);
  }

  // Widgets need the application object, so it comes first.
  struct ApplicationReady {
    ApplicationReady() { ensureApplication(); }
  };
  ApplicationReady ready_;
  QSize size_;
  QCustomPlot plot_;
};

// Replaces the file as a text save does: written whole beside it, then
// renamed over it.
void writeBytes(const QByteArray& bytes, const std::string& path) {
  replaceFile(path, std::string_view(bytes.constData(), static_cast<std::size_t>(bytes.size())),
              "the file " + path);
}

// Without a window, Qt's remarks about the machine (no runtime folder, no
// accessibility bus) are noise on the session runner's standard error; only
// critical messages are shown.
void headlessMessages(QtMsgType type, const QMessageLogContext&, const QString& message) {
  if (type == QtCriticalMsg || type == QtFatalMsg) {
    std::fprintf(stderr, "%s\n", qPrintable(message));
    if (type == QtFatalMsg) std::abort();
  }
}

}  // namespace

void ensureApplication() {
  QCoreApplication* existing = QCoreApplication::instance();
  if (existing != nullptr) {
    if (qobject_cast<QApplication*>(existing) == nullptr) {
      throw Error("Plots cannot be drawn: a Qt application without widgets is already running");
    }
    return;
  }
  // Kept for the rest of the process: Qt allows one application object, and
  // the session runner may export several times.
  static int argc = 3;
  static char program[] = "morvane";
  static char platformOption[] = "-platform";
  static char platform[] = "offscreen";
  static char* argv[] = {program, platformOption, platform, nullptr};
  qInstallMessageHandler(headlessMessages);
  new QApplication(argc, argv);
}

QByteArray renderSvg(const PlotAxes& axes, QSize size, const ViewOptions& view) {
  OffscreenPlot plot(axes, size, view);
  return plot.svg();
}

std::string figureSvg(const PlotAxes& axes, const ViewOptions& view) {
  return renderSvg(axes, kExportSize, view).toStdString();
}

QImage renderImage(const PlotAxes& axes, QSize size, const ViewOptions& view) {
  OffscreenPlot plot(axes, size, view);
  return plot.image();
}

void writePng(const PlotAxes& axes, const std::string& path, QSize size, const ViewOptions& view) {
  const QImage image = renderImage(axes, size, view);
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  if (!image.save(&buffer, "PNG")) throw Error("Cannot encode the plot as PNG for " + path);
  writeBytes(bytes, path);
}

void writeSvg(const PlotAxes& axes, const std::string& path, QSize size, const ViewOptions& view) {
  writeBytes(renderSvg(axes, size, view), path);
}

void writeEps(const PlotAxes& axes, const std::string& path, QSize size, const ViewOptions& view) {
  OffscreenPlot plot(axes, size, view);
  writeBytes(plot.eps(), path);
}

void exportFigures(const Figures& figures, const std::string& dir) {
  std::error_code ec;
  std::filesystem::create_directories(dir, ec);
  if (ec) throw Error("Cannot create the folder " + dir + " for the plots: " + ec.message());
  for (const auto& [number, axes] : figures.all()) {
    if (!axes.everDrawn()) continue;
    const std::string base =
        (std::filesystem::path(dir) / ("figure" + std::to_string(number))).string();
    writePng(axes, base + ".png");
    writeSvg(axes, base + ".svg");
  }
}

void copyToClipboard(const PlotAxes& axes, QSize size, const ViewOptions& view) {
  QClipboard* clipboard = QGuiApplication::clipboard();
  if (clipboard == nullptr) throw Error("There is no clipboard to copy the plot to");
  OffscreenPlot plot(axes, size, view);
  auto* mime = new QMimeData;
  mime->setData(QStringLiteral("image/svg+xml"), plot.svg());
  mime->setImageData(plot.image());
  clipboard->setMimeData(mime);
}

}  // namespace morvane::gui
