// SPDX-License-Identifier: GPL-3.0-or-later
// What every reader refuses alike: numbers that are not finite or whose
// squares would overflow, and lines too long to hold, in the program's own
// table format, the chain file and the landmark formats.
#include <sys/resource.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <new>
#include <string>
#include <vector>

#include "files/chain_file.h"
#include "files/dload.h"
#include "files/landmark_import.h"
#include "files/text_file.h"
#include "platform/error.h"
#include "scratch_folder.h"

#if defined(__SANITIZE_ADDRESS__)
#define MORVANE_TEST_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define MORVANE_TEST_ASAN 1
#endif
#endif

namespace morvane {
namespace {

enum class ReadAs { kTable, kChain, kLandmarks };

// What reading the file at path says: the message of its Error, or "read"
// when it reads. Tables are read as "LoadData" reads them, chains as
// "LoadFileList", every other file as the landmark import does (by its
// extension).
std::string outcome(ReadAs reader, const std::string& path) {
  try {
    switch (reader) {
      case ReadAs::kTable: dload(path); break;
      case ReadAs::kChain: readChainFile(path); break;
      case ReadAs::kLandmarks: {
        ImportRequest request;
        request.path = path;
        importLandmarkGroups(request);
        break;
      }
    }
  } catch (const Error& e) {
    return e.what();
  }
  return "read";
}

void writeFile(const std::string& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary) << bytes;
}

TEST(RefusedInputs, NumbersThatAreNotFiniteOrTooLarge) {
  struct Case {
    const char* label;
    ReadAs reader;
    const char* file;
    std::string text;
    std::string outcome;
  };
  const std::string bound = " no larger than 1e150 in magnitude, found ";
  const std::vector<Case> cases = {
      // The program's own table: a row is a specimen.
      {"table NaN", ReadAs::kTable, "t.txt", "1 2 3\n4 NaN 6\n",
       "t.txt line 2: expected finite numbers, found \"NaN\""},
      {"table Inf", ReadAs::kTable, "t.txt", "-inf 2 3\n",
       "t.txt line 1: expected finite numbers, found \"-inf\""},
      {"table beyond a double", ReadAs::kTable, "t.txt", "1 2 3\n4 5 1e400\n",
       "t.txt line 2: expected finite numbers, found \"1e400\""},
      {"table 1e160", ReadAs::kTable, "t.txt", "1 2 3\n4 5 6\n1e160 0 1\n",
       "t.txt line 3: expected the coordinates of specimen 3" + bound + "\"1e160\""},
      {"table 1e308", ReadAs::kTable, "t.txt", "1 -1e308 3\n",
       "t.txt line 1: expected the coordinates of specimen 1" + bound + "\"-1e308\""},
      {"table at the bound", ReadAs::kTable, "t.txt", "1e150 -1e150 1e-300\n", "read"},
      // TPS: finite values were refused already; the bound applies to the
      // scaled coordinates.
      {"tps NaN", ReadAs::kLandmarks, "a.tps", "LM=2\n1 2\nnan 4\n",
       "a.tps line 3: expected finite coordinates, found \"nan 4\""},
      {"tps 1e200", ReadAs::kLandmarks, "a.tps", "LM=2\n1 2\n3 1e200\nID=gor 1\n",
       "a.tps line 3: expected the coordinates of specimen 1 \"gor 1\"" + bound + "\"3 1e200\""},
      {"tps scaled beyond", ReadAs::kLandmarks, "a.tps", "LM=2\n1 2\n1e20 4\nSCALE=1e140\nID=a\n",
       "a.tps line 4: expected a scale that keeps the coordinates of specimen 1 \"a\"" + bound +
           "\"SCALE=1e140\", which takes \"1e+20\" beyond it"},
      {"tps scaled within", ReadAs::kLandmarks, "a.tps", "LM=2\n1 2\n1e160 4\nSCALE=1e-20\n",
       "read"},
      {"tps missing landmark far out", ReadAs::kLandmarks, "a.tps", "LM=2\n1 2\n-1e200 4\n",
       "a.tps line 3: expected landmark 2 of specimen 1 to be placed, found a negative "
       "coordinate \"-1e200 4\", which marks a missing landmark"},
      // NTS and MorphoJ.
      {"nts Inf", ReadAs::kLandmarks, "a.nts", "1 2 4 0 DIM=2\n1 2 3 4\n5 6 Inf 8\n",
       "a.nts line 3: expected finite values, found \"5 6 Inf 8\""},
      {"nts 1e200", ReadAs::kLandmarks, "a.nts", "1 2 4 0 DIM=2\n1 2 3 4\n5 6 1e200 8\n",
       "a.nts line 3: expected the coordinates of specimen 2" + bound + "\"5 6 1e200 8\""},
      {"morphoj NaN", ReadAs::kLandmarks, "a.csv", "id,x1,y1,x2,y2\na,1,2,3,4\nb,1,NaN,3,4\n",
       "a.csv line 3: expected a number for y of landmark 1 of specimen 2 \"b\" (field 3), "
       "found \"NaN\""},
      {"morphoj 1e300", ReadAs::kLandmarks, "a.csv", "id,x1,y1,x2,y2\na,1,2,3,4\nb,1,2,-1e300,4\n",
       "a.csv line 3: expected the coordinates of specimen 2 \"b\"" + bound + "\"-1e300\""},
  };
  testing::ScratchFolder scratch("morvane-refused");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    const std::string path = scratch.file(c.file);
    writeFile(path, c.text);
    EXPECT_EQ(outcome(c.reader, path), c.outcome);
  }
}

