// SPDX-License-Identifier: GPL-3.0-or-later
#include "gui/fish_cursor.h"

#include <QPixmap>

#include "display/pointers.h"

namespace morvane::gui {

QImage fishImage() {
  const PointerBitmap& bitmap = fishPointerBitmap();
  QImage image(16, 16, QImage::Format_ARGB32);
  for (int row = 0; row < 16; ++row) {
    for (int column = 0; column < 16; ++column) {
      QRgb pixel = qRgba(0, 0, 0, 0);  // 0: transparent
      switch (bitmap[row][column]) {
        case 1: pixel = qRgba(0, 0, 0, 255); break;
        case 2: pixel = qRgba(255, 255, 255, 255); break;
        default: break;
      }
      image.setPixel(column, row, pixel);
    }
  }
  return image;
}

QCursor fishCursor() { return QCursor(QPixmap::fromImage(fishImage()), 0, 0); }

}  // namespace morvane::gui
