// SPDX-License-Identifier: GPL-3.0-or-later
#include "files/text_file.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "platform/error.h"
#include "scratch_folder.h"

namespace morvane {
namespace {

namespace fs = std::filesystem;

std::string readAll(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

class TextFileTest : public ::testing::Test {
 protected:
  testing::ScratchFolder scratch_{"morvane-textfile"};
  const fs::path& dir_ = scratch_.path();
};

TEST_F(TextFileTest, TableRowsAsTheProgramWritesThem) {
  Matrix rows(2, 3);
  rows << 1, 2.5, 1234567, -0.001, 0, 999;
  EXPECT_EQ(formatTableRows(rows), "1 2.5 1.23457e+06  \n -0.001 0 999  \n ");
}

TEST_F(TextFileTest, WritesReplacesAndAppends) {
  const fs::path f = dir_ / "out.txt";
  writeTextFile(f.string(), "one\n");
  writeTextFile(f.string(), "two\n");
  EXPECT_EQ(readAll(f), "two\n");
  writeTextFile(f.string(), "three\n", true);
  EXPECT_EQ(readAll(f), "two\nthree\n");
  // Nothing is left beside it.
  EXPECT_EQ(std::distance(fs::directory_iterator(dir_), fs::directory_iterator()), 1);
}

TEST_F(TextFileTest, ALinkIsWrittenThrough) {
  const fs::path real = dir_ / "real.txt";
  const fs::path link = dir_ / "link.txt";
  writeTextFile(real.string(), "old\n");
  fs::create_symlink(real, link);
  writeTextFile(link.string(), "new\n");
  EXPECT_TRUE(fs::is_symlink(fs::symlink_status(link)));
  EXPECT_EQ(readAll(real), "new\n");
}

// Saving writes a new file and renames it over the old name, so whoever holds
// the old file under another name (a hard link, or a reader that has it open)
// keeps its old content whole. Rewriting the file in place, or copying the new
// content over it, would change it under them.
TEST_F(TextFileTest, AHardLinkToTheOldFileKeepsTheOldContent) {
  const fs::path f = dir_ / "out.txt";
  const fs::path other = dir_ / "other_name.txt";
  writeTextFile(f.string(), "old\n");
  fs::create_hard_link(f, other);
  writeTextFile(f.string(), "new\n");
  EXPECT_EQ(readAll(f), "new\n");
  EXPECT_EQ(readAll(other), "old\n");
  writeTextFile(f.string(), "more\n", true);
  EXPECT_EQ(readAll(f), "new\nmore\n");
  EXPECT_EQ(readAll(other), "old\n");
}

// A replaced file keeps its permissions. Two modes, so that a writer that
// lost them is caught whatever the umask gives a new file (0644 under 022,
// 0664 under 002, 0600 under 077).
TEST_F(TextFileTest, AReplacedFileKeepsItsPermissions) {
  using P = fs::perms;
  const P readWrite = P::owner_read | P::owner_write;
  for (const P mode : {readWrite, readWrite | P::group_read | P::group_write | P::others_read}) {
    SCOPED_TRACE(::testing::Message() << "mode " << std::oct << static_cast<int>(mode));
    const fs::path f = dir_ / "kept.txt";
    writeTextFile(f.string(), "old\n");
    fs::permissions(f, mode);
    writeTextFile(f.string(), "new\n");
    EXPECT_EQ(fs::status(f).permissions(), mode);
    writeTextFile(f.string(), "more\n", true);
    EXPECT_EQ(fs::status(f).permissions(), mode);
    EXPECT_EQ(readAll(f), "new\nmore\n");
    fs::remove(f);
  }
}

TEST_F(TextFileTest, AFailedWriteNamesTheFile) {
  const fs::path f = dir_ / "missing" / "out.txt";
  try {
    writeTextFile(f.string(), "x");
    ADD_FAILURE() << "no error";
  } catch (const Error& e) {
    EXPECT_NE(std::string(e.what()).find(f.string()), std::string::npos) << e.what();
  }
}

// readDataFile with a limit of 4 bytes a line: each case's text, its line
// ends, and what reading says (the text back, or the refusal).
TEST_F(TextFileTest, DataFilesRefuseLongLinesWhereTheirReaderCountsThem) {
  struct Case {
    const char* label;
    std::string text;
    LineEnds ends;
    std::string outcome;
  };
  const std::string refusedAt = "d.txt line ";
  const std::string limit = ": expected a line of at most 4 bytes, found a longer one";
  const std::vector<Case> cases = {
      {"lines of the limit", "abcd\nefgh\nijkl", LineEnds::kLineFeed, "abcd\nefgh\nijkl"},
      {"one byte more", "abcd\nefghi\nijkl\n", LineEnds::kLineFeed, refusedAt + "2" + limit},
      {"last line without its end", "abcd\nefghi", LineEnds::kLineFeed, refusedAt + "2" + limit},
      // A carriage return is a byte of the line where only a line feed ends one.
      {"carriage return counted", "abcd\r\n", LineEnds::kLineFeed, refusedAt + "1" + limit},
      {"carriage return + line feed ends one line", "abcd\r\nefgh\rijkl\rmnopq\n", LineEnds::kAll,
       refusedAt + "4" + limit},
      {"every line end", "abcd\r\nefgh\rijkl\n\n", LineEnds::kAll, "abcd\r\nefgh\rijkl\n\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    const std::string path = (dir_ / "d.txt").string();
    std::ofstream(path, std::ios::binary) << c.text;
    std::string said;
    try {
      said = readDataFile(path, "d.txt", c.ends, 4).value_or("no text");
    } catch (const Error& e) {
      said = e.what();
    }
    EXPECT_EQ(said, c.outcome);
  }
  EXPECT_EQ(readDataFile((dir_ / "missing.txt").string(), "missing.txt", LineEnds::kAll),
            std::nullopt);
  EXPECT_EQ(readDataFile(dir_.string(), "folder", LineEnds::kAll), std::nullopt);
}

// A line that ends the text is the last read: a long line after it is never
// looked at.
TEST_F(TextFileTest, DataFilesEndAtTheLineTheReaderStopsAt) {
  const std::string path = (dir_ / "d.txt").string();
  std::ofstream(path, std::ios::binary) << "ab\nc\n\nlong line never read\n";
  std::vector<long long> seen;
  const auto stop = [&](std::string_view line, long long number) {
    seen.push_back(number);
    return line.empty();
  };
  EXPECT_EQ(readDataFile(path, "d.txt", LineEnds::kLineFeed, 4, stop), "ab\nc\n\n");
  EXPECT_EQ(seen, (std::vector<long long>{1, 2, 3}));
}

}  // namespace
}  // namespace morvane
