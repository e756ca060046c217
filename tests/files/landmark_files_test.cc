// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <functional>
#include <limits>
#include <sstream>
#include <string>
#include <vector>

#include "files/morphoj_file.h"
#include "files/nts_file.h"
#include "files/tps_file.h"
#include "platform/error.h"
#include "platform/text.h"
#include "test_support.h"

namespace morvane {
namespace {

using testing::expectError;

using Reader = std::function<ImportedLandmarks(std::string_view, const std::string&)>;

// Reads a fixture as raw bytes, keeping its line ends for the variants to rewrite. A missing
// fixture yields an empty string, which is flagged here so the failure names the file.
std::string fixture(const std::string& name) {
  std::ifstream in(std::string(MORVANE_TEST_DATA_DIR) + "/landmark_files/" + name,
                   std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  EXPECT_FALSE(s.str().empty()) << name;
  return s.str();
}

// xy holds x1, y1, x2, y2 and so on. line is the line the reader records for the specimen, such as
// the LM= line in TPS or the data row in a delimited table.
struct Expected {
  std::string id;
  std::vector<double> xy;
  int line;
};

void expectSpecimens(const ImportedLandmarks& got, int landmarks,
                     const std::vector<Expected>& expected, bool checkLines = true) {
  EXPECT_EQ(got.landmarks, landmarks);
  // Counts are asserted before indexing, so a short result stops the check instead of reading past
  // the end. checkLines is false for variants that shift lines.
  ASSERT_EQ(got.specimens.size(), expected.size());
  for (std::size_t i = 0; i < expected.size(); ++i) {
    const ImportedSpecimen& s = got.specimens[i];
    EXPECT_EQ(s.id, expected[i].id) << "specimen " << i + 1;
    if (checkLines) {
      EXPECT_EQ(s.line, expected[i].line) << "specimen " << i + 1;
    }
    ASSERT_EQ(s.xy.size(), static_cast<Eigen::Index>(expected[i].xy.size()));
    for (std::size_t j = 0; j < expected[i].xy.size(); ++j) {
      EXPECT_EQ(s.xy(static_cast<Eigen::Index>(j)), expected[i].xy[j])
          << "specimen " << i + 1 << ", value " << j + 1;
    }
  }
}

// The same bytes with other line ends and padding, which must read the same.
std::string replaceAll(std::string text, const std::string& from, const std::string& to) {
  std::string out;
  std::size_t p = 0;
  // Each pass copies the stretch before a match and then the replacement, and resumes past the
  // match; the tail after the last match is added on return. For example, "a\nb\n" with "\n"
  // turned into "\r\n" gives "a\r\nb\r\n". from must not be empty, or find keeps returning p and
  // the loop never advances.
  for (std::size_t q; (q = text.find(from, p)) != std::string::npos; p = q + from.size()) {
    out += text.substr(p, q - p) + to;
  }
  return out + text.substr(p);
}

// One rewrite of a fixture, which every reader must read back to the same specimens.
struct Variant {
  const char* name;
  std::function<std::string(const std::string&)> make;
  bool sameLines;  // whether the line numbers stay
};

// A lone CR counts as a line end for these readers. The blank lines added at both ends shift every
// line number by two, so that variant alone has sameLines false. "no last line end" trims all
// trailing line feeds with find_last_not_of.
const std::vector<Variant> kVariants = {
    {"as written", [](const std::string& t) { return t; }, true},
    {"CR LF", [](const std::string& t) { return replaceAll(t, "\n", "\r\n"); }, true},
    {"CR", [](const std::string& t) { return replaceAll(t, "\n", "\r"); }, true},
    {"BOM and CR LF",
     [](const std::string& t) { return "\xEF\xBB\xBF" + replaceAll(t, "\n", "\r\n"); }, true},
    {"trailing blanks", [](const std::string& t) { return replaceAll(t, "\n", " \t \n"); }, true},
    {"no last line end",
     [](const std::string& t) { return t.substr(0, t.find_last_not_of('\n') + 1); }, true},
    {"blank lines added", [](const std::string& t) { return "\n\n" + t + "\n\n"; }, false},
};

// ---------------------------------------------------------------------------
// Readers on the quirks of real files

struct FileCase {
  const char* file;
  Reader read;
  int landmarks;
  std::vector<Expected> specimens;
  // notes are the messages a reader adds for skipped content. They carry line numbers, so they are
  // compared only under variants that keep the lines.
  std::vector<std::string> notes;
};

const std::vector<FileCase> kFiles = {
    // IMAGE= before the first LM=, SCALE= on some specimens only, an empty
    // SCALE=, keys in any case with blanks around '=', a CURVES= block,
    // COMMENT=, blank lines between blocks.
    {"quirks.tps",
     readTps,
     3,
     {{"gor 1", {5, 10, 15.25, 20, 25, 30.125}, 2},
      {"pan 2", {1, 2, 3, 4, 5, 6}, 10},
      {"pongo 3", {7, 8, 9, 10, 11, 12}, 17},
      {"gor 4", {0.5, 1, 1.5, 2, 2.5, 3}, 27}},
     {"quirks.tps line 21: CURVES= of specimen 3 \"pongo 3\" skipped"}},
    // Comment lines everywhere, row labels over two lines, a row over two.
    {"labels.nts",
     readNts,
     4,
     {{"gor1", {10, 20, 30, 40, 50, 60, 70, 80}, 7},
      {"gor2", {11, 21, 31, 41, 51, 61, 71, 81}, 8},
      {"pan1", {12, 22, 32, 42, 52, 62, 72, 82}, 11}},
     {}},
    // "2 L", "4L", a missing-value code that is not used, column labels.
    {"columns.nts",
     readNts,
     2,
     {{"a", {1.5, 2.5, 3.5, 4.5}, 5}, {"b", {5.5, 6.5, 7.5, 8.5}, 5}},
     {}},
    // No labels, commas and tabs between values, "dim = 2".
    {"plain.nts", readNts, 2, {{"", {1, 2, 3, 4}, 2}, {"", {5, 6, 7, 8}, 3}}, {}},
    // A header; semicolons; labels with blanks; blanks around values.
    {"header_semicolon.txt",
     readMorphoJ,
     2,
     {{"gor f 1", {10.5, 20, 30, 40}, 2}, {"pan m 2", {11, 21, 31, 41}, 4}},
     {}},
    // No header; tabs.
    {"no_header_tab.txt",
     readMorphoJ,
     2,
     {{"sp 1", {1, 2, 3, 4}, 1}, {"sp 2", {5, 6, 7, 8}, 2}},
     {}},
    // Quoted labels holding the separator and quotes; empty fields at the end.
    {"quoted_comma.csv",
     readMorphoJ,
     2,
     {{"Gor \"big\" 1", {1, 2, 3, 4}, 2}, {"plain", {5, 6, 7, 8}, 3}},
     {}},
};

// Seven fixtures under seven variants make 49 reads. Each must give the same landmark count and
// specimens, and the same notes whenever the lines stay.
TEST(LandmarkFiles, ReadEveryQuirkUnderEveryLineEnd) {
  for (const FileCase& c : kFiles) {
    const std::string text = fixture(c.file);
    for (const Variant& v : kVariants) {
      SCOPED_TRACE(std::string(c.file) + ", " + v.name);
      // The fixture name is passed as the file name, so the expected note for quirks.tps begins
      // with it.
      const ImportedLandmarks got = c.read(v.make(text), c.file);
      expectSpecimens(got, c.landmarks, c.specimens, v.sameLines);
      if (v.sameLines) {
        EXPECT_EQ(got.notes, c.notes);
      }
    }
  }
}

// SCALE= multiplies every coordinate of its specimen. Each scale is printed with 17 significant
// digits, enough to parse back to the same double, so the scaled coordinates must equal the plain
// ones times scale exactly.
TEST(LandmarkFiles, ScaleMultipliesTheCoordinates) {
  const std::string block = "LM=2\n3 5\n7 11\nID=a\n";
  const ImportedLandmarks plain = readTps(block, "s.tps");
  for (const double scale : {0.25, 3.0, 0.0123}) {
    const ImportedLandmarks scaled =
        readTps(block + "SCALE=" + sprintf("%.17g", {scale}) + "\n", "s.tps");
    ASSERT_EQ(scaled.specimens.size(), 1u);
    EXPECT_EQ(scaled.specimens[0].xy, plain.specimens[0].xy * scale) << scale;
  }
}

TEST(LandmarkFiles, SkippedKeysBeforeTheFirstSpecimenAreNoted) {
  const ImportedLandmarks got = readTps("ID=lost\nSCALE=2\nLM=1\n1 2\n", "early.tps");
  expectSpecimens(got, 1, {{"", {1, 2}, 3}});
  EXPECT_EQ(got.notes,
            (std::vector<std::string>{
                "early.tps line 1: ID= before the first LM= belongs to no specimen; skipped",
                "early.tps line 2: SCALE= before the first LM= belongs to no specimen; skipped"}));
}

// Each of the 30 blocks has a CURVES= section, so 30 skip notes would be due. The list stops after
// 20, and a 21st note counts the remaining 10.
TEST(LandmarkFiles, ManySkippedBlocksGiveAShortList) {
  std::string text;
  for (int i = 0; i < 30; ++i) text += "LM=1\n1 2\nCURVES=1\nPOINTS=1\n3 4\n";
  const ImportedLandmarks got = readTps(text, "c.tps");
  EXPECT_EQ(got.specimens.size(), 30u);
  ASSERT_EQ(got.notes.size(), 21u);
  EXPECT_EQ(got.notes.back(), "10 more like these not listed");
}

// ---------------------------------------------------------------------------
// Errors: each names the file and the line, and says what was expected there.

struct BadCase {
  const char* what;
  Reader read;
  std::string text;
  int line;
  std::string message;  // a piece of the message after "<file> line <line>: "
};

// Each case breaks one rule. The binary case builds its text with an explicit length of 10 so the
// NUL byte stays in the string, and the message must show that byte escaped as \x00.
const std::vector<BadCase> kBad = {
    // TPS
    {"short landmark line", readTps, "LM=2\n1 2\n12.5\n", 3,
     "expected 2 landmark lines of two numbers after LM=2, found \"12.5\""},
    {"three numbers", readTps, "LM=1\n1 2 3\n", 2,
     "expected 1 landmark line of two numbers after LM=1, found \"1 2 3\""},
    {"key among landmarks", readTps, "LM=3\n1 2\n3 4\nID=a\n", 4, "found \"ID=a\""},
    {"blank among landmarks", readTps, "LM=2\n1 2\n\n3 4\n", 3, "found a blank line"},
    {"truncated block", readTps, "LM=2\n1 2\n", 2, "after LM=2, found the end of the file"},
    {"one landmark too many", readTps, "LM=1\n1 2\n3 4\n", 3,
     "expected 1 landmark line after LM=1 (line 1), found one more: \"3 4\""},
    {"unknown key", readTps, "LM=1\n1 2\nFOO=3\n", 3,
     "expected a key line (LM=, ID=, IMAGE=, SCALE=, COMMENT= or CURVES=), found \"FOO=3\""},
    {"text before LM", readTps, "landmarks\nLM=1\n1 2\n", 1, "expected a key line"},
    {"bad count", readTps, "LM=two\n", 1,
     "expected a landmark count from 1 to 100000000 after LM=, found \"LM=two\""},
    {"zero count", readTps, "LM=0\n", 1, "expected a landmark count from 1"},
    {"huge count", readTps, "LM=999999999\n", 1, "expected a landmark count from 1"},
    {"3D first", readTps, "LM3=1\n1 2 3\n", 1,
     "expected two-dimensional landmarks (LM=), found three-dimensional ones (LM3=) for "
     "specimen 1"},
    {"3D later", readTps, "LM=1\n1 2\nID=a\nlm3 = 1\n1 2 3\n", 4, "(LM3=) for specimen 2"},
    {"missing, named", readTps, "LM=2\n1 2\n-1 -1\nID=gor 7\n", 3,
     "expected landmark 2 of specimen 1 \"gor 7\" to be placed, found a negative coordinate "
     "\"-1 -1\", which marks a missing landmark"},
    {"missing, numbered", readTps, "LM=2\n1 2\n3 4\nLM=2\n-5 2\n3 4\n", 5,
     "expected landmark 1 of specimen 2 to be placed"},
    {"counts differ", readTps, "LM=2\n1 2\n3 4\nID=a\n\nLM=3\n1 2\n3 4\n5 6\nID=b\n", 6,
     "expected LM=2 as for the specimens before, found LM=3 for specimen 2 \"b\""},
    {"bad scale", readTps, "LM=1\n1 2\nSCALE=1 mm\n", 3,
     "expected a positive number after SCALE=, found \"SCALE=1 mm\""},
    {"zero scale", readTps, "LM=1\n1 2\nSCALE=0\n", 3, "expected a positive number after SCALE="},
    {"two IDs", readTps, "LM=1\n1 2\nID=a\nID=b\n", 4,
     "expected one ID= for specimen 1 \"a\", found another: \"ID=b\""},
    {"two scales", readTps, "LM=1\n1 2\nSCALE=1\nSCALE=2\n", 4, "expected one SCALE= for"},
    // A scale that overflows the scaled coordinates (found by fuzzing).
    {"scale overflows", readTps, "LM=2\n0 0\n3 4\nID=a\nSCALE=1e308\n", 5,
     "expected a scale that keeps the coordinates of specimen 1 \"a\" finite, found "
     "\"SCALE=1e308\", which takes \"3\" beyond the largest number"},
    {"stray POINTS", readTps, "LM=1\n1 2\nPOINTS=1\n", 3, "expected POINTS= only inside"},
    {"curve without POINTS", readTps, "LM=1\n1 2\nCURVES=1\nID=a\n", 4,
     "expected POINTS= for curve 1 of the 1 after CURVES= (line 3), found \"ID=a\""},
    {"short curve", readTps, "LM=1\n1 2\nCURVES=1\nPOINTS=3\n1 1\n", 5,
     "expected 3 curve point lines of two numbers after POINTS=3, found the end of the file"},
    {"not finite", readTps, "LM=1\nInf 2\n", 2, "expected finite coordinates, found \"Inf 2\""},
    {"no specimen", readTps, "", 1, "expected at least one specimen (an LM= line)"},
    {"only an image", readTps, "IMAGE=a.jpg\r\n\r\n", 2, "expected at least one specimen"},
    {"binary", readTps, std::string("LM=1\n1\x00 2\n", 10), 2, "found \"1\\x00 2\""},
    // NTS
    {"empty", readNts, "", 1, "expected the parameter line"},
    {"only comments", readNts, "\" a\n\" b\n", 2, "expected the parameter line"},
    {"matrix type", readNts, "2 3 4 0 DIM=2\n", 1,
     "expected matrix type 1 (a rectangular data matrix) first on the parameter line, found "
     "\"2 3 4 0 DIM=2\""},
    {"3D", readNts, "1 2 6 0 DIM=3\n", 1,
     "expected DIM=2 (two-dimensional landmarks), found DIM=3"},
    {"no DIM", readNts, "\"c\n1 2 4 0\n", 2,
     "expected DIM=2 last on the parameter line, found \"1 2 4 0\""},
    {"odd columns", readNts, "1 2 5 0 DIM=2\n", 1,
     "expected a column count that is a multiple of 2 (DIM=2), found 5"},
    {"no rows", readNts, "1 0 4 0 DIM=2\n", 1, "expected a row count of at least 1"},
    {"a billion rows", readNts, "1 1000000000 4 0 DIM=2\n", 1,
     "expected a row count from 1 to 100000000 on the parameter line"},
    {"a billion columns", readNts, "1 2 1e9 0 DIM=2\n", 1,
     "expected a column count from 1 to 100000000 on the parameter line"},
    {"bad flag", readNts, "1 2 4 2 DIM=2\n", 1, "expected the missing-value flag 0 or 1"},
    {"no code", readNts, "1 2 4 1 DIM=2\n", 1, "expected the missing-value code after the flag 1"},
    {"extra word", readNts, "1 2 4 0 x DIM=2\n", 1, "expected DIM=2 after the counts"},
    {"too few labels", readNts, "1 3L 4 0 DIM=2\na b\n", 2,
     "expected 3 row labels, found 2 before the end of the file"},
    {"too few values", readNts, "1 2 4 0 DIM=2\n1 2 3 4\n5 6 7\n\" end\n", 4,
     "expected 8 values (2 rows of 4 columns), found 7 before the end of the file"},
    {"too many values", readNts, "1 1 4 0 DIM=2\n1 2 3 4\n\" c\n5\n", 4,
     "expected 4 values (1 row of 4 columns), found more"},
    {"not a number", readNts, "1 1 4 0 DIM=2\n1 2\nx 4\n", 3,
     "expected numbers (value 3 of 4), found \"x 4\""},
    {"missing, labelled", readNts, "1 2L 4 1 -999 DIM=2\na b\n1 2 3 4\n5 6 -999 8\n", 4,
     "expected landmark 2 of specimen 2 \"b\" to be placed, found the missing-value code -999"},
    {"missing, numbered", readNts, "1 2 4 1 0 DIM=2\n1 0 3 4\n", 2,
     "expected landmark 1 of specimen 1 to be placed, found the missing-value code 0"},
    // Delimited tables
    {"empty", readMorphoJ, "\n\n", 2, "expected a specimen line"},
    {"header only", readMorphoJ, "ID,x1,y1\n", 1,
     "expected a specimen line (a label, then x and y of every landmark), found the end of the "
     "file"},
    {"odd fields", readMorphoJ, "a,1,2,3\n", 1,
     "expected a label, then x and y of every landmark (an even number of fields after the "
     "label, separated by commas), found 3 fields after the label"},
    {"not a number", readMorphoJ, "ID;x1;y1\na;1;b\n", 2,
     "expected a number for y of landmark 1 of specimen 1 \"a\" (field 3), found \"b\""},
    {"decimal comma", readMorphoJ, "ID;x1;y1\na;1,5;2\n", 2,
     "found \"1,5\" (numbers need a decimal point, not a comma)"},
    {"empty field", readMorphoJ, "a,1,2,3,4\nb,1,,3,4\n", 2,
     "expected a number for y of landmark 1 of specimen 2 \"b\" (field 3), found an empty field"},
    {"counts differ", readMorphoJ, "a,1,2\nb,1,2,3,4\n", 2,
     "expected 1 landmark as for the first specimen (line 1), found 2 for specimen 2 \"b\""},
    {"no separator", readMorphoJ, "ID x1 y1\na 1 2\n", 2,
     "expected a label, then x and y of every landmark, separated by commas, semicolons or "
     "tabs, found \"a 1 2\""},
    {"open quote", readMorphoJ, "a,1,2\n\"b,3,4\n", 2,
     "expected fields separated by commas, each closing quote followed by the separator"},
};

// Every error must begin with the file name exactly as given, blank included, then the line
// number. It must also contain "expected" and the case's fragment.
TEST(LandmarkFiles, ErrorsNameTheFileTheLineAndWhatWasExpected) {
  for (const BadCase& c : kBad) {
    SCOPED_TRACE(c.what);
    const std::string name = "bad file.dat";
    try {
      c.read(c.text, name);
      ADD_FAILURE() << "read without error";
    } catch (const Error& e) {
      const std::string message = e.what();
      const std::string head = name + " line " + std::to_string(c.line) + ": ";
      EXPECT_EQ(message.substr(0, head.size()), head) << message;
      EXPECT_NE(message.find("expected"), std::string::npos) << message;
      EXPECT_NE(message.find(c.message), std::string::npos) << message;
    }
  }
}

// ---------------------------------------------------------------------------
// Writing TPS

TEST(LandmarkFiles, WrittenTpsReadsBackTheSameDoubles) {
  Matrix rows(3, 7);  // three landmarks and a trailing size column
  // These values test exact round trips: thirds, 1e-300, the smallest subnormal 5e-324, the 1e150
  // bound, 0.30000000000000004 and -0.0. The -1 and the NaN sit in the size column, which is not
  // written as landmarks, so neither marks a missing landmark.
  rows << 0.1, 1.0 / 3, 2.0 / 3, 1e-300, 123456789.123456789, 0, 42.5,  //
      5e-324, 1e150, 0.30000000000000004, 7, 8, 9, -1,                  //
      -0.0, 2, 3, 4, 5, 6, std::numeric_limits<double>::quiet_NaN();
  // The empty ID and the line feed inside the third ID must survive writing; the line feed reads
  // back as a blank.
  const std::vector<std::string> ids = {"gor f 1", "", "pan\nm 2"};
  const std::string text = writeTps(ids, rows);
  // No SCALE= line is written, so coordinates read back unscaled.
  EXPECT_EQ(text.find("SCALE"), std::string::npos);
  const ImportedLandmarks back = readTps(text, "back.tps");
  ASSERT_EQ(back.specimens.size(), 3u);
  EXPECT_EQ(back.landmarks, 3);
  EXPECT_EQ(back.specimens[0].id, "gor f 1");
  EXPECT_EQ(back.specimens[1].id, "");
  EXPECT_EQ(back.specimens[2].id, "pan m 2");
  for (Eigen::Index i = 0; i < 3; ++i) {
    EXPECT_EQ(back.specimens[static_cast<std::size_t>(i)].xy, rows.row(i).head(6)) << i;
    // Line 1 declares the negative numbers coordinates.
    EXPECT_EQ(back.specimens[static_cast<std::size_t>(i)].line, 2 + 5 * static_cast<int>(i));
  }
  // -0.0 == 0.0 holds, so the sign bit is checked separately to show the sign of -0.0 survives.
  EXPECT_TRUE(std::signbit(back.specimens[2].xy(0)));

  // Without the size column.
  const Matrix even = rows.leftCols(6);
  const ImportedLandmarks again = readTps(writeTps(ids, even), "even.tps");
  ASSERT_EQ(again.specimens.size(), 3u);
  EXPECT_EQ(again.specimens[1].xy, even.row(1));
}

TEST(LandmarkFiles, WritingRefusesWhatWouldNotReadBack) {
  Matrix rows(1, 5);
  // Two landmarks and a size value. rows(k) indexes the single row, so rows(2) is x of landmark 2.
  rows << 1, 2, 3, 4, 9;
  rows(2) = std::numeric_limits<double>::infinity();
  expectError([&] { writeTps({"a"}, rows); }, "row 1, landmark 2 has the coordinate Inf");
  // A finite value past the 1e150 bound is refused too, and the message prints it as -2e+150.
  rows(2) = -2e150;
  expectError([&] { writeTps({"a"}, rows); },
              "row 1, landmark 2 has the coordinate -2e+150, larger than 1e150 in magnitude");
  rows(2) = 3;
  // There must be one ID per row, so two IDs for one row fail.
  expectError([&] { writeTps({"a", "b"}, rows); }, "2 IDs for 1 rows");
  // A single column holds only a size value, which leaves no landmark.
  expectError([&] { writeTps({"a"}, Matrix::Ones(1, 1)); }, "the rows hold no landmark");
  // A NaN is a missing landmark, written as this format marks one, unless
  // negative numbers are coordinates in the file.
  rows(3) = std::numeric_limits<double>::quiet_NaN();
  // A NaN in y of landmark 2 makes the whole landmark "-1 -1", and the size value 9 is not
  // written.
  const std::string text = writeTps({"a"}, rows);
  EXPECT_EQ(text, "LM=2\n1 2\n-1 -1\nID=a\n");
  // readTpsKeepingMissing turns "-1 -1" back into NaN; index 2 is x of landmark 2.
  EXPECT_TRUE(std::isnan(readTpsKeepingMissing(text, "m.tps").specimens[0].xy(2)));
  // x of landmark 1 is now -1, so "-1 -1" could no longer tell a missing landmark from a placed
  // one.
  rows(0) = -1;
  expectError([&] { writeTps({"a"}, rows); },
              "its missing landmarks would be marked by negative numbers, but it has negative "
              "coordinates too");
  expectError(
      [&] {
        // The columns -1, 2 and the columns 3, NaN, 9 are written as two groups. A negative
        // coordinate in one group and a missing landmark in the other are refused together.
        writeTpsGroups(std::vector<Matrix>{rows.leftCols(2), rows.rightCols(3)}, {"a", "b"}, {});
      },
      "negative coordinates too");
}

// Negative numbers are missing landmarks unless the file (as written here for
// centred coordinates) or the caller says they are coordinates.
TEST(LandmarkFiles, NegativeCoordinatesWhenTheFileOrTheCallerSaysSo) {
  Matrix rows(2, 4);
  // Centred rows, with negative values in both specimens.
  rows << -0.5, 0.25, 0.5, -0.25, -1, 1, 1, -1;
  const std::string text = writeTps({"a", "b"}, rows);
  // rfind from position 0 can only match at the start, so this checks that the declaration is the
  // file's first line.
  EXPECT_EQ(text.rfind("COMMENT=negative coordinates are coordinates\n", 0), 0u);
  const ImportedLandmarks back = readTps(text, "centred.tps");
  ASSERT_EQ(back.specimens.size(), 2u);
  // The negative values read back as coordinates because the file declares them so.
  EXPECT_EQ(back.specimens[1].xy, rows.row(1));
  // Written without the declaration: missing landmarks, unless the caller
  // allows negative coordinates.
  const std::string plain = "LM=2\n-0.5 0.25\n0.5 -0.25\nID=a\n";
  expectError([&] { readTps(plain, "plain.tps"); },
              "plain.tps line 2: expected landmark 1 of specimen 1 \"a\" to be placed, found a "
              "negative coordinate \"-0.5 0.25\", which marks a missing landmark");
  // The caller can allow negative coordinates in place of the file.
  EXPECT_EQ(readTpsNegativeAsCoordinates(plain, "plain.tps").specimens[0].xy, rows.row(0));
  // The declaration counts only before the first specimen.
  expectError(
      [&] {
        readTps(plain + "COMMENT=negative coordinates are coordinates\n" + plain, "late.tps");
      },
      "late.tps line 2: expected landmark 1 of specimen 1 \"a\" to be placed, found a negative "
      "coordinate");
  // Files without negative numbers are written without it.
  EXPECT_EQ(writeTps({"a"}, rows.row(0).cwiseAbs()).find("COMMENT"), std::string::npos);
}

// Kept rather than refused, a missing landmark reads as x and y NaN, however
// the format marks it, and one coordinate marked makes the landmark missing.
TEST(LandmarkFiles, MissingMarksKeptAreLandmarksOfNaN) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  using Reader = std::function<ImportedLandmarks(std::string_view, const std::string&)>;
  // Each case lists the expected xy of every specimen, with NaN for a missing coordinate.
  const struct {
    const char* label;
    Reader read;
    std::string text;
    std::vector<std::vector<double>> specimens;
  } cases[] = {
      {"TPS, both negative",
       readTpsKeepingMissing,
       "LM=3\n1 2\n-1 -1\n5 6\nID=a\n",
       {{1, 2, nan, nan, 5, 6}}},
      {"TPS, one negative",
       readTpsKeepingMissing,
       "LM=3\n1 2\n3 4\n-5 6\n",
       {{1, 2, 3, 4, nan, nan}}},
      {"TPS declared coordinates",
       readTpsKeepingMissing,
       "COMMENT=negative coordinates are coordinates\nLM=3\n1 2\n-1 -1\n5 6\n",
       {{1, 2, -1, -1, 5, 6}}},
      {"NTS code",
       readNtsKeepingMissing,
       "1 2 4 1 -999 DIM=2\n1 2 3 4\n5 6 -999 8\n",
       {{1, 2, 3, 4}, {5, 6, nan, nan}}},
      {"table: NA first, an empty field inside",
       [](std::string_view t, const std::string& n) {
         // Adapts the three-argument reader to Reader's two. With "" passed, the NA field, the
         // empty field and nan each make their landmark missing, as the expected rows show.
         return readMorphoJKeepingMissing(t, n, {true, ""});
       },
       "a,1,2,NA,4\nb,1,,3,4\nc,nan,2,3,4\n",
       {{1, 2, nan, nan}, {nan, nan, 3, 4}, {nan, nan, 3, 4}}},
      {"table: a code of the user's",
       [](std::string_view t, const std::string& n) {
         // With "-99" passed, the -99 field makes landmark 2 missing.
         return readMorphoJKeepingMissing(t, n, {true, "-99"});
       },
       "ID;x1;y1;x2;y2\na;1;2;-99;4\n",
       {{1, 2, nan, nan}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    const ImportedLandmarks read = c.read(c.text, "f");
    ASSERT_EQ(read.specimens.size(), c.specimens.size());
    for (std::size_t i = 0; i < c.specimens.size(); ++i) {
      const RowVector& xy = read.specimens[i].xy;
      ASSERT_EQ(xy.size(), static_cast<Eigen::Index>(c.specimens[i].size()));
      for (Eigen::Index j = 0; j < xy.size(); ++j) {
        const double want = c.specimens[i][static_cast<std::size_t>(j)];
        // NaN never equals itself, so an expected NaN is checked with isnan.
        if (std::isnan(want)) {
          EXPECT_TRUE(std::isnan(xy(j))) << "specimen " << i + 1 << " value " << j + 1;
        } else {
          EXPECT_EQ(xy(j), want) << "specimen " << i + 1 << " value " << j + 1;
        }
      }
    }
  }
  // Without keeping them, the same marks are refused as before.
  expectError([] { readMorphoJ("a,1,2,3,4\nb,1,2,NA,4\n", "f"); }, "expected a number");
  // Without keeping, the NTS missing-value code is refused, as in the error cases.
  expectError([] { readNts("1 1 4 1 -999 DIM=2\n1 2 -999 8\n", "f"); }, "missing-value code");
}

}  // namespace
}  // namespace morvane
