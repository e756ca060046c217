// SPDX-License-Identifier: GPL-3.0-or-later
// The ticks of the small panels of a figure: no more than their labels have
// room for.
//
// An axis gets as many ticks as it can label with its labels keeping at
// least half a line of room between each other (side by side on a
// horizontal axis, one above the other on a vertical one): five at most, as
// QCustomPlot gives, and two at fewest; when even two run into each other,
// every other of those ticks, every fourth, and so on. The unlabelled axes
// opposite (top and right) tick as the labelled ones do.
#pragma once

#include <QLocale>
#include <QSharedPointer>

#include <qcustomplot.h>

namespace morvane::gui {

// The ticker for axis, for its present range, pixel length and tick label
// font and number format, whose labels keep apart; locale: the one the
// labels are written in (the plot's).
QSharedPointer<QCPAxisTicker> thinnedTicker(const QCPAxis* axis, const QLocale& locale);

// Gives the bottom and left axes of rect thinned tickers (thinnedTicker),
// the top and right axes the same, and lays the ticks out again for them.
void thinTicks(QCPAxisRect* rect, const QLocale& locale);

}  // namespace morvane::gui
