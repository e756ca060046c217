// SPDX-License-Identifier: GPL-3.0-or-later
// The drawing the session runner needs, done by this library in the calling
// process: for the window's reports and for tests that play scripts. The
// command-line program gets the same through the library's C entry points.
#pragma once

#include "batch/batch_runner.h"

namespace morvane::gui {

BatchDrawing inProcessDrawing();

}  // namespace morvane::gui
