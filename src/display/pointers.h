// SPDX-License-Identifier: GPL-3.0-or-later
// The fish pointer: a 16 x 16 bitmap, row 0 at the top, column 0 at the left.
// Cells are 0 transparent, 1 black, 2 white. The hot spot is the top-left cell.
#pragma once

#include <array>

namespace morvane {

using PointerBitmap = std::array<std::array<int, 16>, 16>;

const PointerBitmap& fishPointerBitmap();

}  // namespace morvane
