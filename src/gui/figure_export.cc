#include "gui/figure_export.h"

#include <QApplication>
#include <QBuffer>
#include <QClipboard>
#include <QFile>
#include <QMimeData>
#include <QSvgGenerator>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <system_error>

#include "gui/axes_view.h"
#include "gui/eps_writer.h"
#include "platform/error.h"

namespace morvane::gui {
namespace {

// A hidden plot of a fixed size with the axes drawn on it, laid out and ready
// to be painted on any device.
class OffscreenPlot {
 public:
  OffscreenPlot(const PlotAxes& axes, QSize size) : size_(size) {
    plot_.resize(size);
    plot_.setViewport(QRect(QPoint(0, 0), size));
    auto* view = new AxesView(&plot_);  // owned by plot_
    view->build(axes);
    plot_.replot(QCustomPlot::rpImmediateRefresh);
  }

  void paint(QPaintDevice* device, bool vector) {
    QCPPainter painter(device);
    if (vector) painter.setMode(QCPPainter::pmVectorized);
    plot_.toPainter(&painter, size_.width(), size_.height());
    painter.end();
  }

  QByteArray svg() {
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    {
      QSvgGenerator generator;
      generator.setOutputDevice(&buffer);
      generator.setSize(size_);
      generator.setViewBox(QRect(QPoint(0, 0), size_));
      generator.setResolution(96);
      generator.setTitle(QStringLiteral("Morvane plot"));
      paint(&generator, true);
    }
    return buffer.data();
  }

  QImage image() {
    QImage image(size_, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::white);
    paint(&image, false);
    return image;
  }

 private:
  // Widgets need the application object, so it comes first.
  struct ApplicationReady {
    ApplicationReady() { ensureApplication(); }
  };
  ApplicationReady ready_;
  QSize size_;
  QCustomPlot plot_;
};

void writeBytes(const QByteArray& bytes, const std::string& path) {
  QFile file(QString::fromStdString(path));
  if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) ||
      file.write(bytes) != bytes.size()) {
    throw Error("Cannot write the file " + path + ": " + file.errorString().toStdString());
  }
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

QByteArray renderSvg(const PlotAxes& axes, QSize size) {
  OffscreenPlot plot(axes, size);
  return plot.svg();
}

QImage renderImage(const PlotAxes& axes, QSize size) {
  OffscreenPlot plot(axes, size);
  return plot.image();
}

void writePng(const PlotAxes& axes, const std::string& path, QSize size) {
  const QImage image = renderImage(axes, size);
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  if (!image.save(&buffer, "PNG")) throw Error("Cannot encode the plot as PNG for " + path);
  writeBytes(bytes, path);
}

void writeSvg(const PlotAxes& axes, const std::string& path, QSize size) {
  writeBytes(renderSvg(axes, size), path);
}

void writeEps(const PlotAxes& axes, const std::string& path, QSize size) {
  const QByteArray svg = renderSvg(axes, size);
  svgToEps(svg.toStdString(), path);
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

void copyToClipboard(const PlotAxes& axes, QSize size) {
  QClipboard* clipboard = QGuiApplication::clipboard();
  if (clipboard == nullptr) throw Error("There is no clipboard to copy the plot to");
  OffscreenPlot plot(axes, size);
  auto* mime = new QMimeData;
  mime->setData(QStringLiteral("image/svg+xml"), plot.svg());
  mime->setImageData(plot.image());
  clipboard->setMimeData(mime);
}

}  // namespace morvane::gui
