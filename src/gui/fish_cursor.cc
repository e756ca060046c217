#include "gui/fish_cursor.h"

#include <QPixmap>

#if __has_include("display/pointers.h")
#include "display/pointers.h"
#define MORVANE_HAVE_FISH_BITMAP 1
#endif

namespace morvane::gui {
namespace {

#ifndef MORVANE_HAVE_FISH_BITMAP
// The fish, row 1 at the top: '.' transparent, 'B' black, 'W' white.
constexpr const char* kFishRows[16] = {
    "................",  //
    ".......B........",  //
    "......BWB......B",  //
    ".....BWWB.....BB",  //
    "...BBBBBBB...BWB",  //
    "..BWWWWWWWB.BWWB",  //
    ".BWWBWWWWWWBWWWB",  //
    "BBBBWWWWWWWWWWWB",  //
    "....BWWWWWWWWWWB",  //
    "BBBBWWWWWWWB.WWB",  //
    ".BWWWWWWWWWBBWWB",  //
    "..BWWWWWWWB..BWB",  //
    "...BBBBBBB....BB",  //
    ".....BWWB......B",  //
    "......BWB.......",  //
    ".......BB.......",  //
};
#endif

// 0 transparent, 1 black, 2 white.
int fishCell(int row, int column) {
#ifdef MORVANE_HAVE_FISH_BITMAP
  static const auto bitmap = morvane::fishPointerBitmap();
  return static_cast<int>(bitmap[row][column]);
#else
  switch (kFishRows[row][column]) {
    case 'B': return 1;
    case 'W': return 2;
    default: return 0;
  }
#endif
}

}  // namespace

QImage fishImage() {
  QImage image(16, 16, QImage::Format_ARGB32);
  for (int row = 0; row < 16; ++row) {
    for (int column = 0; column < 16; ++column) {
      QRgb pixel = qRgba(0, 0, 0, 0);
      switch (fishCell(row, column)) {
        case 1: pixel = qRgba(0, 0, 0, 255); break;
        case 2: pixel = qRgba(255, 255, 255, 255); break;
        default: break;
      }
      image.setPixel(column, row, pixel);
    }
  }
  return image;
}

QCursor fishCursor() {
  return QCursor(QPixmap::fromImage(fishImage()), 0, 0);
}

}  // namespace morvane::gui
