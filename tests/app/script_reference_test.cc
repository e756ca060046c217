// SPDX-License-Identifier: GPL-3.0-or-later
// The script reference in docs/ is the one the step table writes: a line
// added to the table, or an option changed, fails here until the document
// says so. MORVANE_WRITE_REFERENCE=1 writes the table's version into the
// document instead (then review the diff).
#include "app/script_reference.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

#include "app/step_table.h"

namespace morvane {
namespace {

const std::string kDocument = std::string(MORVANE_EXAMPLES_DIR) + "/../docs/script-reference.md";

TEST(ScriptReference, TheDocumentSaysWhatTheStepTableHolds) {
  std::ifstream in(kDocument, std::ios::binary);
  ASSERT_TRUE(in) << kDocument;
  std::stringstream bytes;
  bytes << in.rdbuf();
  std::string text = bytes.str();
  const std::size_t begin = text.find(kReferenceBegin);
  const std::size_t endMarker = text.find(kReferenceEnd);
  ASSERT_NE(begin, std::string::npos) << "no begin marker in " << kDocument;
  ASSERT_NE(endMarker, std::string::npos) << "no end marker in " << kDocument;
  const std::size_t end = text.find('\n', endMarker) + 1;
  const std::string written = scriptReference();
  if (const char* write = std::getenv("MORVANE_WRITE_REFERENCE");
      write && std::string(write) == "1") {
    text.replace(begin, end - begin, written);
    std::ofstream(kDocument, std::ios::binary) << text;
    GTEST_SKIP() << "wrote the reference into " << kDocument;
  }
  EXPECT_EQ(text.substr(begin, end - begin), written)
      << "docs/script-reference.md differs from the step table: run this test with "
         "MORVANE_WRITE_REFERENCE=1 to write the table's version, and review the diff";
}

// Every row the reference lists has its line and its meaning.
TEST(ScriptReference, EveryRowIsDescribed) {
  for (const StepRow& row : stepTable()) {
    SCOPED_TRACE(std::string(row.name));
    EXPECT_FALSE(row.syntax.empty());
    EXPECT_FALSE(row.meaning.empty());
    EXPECT_EQ(row.syntax.rfind(row.name == "landmarkRarefaction" ? "call " : "", 0), 0u);
  }
}

}  // namespace
}  // namespace morvane
