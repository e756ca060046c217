// SPDX-License-Identifier: GPL-3.0-or-later
#include "files/chain_file.h"

#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "scratch_folder.h"

namespace morvane {
namespace {

using Names = std::vector<std::string>;

// Names are read one per line up to the first empty line. A CR LF pair ends a line, but a lone
// carriage return stays inside the name. A line of blanks is a name, an empty file gives an empty
// list, and a missing file gives nullopt.
TEST(ChainFile, NamesUpToTheFirstEmptyLine) {
  testing::ScratchFolder scratch("morvane-chain");
  struct Case {
    const char* label;
    std::string text;
    Names names;
  };
  const std::vector<Case> cases = {
      {"line feeds", "a.txt\nb.txt\n", {"a.txt", "b.txt"}},
      {"no last line end", "a.txt\nb.txt", {"a.txt", "b.txt"}},
      {"text-mode line ends", "a.txt\r\nb.txt\r\n", {"a.txt", "b.txt"}},
      {"stops at an empty line", "a.txt\n\nb.txt\n", {"a.txt"}},
      {"stops at an empty text-mode line", "a.txt\r\n\r\nb.txt\r\n", {"a.txt"}},
      {"blanks are a name", "a.txt\n \nb.txt\n", {"a.txt", " ", "b.txt"}},
      {"a lone carriage return is no line end", "a.txt\rb.txt\n", {"a.txt\rb.txt"}},
      {"empty", "", {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    // Binary mode writes the carriage returns exactly as given.
    std::ofstream(scratch.file("list.chain"), std::ios::binary) << c.text;
    EXPECT_EQ(readChainFile(scratch.file("list.chain")), c.names);
  }
  EXPECT_EQ(readChainFile(scratch.file("missing.chain")), std::nullopt);
}

}  // namespace
}  // namespace morvane
