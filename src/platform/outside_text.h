// SPDX-License-Identifier: GPL-3.0-or-later
// Text that comes from outside the program (a file someone else wrote, a
// report's page) as the program takes it in and as it shows it back.
#pragma once

#include <string>
#include <string_view>

namespace morvane {

// The text without the UTF-8 byte-order mark (EF BB BF) that some editors put
// in front of a file; a text without one is returned as it is. Every reader of
// a text file drops it, so the mark never reaches a name or a first line.
std::string_view withoutByteOrderMark(std::string_view text);

// Text from outside the program (a report's page, a script) as a terminal
// may show it: every control character but the tab written as a visible
// escape (\x1b for ESC, \r, \n), every C1 control (U+0080 to U+009F) as
// \u0080 to \u009f, and every byte that is not part of a UTF-8 character as
// \xNN. Other text is kept as it is, backslashes too.
std::string visibleText(std::string_view text);

}  // namespace morvane
