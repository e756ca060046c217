// SPDX-License-Identifier: GPL-3.0-or-later
// The reference of the session-script language, written from the step
// table: every line the runner reads, with its options and what it does, and
// every action string in the switchyard's order. docs/script-reference.md
// holds it between two marker lines; a test fails when the two differ.
#pragma once

#include <string>

namespace morvane {

// The marker lines around the written part of the reference.
inline constexpr const char* kReferenceBegin =
    "<!-- Written from the step table (src/app/step_table.cc); edit the table, not this part. -->";
inline constexpr const char* kReferenceEnd =
    "<!-- End of the part written from the step table. -->";

// The written part, Markdown, with its marker lines, ending in a line feed.
std::string scriptReference();

}  // namespace morvane
