// SPDX-License-Identifier: GPL-3.0-or-later
// The colours that tell groups apart: the colour-blind-safe palette of Okabe
// and Ito, without its black and its yellow (too faint on white).
#pragma once

#include <array>
#include <cstddef>

namespace morvane {

inline constexpr std::array<std::array<double, 3>, 6> kGroupPalette = {{
    {0xE6 / 255.0, 0x9F / 255.0, 0x00 / 255.0},  // orange
    {0x56 / 255.0, 0xB4 / 255.0, 0xE9 / 255.0},  // sky blue
    {0x00 / 255.0, 0x9E / 255.0, 0x73 / 255.0},  // bluish green
    {0x00 / 255.0, 0x72 / 255.0, 0xB2 / 255.0},  // blue
    {0xD5 / 255.0, 0x5E / 255.0, 0x00 / 255.0},  // vermillion
    {0xCC / 255.0, 0x79 / 255.0, 0xA7 / 255.0},  // reddish purple
}};

// Group i's colour (0-based), round the palette.
inline const std::array<double, 3>& groupColor(std::size_t i) {
  return kGroupPalette[i % kGroupPalette.size()];
}

}  // namespace morvane
