// SPDX-License-Identifier: GPL-3.0-or-later
// The desktop program: the application, the window, a session with a random
// source seeded from the clock, and the event loop.
#pragma once

namespace morvane::gui {

// Opens the main window, runs "init", opens the file argv names after the
// program's name, if any (a report, or a session script played into the
// window), and processes window events until the last window is closed.
// Returns the exit status.
int runDesktop(int argc, char** argv);

}  // namespace morvane::gui
