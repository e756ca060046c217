// SPDX-License-Identifier: GPL-3.0-or-later
#include "display/pointers.h"

namespace morvane {

// The lambda runs once, on the first call, and its table is kept for the program's life, so every
// call returns a reference to the same bitmap.
const PointerBitmap& fishPointerBitmap() {
  static const PointerBitmap kFish = [] {
    // '.' transparent, 'B' black, 'W' white.
    static const char* const kRows[16] = {
        "................", ".......B........", "......BWB......B", ".....BWWB.....BB",
        "...BBBBBBB...BWB", "..BWWWWWWWB.BWWB", ".BWWBWWWWWWBWWWB", "BBBBWWWWWWWWWWWB",
        "....BWWWWWWWWWWB", "BBBBWWWWWWWB.WWB", ".BWWWWWWWWWBBWWB", "..BWWWWWWWB..BWB",
        "...BBBBBBB....BB", ".....BWWB......B", "......BWB.......", ".......BB.......",
    };
    PointerBitmap bitmap{};
    for (int r = 0; r < 16; ++r) {
      for (int c = 0; c < 16; ++c) {
        const char cell = kRows[r][c];
        // Any character other than 'B' or 'W' becomes 0, transparent, so '.' needs no case of its
        // own.
        bitmap[r][c] = cell == 'B' ? 1 : cell == 'W' ? 2 : 0;
      }
    }
    return bitmap;
  }();
  return kFish;
}

}  // namespace morvane
