// SPDX-License-Identifier: GPL-3.0-or-later
// A session report in a real browser, for the tests that look at one: Debian's
// Chromium, headless, takes a screenshot of every figure of the page, each at
// a place of its own, and every group of shapes a figure's SVG draws in a
// colour must show there, inside the rectangle the group's clip leaves. A
// browser resolves a clip-path reference to the first element of that id in
// the whole page, so figures that share ids clip each other's drawings away.
#pragma once

#include <QColor>
#include <QImage>
#include <QPoint>
#include <QProcess>
#include <QRect>
#include <QString>
#include <QStringList>

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "files/text_file.h"
#include "gui/figure_export.h"

namespace morvane::gui::testing {

// The standard output of a program run to its end; fails the test and gives
// "" when it cannot run or fails.
inline std::string runToItsEnd(const QString& program, const QStringList& arguments) {
  QProcess process;
  process.start(program, arguments);
  if (!process.waitForFinished(120000) || process.exitStatus() != QProcess::NormalExit ||
      process.exitCode() != 0) {
    ADD_FAILURE() << program.toStdString()
                  << " failed: " << process.readAllStandardError().toStdString();
    return {};
  }
  return process.readAllStandardOutput().toStdString();
}

namespace browser {

// The value of attribute name in the tag that starts at tag's beginning; ""
// when it has none.
inline std::string attributeIn(std::string_view tag, std::string_view name) {
  tag = tag.substr(0, tag.find('>'));
  const std::string key = " " + std::string(name) + "=\"";
  const std::size_t at = tag.find(key);
  if (at == std::string_view::npos) return {};
  const std::size_t from = at + key.size();
  return std::string(tag.substr(from, tag.find('"', from) - from));
}

inline double numberIn(std::string_view tag, std::string_view name) {
  return std::stod("0" + attributeIn(tag, name));
}

// One group of shapes a figure's SVG draws in one colour, and the rectangle
// of the figure (in its own pixels) its clip leaves for them.
struct Drawing {
  QRgb colour = 0;
  double opacity = 1.0;
  QRect region;
  std::string what;  // for the failure message
};

// The drawings of one figure's SVG in a colour other than white. A group
// without a clip, or under a clip that is not a rectangle, may draw anywhere.
inline std::vector<Drawing> drawingsIn(std::string_view svg) {
  std::map<std::string, QRect> clips;
  for (std::size_t at = svg.find("<clipPath "); at != std::string_view::npos;
       at = svg.find("<clipPath ", at + 1)) {
    const std::size_t rect = svg.find('>', at) + 1;
    if (svg.substr(rect, 6) != "<rect ") continue;
    const std::string_view r = svg.substr(rect);
    clips[attributeIn(svg.substr(at), "id")] =
        QRectF(numberIn(r, "x"), numberIn(r, "y"), numberIn(r, "width"), numberIn(r, "height"))
            .toAlignedRect();
  }
  const QRect whole(0, 0, kExportSize.width(), kExportSize.height());
  std::vector<Drawing> drawings;
  for (std::size_t at = svg.find("<g "); at != std::string_view::npos;
       at = svg.find("<g ", at + 1)) {
    const std::string_view tag = svg.substr(at);
    const std::string clip = attributeIn(tag, "clip-path");
    QRect region = whole;
    if (clip.starts_with("url(#")) {
      const auto known = clips.find(clip.substr(5, clip.size() - 6));
      if (known != clips.end()) region = known->second;
    }
    for (const char* paint : {"fill", "stroke"}) {
      const std::string colour = attributeIn(tag, paint);
      if (colour.size() != 7 || colour[0] != '#' || colour == "#ffffff") continue;
      const std::string opacity = attributeIn(tag, std::string(paint) + "-opacity");
      drawings.push_back({QColor(QString::fromStdString(colour)).rgb(),
                          opacity.empty() ? 1.0 : std::stod(opacity), region,
                          std::string(paint) + " " + colour + " under " +
                              (clip.empty() ? std::string("no clip") : clip)});
    }
  }
  return drawings;
}

// Whether p looks like colour c, laid with the given opacity on white and
// smoothed at its edges: on the line from white towards c, at least 40
// percent of the way.
inline bool looksLike(QRgb p, QRgb c, double opacity) {
  const double d[3] = {opacity * (qRed(c) - 255), opacity * (qGreen(c) - 255),
                       opacity * (qBlue(c) - 255)};
  const double q[3] = {qRed(p) - 255.0, qGreen(p) - 255.0, qBlue(p) - 255.0};
  const double dd = d[0] * d[0] + d[1] * d[1] + d[2] * d[2];
  if (dd < 1.0) return false;
  const double t = (q[0] * d[0] + q[1] * d[1] + q[2] * d[2]) / dd;
  if (t < 0.4 || t > 1.3) return false;
  double off = 0;
  for (int k = 0; k < 3; ++k) off += (q[k] - t * d[k]) * (q[k] - t * d[k]);
  return off <= 48.0 * 48.0;
}

}  // namespace browser

// Checks, as the file comment says, every figure of the report html with
// chromium (its path), working in scratch; there must be at least minFigures.
// Only the page's layout is changed for the screenshot (the figures placed
// side by side at their size in pixels, the rest hidden); its elements and ids
// stay as written.
inline void expectEveryFigureDrawsUnderItsOwnClips(const QString& chromium, const std::string& html,
                                                   const std::filesystem::path& scratch,
                                                   std::size_t minFigures) {
  namespace fs = std::filesystem;
  std::vector<std::string_view> figures;
  for (std::size_t at = html.find("<figure id=\"figure-"); at != std::string::npos;
       at = html.find("<figure id=\"figure-", at + 1)) {
    figures.push_back(std::string_view(html).substr(at, html.find("</figure>", at) - at));
  }
  ASSERT_GE(figures.size(), minFigures);
  constexpr int kColumns = 4;
  const int w = kExportSize.width(), h = kExportSize.height();
  const int rows = (static_cast<int>(figures.size()) + kColumns - 1) / kColumns;
  std::string layout =
      "<style>\nhtml, body { margin: 0; padding: 0; overflow: hidden; }\n"
      "body { visibility: hidden; }\n"
      "figure { visibility: visible; position: absolute; margin: 0; background: #fff; }\n"
      "figure svg { display: block; width: " +
      std::to_string(w) + "px; height: " + std::to_string(h) +
      "px; max-width: none; border: 0; }\nfigcaption { display: none; }\n";
  for (std::size_t i = 0; i < figures.size(); ++i) {
    layout += "#figure-" + std::to_string(i + 1) +
              " { left: " + std::to_string(static_cast<int>(i) % kColumns * w) +
              "px; top: " + std::to_string(static_cast<int>(i) / kColumns * h) + "px; }\n";
  }
  layout += "</style>\n";
  std::string laidOut = html;
  laidOut.insert(laidOut.find("</head>"), layout);
  const fs::path page = scratch / "figures.html";
  writeTextFile(page.string(), laidOut);

  const fs::path shot = scratch / "figures.png";
  runToItsEnd(chromium, {QStringLiteral("--headless=new"), QStringLiteral("--no-sandbox"),
                         QStringLiteral("--disable-gpu"), QStringLiteral("--hide-scrollbars"),
                         QStringLiteral("--force-device-scale-factor=1"),
                         QStringLiteral("--force-color-profile=srgb"),
                         QStringLiteral("--user-data-dir=") +
                             QString::fromStdString((scratch / "profile").string()),
                         QStringLiteral("--window-size=%1,%2").arg(kColumns * w).arg(rows * h),
                         QStringLiteral("--screenshot=") + QString::fromStdString(shot.string()),
                         QStringLiteral("file://") + QString::fromStdString(page.string())});
  const QImage image =
      QImage(QString::fromStdString(shot.string())).convertToFormat(QImage::Format_RGB32);
  ASSERT_EQ(image.size(), QSize(kColumns * w, rows * h));

  for (std::size_t i = 0; i < figures.size(); ++i) {
    SCOPED_TRACE("figure " + std::to_string(i + 1));
    const QPoint origin(static_cast<int>(i) % kColumns * w, static_cast<int>(i) / kColumns * h);
    const std::vector<browser::Drawing> drawings = browser::drawingsIn(figures[i]);
    EXPECT_FALSE(drawings.empty());
    std::string missing;
    int missed = 0;
    for (const browser::Drawing& d : drawings) {
      // A pixel more on every side for the smoothing at the clip's edge.
      const QRect region = d.region.adjusted(-1, -1, 1, 1).intersected(QRect(0, 0, w, h));
      int seen = 0;
      for (int y = region.top(); y <= region.bottom() && seen < 2; ++y) {
        for (int x = region.left(); x <= region.right() && seen < 2; ++x) {
          seen += browser::looksLike(image.pixel(origin + QPoint(x, y)), d.colour, d.opacity) ? 1
                                                                                              : 0;
        }
      }
      if (seen < 2) {
        ++missed;
        missing += "\n  " + d.what;
      }
    }
    EXPECT_EQ(missed, 0) << "of " << drawings.size() << " drawings, these do not show:" << missing;
  }
}

}  // namespace morvane::gui::testing
