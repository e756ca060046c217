// SPDX-License-Identifier: GPL-3.0-or-later
// A fresh empty folder for the files a GUI test writes.
#pragma once

#include "scratch_folder.h"

namespace morvane::gui::testing {

using ScratchDir = morvane::testing::ScratchFolder;

}  // namespace morvane::gui::testing
