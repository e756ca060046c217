// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/outside_text.h"

#include <string>

#include <gtest/gtest.h>

namespace morvane {
namespace {

// Control characters are shown as escapes, whatever else the text holds:
// printable text, UTF-8 letters, tabs and backslashes stay as they are.
TEST(VisibleText, EscapesEveryControlCharacterAndNothingElse) {
  struct Case {
    const char* name;
    std::string_view text;
    std::string_view shown;
  };
  using namespace std::string_view_literals;
  const Case cases[] = {
      {"plain", "Step 4 (BootMeantoGrandMean)", "Step 4 (BootMeantoGrandMean)"},
      {"tab and backslash", "a\tb\\x1b", "a\tb\\x1b"},
      {"escape sequences", "\x1b[1A\x1b[2K", "\\x1b[1A\\x1b[2K"},
      {"line ends", "one\r\ntwo", "one\\r\\ntwo"},
      {"nul, bell and delete", "a\0b\a\x7f"sv, "a\\x00b\\x07\\x7f"},
      {"UTF-8 letters", "Gorilla gorilla \xc3\xa9\xe2\x80\x94",
       "Gorilla gorilla \xc3\xa9\xe2\x80\x94"},
      {"C1 control (CSI)",
       "\xc2\x9b"
       "2K",
       "\\u009b2K"},
      {"a byte of no character",
       "\x9b"
       "2K\xc3",
       "\\x9b2K\\xc3"},
  };
  for (const Case& c : cases) {
    // SCOPED_TRACE tags any failed expectation with the case name.
    SCOPED_TRACE(c.name);
    EXPECT_EQ(visibleText(c.text), c.shown);
  }
}

TEST(ByteOrderMark, OnlyALeadingMarkIsDropped) {
  EXPECT_EQ(withoutByteOrderMark("\xEF\xBB\xBFListLoad"), "ListLoad");
  EXPECT_EQ(withoutByteOrderMark("ListLoad\xEF\xBB\xBF"), "ListLoad\xEF\xBB\xBF");
  // Two of the mark's three bytes are not a mark, so the text is kept whole.
  EXPECT_EQ(withoutByteOrderMark("\xEF\xBB"), "\xEF\xBB");
  EXPECT_EQ(withoutByteOrderMark(""), "");
}

}  // namespace
}  // namespace morvane
