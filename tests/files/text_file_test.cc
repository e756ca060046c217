// SPDX-License-Identifier: GPL-3.0-or-later
#include "files/text_file.h"

#include <gtest/gtest.h>

#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "platform/error.h"
#include "scratch_folder.h"
#include "small_disk.h"
#include "test_support.h"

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
  // A named pipe is neither read nor waited on for a writer.
  const fs::path pipe = dir_ / "pipe.txt";
  ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
  EXPECT_EQ(readDataFile(pipe.string(), "pipe.txt", LineEnds::kAll), std::nullopt);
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

std::vector<std::string> namesIn(const fs::path& dir) {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(dir)) names.push_back(entry.path().filename());
  std::sort(names.begin(), names.end());
  return names;
}

// A name as long as a folder entry may be: the temporary file beside it must
// not need a longer one.
TEST_F(TextFileTest, ANameAsLongAsTheSystemAllowsIsSaved) {
  const std::string name(255, 'n');
  const fs::path f = dir_ / name;
  writeTextFile(f.string(), "one\n");
  writeTextFile(f.string(), "two\n");
  writeTextFile(f.string(), "three\n", true);
  replaceFile(f.string(), "four\n");
  replaceFile(f.string(), "five\n");
  EXPECT_EQ(readAll(f), "five\n");
  EXPECT_EQ(namesIn(dir_), std::vector<std::string>{name});
}

// Only a regular file is replaced: a save over a named pipe, a socket or a
// device (or a link to one) is refused, and it stays what it was. Saving
// over /dev/null as root must not put a regular file in its place.
TEST_F(TextFileTest, WhatIsNoRegularFileIsRefused) {
  const fs::path pipe = dir_ / "pipe";
  ASSERT_EQ(mkfifo(pipe.c_str(), 0600), 0) << std::strerror(errno);
  const fs::path socketFile = dir_ / "socket";
  const int sock = ::socket(AF_UNIX, SOCK_STREAM, 0);
  ASSERT_GE(sock, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  std::snprintf(address.sun_path, sizeof address.sun_path, "%s", socketFile.c_str());
  ASSERT_EQ(::bind(sock, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0)
      << std::strerror(errno);
  ::close(sock);
  fs::create_symlink("pipe", dir_ / "link_to_pipe");
  // A device of its own, where one may be made (as root): the null device.
  const fs::path device = dir_ / "device";
  const bool haveDevice = ::mknod(device.c_str(), S_IFCHR | 0666, makedev(1, 3)) == 0;

  struct Case {
    const char* name;
    const char* says;
    std::function<bool(const fs::path&)> stays;
  };
  const auto isFifo = [](const fs::path& p) { return fs::is_fifo(p); };
  const std::vector<Case> cases = {
      {"pipe", "it is a named pipe, not a regular file", isFifo},
      {"link_to_pipe", "it is a named pipe, not a regular file",
       [&](const fs::path& p) { return fs::is_symlink(fs::symlink_status(p)) && isFifo(pipe); }},
      {"socket", "it is a socket, not a regular file",
       [](const fs::path& p) { return fs::is_socket(p); }},
      {"device", "it is a device, not a regular file",
       [](const fs::path& p) { return fs::is_character_file(p); }},
  };
  for (const Case& c : cases) {
    if (std::string(c.name) == "device" && !haveDevice) continue;
    SCOPED_TRACE(c.name);
    const std::string path = (dir_ / c.name).string();
    const std::string message = "Cannot write " + path + ": " + c.says;
    testing::expectError([&] { writeTextFile(path, "new\n"); }, message);
    testing::expectError([&] { writeTextFile(path, "new\n", true); }, message);
    testing::expectError([&] { replaceFile(path, "new\n"); }, message);
    EXPECT_EQ(cannotReplace(path).value_or("").rfind(c.says, 0), 0u);
    EXPECT_TRUE(c.stays(dir_ / c.name));
  }
  std::vector<std::string> expected = {"link_to_pipe", "pipe", "socket"};
  if (haveDevice) expected.insert(expected.begin(), "device");
  EXPECT_EQ(namesIn(dir_), expected);
  EXPECT_EQ(cannotReplace((dir_ / "none").string()), std::nullopt);
}

// On a full disk a save fails with the system's reason, and the old file is
// whole: the new content is written beside it and renamed over it only once
// complete. The disk is a small tmpfs mounted for the test alone; where none
// can be mounted the test fails under CI and skips itself elsewhere.
TEST_F(TextFileTest, AFullDiskLeavesTheOldFileWhole) {
  const fs::path disk = dir_ / "disk";
  fs::create_directories(disk);
  const testing::SmallDiskRun run = testing::onSmallDisk(disk, 64, [](const fs::path& folder) {
    const std::string path = (folder / "saved.txt").string();
    writeTextFile(path, "the old content\n");
    testing::fillDisk(folder);
    std::string said;
    const std::string big(8192, 'x');
    for (const std::function<void()>& save : std::vector<std::function<void()>>{
             [&] { writeTextFile(path, big); }, [&] { writeTextFile(path, big, true); },
             [&] { replaceFile(path, big); }}) {
      try {
        save();
        said += "no error\n";
      } catch (const Error& e) {
        said += std::string(e.what()) + "\n";
      }
    }
    said += "old: " + readAll(path);
    for (const std::string& name : namesIn(folder)) said += "file: " + name + "\n";
    return said;
  });
  ASSERT_FALSE(run.failed) << run.why;
  if (!run.mounted) MORVANE_SKIP_UNLESS_CI("no small tmpfs can be mounted here: " + run.why);
  const std::string line =
      "Cannot write " + (disk / "saved.txt").string() + ": " + std::strerror(ENOSPC) + "\n";
  EXPECT_EQ(run.result, line + line + line +
                            "old: the old content\n"
                            "file: filler\n"
                            "file: saved.txt\n");
}

}  // namespace
}  // namespace morvane
