// SPDX-License-Identifier: GPL-3.0-or-later
// The fish pointer: a 16 by 16 cursor drawn cell by cell in black and white
// on a transparent ground, hot spot at the top-left cell.
#pragma once

#include <QCursor>
#include <QImage>

namespace morvane::gui {

// The fish as an image: cell (row r, column c), 0-based, is pixel (c, r);
// transparent, black or white.
QImage fishImage();

// A cursor showing fishImage() with its hot spot at the top-left corner.
QCursor fishCursor();

}  // namespace morvane::gui