#ifndef MORVANE_TEST_ASAN
// The address space this process takes now, in bytes.
std::size_t addressSpace() {
  std::FILE* f = std::fopen("/proc/self/statm", "r");
  unsigned long pages = 0;
  if (f != nullptr) {
    if (std::fscanf(f, "%lu", &pages) != 1) pages = 0;
    std::fclose(f);
  }
  return pages * static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
}
#endif

// A line longer than kMaxLineBytes (20 MiB against 16) in each format, after
// a line of the format: refused with the file, the line and the limit, in a
// child process whose address space may grow by 128 MiB only. Refused as it
// is read, the line takes the limit and a piece of the file (some 50 MiB with
// the string's growth); read whole and then parsed, the same line took more
// than the cap in the landmark readers.
TEST(RefusedInputs, LinesLongerThanTheLimit) {
  const std::size_t length = std::size_t{20} << 20;
  const auto repeated = [&](const std::string& piece) {
    std::string line;
    line.reserve(length + piece.size());
    while (line.size() < length) line += piece;
    return line;
  };
  struct Case {
    const char* label;
    ReadAs reader;
    const char* file;
    std::string head;   // the lines before the long one
    std::string piece;  // repeated to make the long line
  };
  const std::vector<Case> cases = {
      {"table", ReadAs::kTable, "t.txt", "1 2\n", "1 "},
      {"chain", ReadAs::kChain, "c.chain", "a.txt\n", "a"},
      {"tps", ReadAs::kLandmarks, "a.tps", "LM=1\r\n", "1 "},
      {"nts", ReadAs::kLandmarks, "a.nts", "1 1 2 0 DIM=2\r", "1 "},
      {"morphoj", ReadAs::kLandmarks, "a.csv", "id,x1,y1\n", "a,1,2"},
  };
  testing::ScratchFolder scratch("morvane-long-lines");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    const std::string path = scratch.file(c.file);
    writeFile(path, c.head + repeated(c.piece) + "\n");
    const std::string expected =
        std::string(c.file) + " line 2: expected a line of at most 16 MiB, found a longer one";
#ifdef MORVANE_TEST_ASAN
    // The sanitizer reserves far more address space than any cap.
    EXPECT_EQ(outcome(c.reader, path), expected);
#else
    // Exits 0 when the refusal was said within the cap.
    const auto readCapped = [&] {
      const rlim_t cap = addressSpace() + (rlim_t{128} << 20);
      const rlimit limit{cap, cap};
      if (setrlimit(RLIMIT_AS, &limit) != 0) std::_Exit(3);
      std::string said;
      try {
        said = outcome(c.reader, path);
      } catch (const std::bad_alloc&) {
        std::_Exit(2);
      }
      std::_Exit(said == expected ? 0 : 1);
    };
    EXPECT_EXIT(readCapped(), ::testing::ExitedWithCode(0), "");
    // The same outside the cap, to show what was said.
    EXPECT_EQ(outcome(c.reader, path), expected);
#endif
    std::remove(path.c_str());
  }
}

}  // namespace
}  // namespace morvane
