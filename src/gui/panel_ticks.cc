// SPDX-License-Identifier: GPL-3.0-or-later
#include "gui/panel_ticks.h"

#include <cmath>
#include <optional>
#include <utility>

namespace morvane::gui {
namespace {

// The most ticks an axis of a panel gets (QCustomPlot's own count) and the
// fewest.
constexpr int kMostPanelTicks = 5;
constexpr int kFewestPanelTicks = 2;

// Whether the labels of ticks, drawn along axis at the axis' tick label font,
// keep at least half a line of room between each other: side by side on a
// horizontal axis, one above the other on a vertical one.
bool labelsKeepApart(const QCPAxis* axis, const QVector<double>& ticks,
                     const QVector<QString>& labels) {
  const QFontMetricsF metrics(axis->tickLabelFont());
  const bool across = axis->orientation() == Qt::Horizontal;
  const double room = metrics.height() / 2.0;
  std::optional<std::pair<double, double>> previous;  // centre and half extent
  for (qsizetype i = 0; i < ticks.size() && i < labels.size(); ++i) {
    if (!axis->range().contains(ticks[i])) continue;
    const double at = axis->coordToPixel(ticks[i]);
    const double half = (across ? metrics.boundingRect(labels[i]).width() : metrics.height()) / 2.0;
    if (previous && std::abs(at - previous->first) < previous->second + half + room) return false;
    previous = {at, half};
  }
  return true;
}

}  // namespace

QSharedPointer<QCPAxisTicker> thinnedTicker(const QCPAxis* axis, const QLocale& locale) {
  const QString format = axis->numberFormat();
  const QChar formatChar = format.isEmpty() ? QLatin1Char('g') : format.at(0);
  QVector<double> ticks;
  QVector<QString> labels;
  const auto keepApart = [&](QCPAxisTicker& ticker) {
    ticks.clear();
    labels.clear();
    ticker.generate(axis->range(), locale, formatChar, axis->numberPrecision(), ticks, nullptr,
                    &labels);
    return labelsKeepApart(axis, ticks, labels);
  };
  QSharedPointer<QCPAxisTicker> ticker(new QCPAxisTicker);
  for (int count = kMostPanelTicks; count >= kFewestPanelTicks; --count) {
    ticker->setTickCount(count);
    if (keepApart(*ticker)) return ticker;
  }
  const double step = ticks.size() > 1 ? ticks[1] - ticks[0] : axis->range().size();
  QSharedPointer<QCPAxisTickerFixed> fixed(new QCPAxisTickerFixed);
  fixed->setScaleStrategy(QCPAxisTickerFixed::ssNone);
  for (int every = 2; every <= 64; every *= 2) {
    fixed->setTickStep(every * step);
    if (keepApart(*fixed)) break;
  }
  return fixed;
}

void thinTicks(QCPAxisRect* rect, const QLocale& locale) {
  const std::pair<QCPAxis::AxisType, QCPAxis::AxisType> sides[] = {
      {QCPAxis::atBottom, QCPAxis::atTop}, {QCPAxis::atLeft, QCPAxis::atRight}};
  for (const auto& [labelled, opposite] : sides) {
    QCPAxis* axis = rect->axis(labelled);
    axis->setTicker(thinnedTicker(axis, locale));
    rect->axis(opposite)->setTicker(axis->ticker());
  }
  // The ticks again, for the tickers set.
  rect->update(QCPLayoutElement::upPreparation);
}

}  // namespace morvane::gui
