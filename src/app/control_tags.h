// SPDX-License-Identifier: GPL-3.0-or-later
// The tags of the window's controls that the actions read and write, and the
// lists of them that a step depends on, each written once.
#pragma once

#include <array>
#include <string_view>

namespace morvane::tags {

inline constexpr const char* kResultsBox = "ResultsBox";
inline constexpr const char* kNameBox1 = "NameBox1";
inline constexpr const char* kNameBox2 = "NameBox2";
inline constexpr const char* kActive1Box = "Active1Box";
inline constexpr const char* kActive2Box = "Active2Box";
inline constexpr const char* kBootBox = "BootBox";
inline constexpr const char* kSadlerButton = "SadlerButton";
inline constexpr const char* kGaussianButton = "GaussianButton";

// The text controls a step depends on (a set line's String), and the value
// controls (a set line's Value).
inline constexpr std::array<const char*, 2> kActiveGroupBoxes = {kActive1Box, kActive2Box};
inline constexpr std::array<const char*, 3> kValueControls = {kBootBox, kSadlerButton,
                                                              kGaussianButton};

inline bool isActiveGroupBox(std::string_view tag) {
  return tag == kActive1Box || tag == kActive2Box;
}
inline bool isValueControl(std::string_view tag) {
  return tag == kBootBox || tag == kSadlerButton || tag == kGaussianButton;
}

}  // namespace morvane::tags
