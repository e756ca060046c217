// SPDX-License-Identifier: GPL-3.0-or-later
#include "files/dload.h"

#include <cmath>
#include <filesystem>
#include <fstream>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <unistd.h>

#include "files/text_file.h"
#include "platform/error.h"
#include "test_support.h"

namespace morvane {
namespace {

using testing::expectError;

namespace fs = std::filesystem;

using Rows = std::vector<std::vector<double>>;

// Writes each case's exact bytes into a fresh folder of its own.
class DloadTest : public ::testing::Test {
 protected:
  void SetUp() override {
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    folder_ = fs::temp_directory_path() /
              ("morvane_dload_" + std::to_string(::getpid()) + "_" + info->name());
    fs::remove_all(folder_);
    fs::create_directories(folder_);
  }
  void TearDown() override { fs::remove_all(folder_); }

  std::string write(const std::string& name, const std::string& bytes) const {
    const fs::path path = folder_ / name;
    std::ofstream out(path, std::ios::binary);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    return path.string();
  }

  fs::path folder_;
};

void expectTable(const std::optional<Matrix>& actual, const Rows& expected) {
  ASSERT_TRUE(actual.has_value());
  ASSERT_EQ(actual->rows(), static_cast<Eigen::Index>(expected.size()));
  for (std::size_t i = 0; i < expected.size(); ++i) {
    ASSERT_EQ(actual->cols(), static_cast<Eigen::Index>(expected[i].size()));
    for (std::size_t j = 0; j < expected[i].size(); ++j) {
      const double a = (*actual)(static_cast<Eigen::Index>(i), static_cast<Eigen::Index>(j));
      const double e = expected[i][j];
      if (std::isnan(e)) {
        EXPECT_TRUE(std::isnan(a)) << "at (" << i << ", " << j << ")";
      } else {
        EXPECT_EQ(a, e) << "at (" << i << ", " << j << ")";
      }
    }
  }
}

struct TableCase {
  std::string name;
  std::string bytes;
  Rows rows;
};

TEST_F(DloadTest, ReadsTables) {
  const Rows six = {{1, 2, 3}, {4, 5, 6}};
  const std::vector<TableCase> cases = {
      {"tabs", "1\t2\t3\n4\t5\t6\n", six},
      {"several spaces", "  1   2  3\n4    5 6   \n", six},
      {"commas", "1,2,3\n4,5,6\n", six},
      {"commas and blanks", "1, 2 ,3\n4 ,\t5, 6\n", six},
      {"windows line ends", "1 2 3\r\n4 5 6\r\n", six},
      {"no line end after the last row", "1 2 3\n4 5 6", six},
      {"empty line after row 5 ends the table",
       "1 1\n2 2\n3 3\n4 4\n5 5\n\n6 6\nthis is never read\n",
       {{1, 1}, {2, 2}, {3, 3}, {4, 4}, {5, 5}}},
      {"final one-character line is not read", "1 2\n3 4\n7", {{1, 2}, {3, 4}}},
      {"final lone carriage return is not read", "1 2\n3 4\n\r", {{1, 2}, {3, 4}}},
      // The first line is always read, even when it is one character long.
      {"single digit file", "7", {{7}}},
      {"single digit line", "7\n", {{7}}},
      // Byte mode: only a line feed ends a line, so carriage returns alone are
      // separators inside one line.
      {"carriage returns only", "1 2\r3 4\r", {{1, 2, 3, 4}}},
      {"notations", "1e3 -2.5E-2 +4 .5 5. 0012 -0\n", {{1000, -0.025, 4, 0.5, 5, 12, -0.0}}},
      {"too small for a double", "1e-400 4.9e-324\n", {{0, 4.9e-324}}},
      {"at the bound of coordinates", "1e150 -1e150\n", {{1e150, -1e150}}},
      // What the program itself writes: "%g " per value, a blank, a line end
      // and one more blank, which is a one-character last line.
      {"saved grand mean", "0.1 -0.2 999  \n ", {{0.1, -0.2, 999}}},
      // A UTF-8 byte-order mark in front, as some editors save a file.
      {"byte-order mark",
       "\xEF\xBB\xBF"
       "1 2 3\n4 5 6\n",
       six},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    expectTable(dload(write("case.txt", c.bytes)), c.rows);
    expectTable(dloadText(c.bytes, "case.txt"), c.rows);
  }
}

struct ErrorCase {
  std::string name;
  std::string bytes;
  std::string message;
};

TEST_F(DloadTest, RejectsMalformedRows) {
  const std::vector<ErrorCase> cases = {
      {"one number too few", "1 2 3\n4 5 6\n7 8\n",
       "bad.txt line 3: 2 values where the first row has 3"},
      {"one number too many", "1 2\n3 4 5\n", "bad.txt line 2: 3 values where the first row has 2"},
      // "3\n" is two characters long, so it is a row, and a short one.
      {"one value on a line", "1 2\n3\n", "bad.txt line 2: 1 value where the first row has 2"},
      // An empty line ended by carriage return and line feed is two characters:
      // it does not end the table and holds no number.
      {"windows file with an empty last line", "1 2\r\n3 4\r\n\r\n",
       "bad.txt line 3: not a row of numbers (the line holds no number)"},
      {"blank line of spaces", "1 2\n  \n3 4\n",
       "bad.txt line 2: not a row of numbers (the line holds no number)"},
      {"empty first line", "\n1 2\n",
       "bad.txt line 1: not a row of numbers (the line holds no number)"},
      {"word", "1 2\n3 abc\n", "bad.txt line 2: not a row of numbers (\"abc\" is not a number)"},
      {"header line", "x1 y1 size\n1 2 3\n",
       "bad.txt line 1: not a row of numbers (\"x1\" is not a number)"},
      {"infinity spelt out", "infinity 1\n",
       "bad.txt line 1: not a row of numbers (\"infinity\" is not a number)"},
      // Inf and NaN are numbers in any letter case, but no coordinates.
      {"inf", "1 2\n+INF 1\n", "bad.txt line 2: expected finite numbers, found \"+INF\""},
      {"nan", "1 NaN\n", "bad.txt line 1: expected finite numbers, found \"NaN\""},
      {"too large for a double", "1 2\n-1e400 1\n",
       "bad.txt line 2: expected finite numbers, found \"-1e400\""},
      {"too large to square", "1 2\n3 4\n5 2e150\n",
       "bad.txt line 3: expected the coordinates of specimen 3 no larger than 1e150 in "
       "magnitude, found \"2e150\""},
      {"hexadecimal", "0x10\n", "bad.txt line 1: not a row of numbers (\"0x10\" is not a number)"},
      {"two signs", "--1\n", "bad.txt line 1: not a row of numbers (\"--1\" is not a number)"},
      {"exponent without digits", "1e\n",
       "bad.txt line 1: not a row of numbers (\"1e\" is not a number)"},
      // A byte-order mark is dropped at the start of the file only.
      {"byte-order mark on the second line",
       "1 2\n"
       "\xEF\xBB\xBF"
       "1 2\n",
       "bad.txt line 2: not a row of numbers (\"\\xEF\\xBB\\xBF1\" is not a number)"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string path = write("bad.txt", c.bytes);
    try {
      dload(path);
      ADD_FAILURE() << "no error";
    } catch (const Error& e) {
      EXPECT_EQ(std::string(e.what()), c.message);
    }
    expectError([&] { dloadText(c.bytes, "bad.txt"); }, c.message);
  }
}

TEST_F(DloadTest, RejectsALineLongerThanTheLimit) {
  // A line of the limit, its line end not counted, and one a byte longer.
  const std::string line = std::string(kMaxLineBytes - 1, ' ') + "2\n";
  expectTable(dloadText("1\n" + line, "big.txt"), {{1}, {2}});
  const std::string bytes = "1\n " + line;
  expectError([&] { dloadText(bytes, "big.txt"); },
              "big.txt line 2: expected a line of at most 16 MiB, found a longer one");
}

TEST_F(DloadTest, FilesThatGiveNoTable) {
  EXPECT_EQ(dload((folder_ / "missing.txt").string()), std::nullopt);
  EXPECT_EQ(dload(write("empty.txt", "")), std::nullopt);
  EXPECT_EQ(dloadText("", "empty.txt"), std::nullopt);
  // A folder opens on some systems but cannot be read as a file.
  EXPECT_EQ(dload(folder_.string()), std::nullopt);
}

TEST(DloadApes, LoadsTheApeGroups) {
  struct Group {
    const char* file;
    Eigen::Index rows;
  };
  // Row counts: one line per specimen in each file (wc -l); every ape
  // specimen has 8 landmarks, so 17 numbers.
  const std::vector<Group> groups = {{"gorf.txt", 30}, {"gorm.txt", 29},   {"panf.txt", 26},
                                     {"panm.txt", 28}, {"pongof.txt", 24}, {"pongom.txt", 30}};
  const fs::path folder = fs::path(MORVANE_EXAMPLES_DIR) / "data" / "apes";
  Eigen::Index total = 0;
  for (const auto& g : groups) {
    SCOPED_TRACE(g.file);
    const std::optional<Matrix> table = dload((folder / g.file).string());
    ASSERT_TRUE(table.has_value());
    EXPECT_EQ(table->rows(), g.rows);
    EXPECT_EQ(table->cols(), 17);
    EXPECT_TRUE(table->allFinite());
    total += table->rows();
  }
  EXPECT_EQ(total, 167);

  // The first specimen of gorf.txt, as the file holds it.
  const Matrix gorf = *dload((folder / "gorf.txt").string());
  const std::vector<double> first = {5,   193, 53,  -27, 0,   0,  0,  33,         -2,
                                     105, 18,  176, 72,  114, 92, 38, 235.1797185};
  for (std::size_t j = 0; j < first.size(); ++j)
    EXPECT_EQ(gorf(0, static_cast<Eigen::Index>(j)), first[j]);
}

}  // namespace
}  // namespace morvane
