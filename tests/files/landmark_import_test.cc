// SPDX-License-Identifier: GPL-3.0-or-later
// Importing a landmark file as groups: the format dispatch, the classifier
// reader and the grouping by file, ID prefix or class.
#include "files/landmark_import.h"

#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "platform/error.h"
#include "scratch_folder.h"
#include "test_support.h"

namespace morvane {
namespace {

using testing::expectError;

// The message of the Error f throws; fails the test when it throws none.
std::string errorOf(const std::function<void()>& f) {
  try {
    f();
  } catch (const Error& e) {
    return e.what();
  }
  // Reached only when f returned normally. The empty string then also fails any EXPECT_EQ against
  // a real message, so the failure is reported twice.
  ADD_FAILURE() << "no Error thrown";
  return "";
}

// Three quadrilaterals; the second scaled by 2 in the file.
const char* const kTps = "LM=4\n0 0\n1 0\n1 1\n0 1\nID=gor_1\n"
                         "LM=4\r\n0 0\r\n2 0\r\n2 1\r\n0 1\r\nSCALE=2\r\nID=gor_2\r\n"
                         "LM=4\n0 0\n3 0\n3 3\n0 3\nID=pan_1\n";

// Gives each test a scratch folder. write returns the path, so a test can hand it straight to the
// importer.
class LandmarkImportTest : public ::testing::Test {
 protected:
  std::string write(const std::string& name, const std::string& text) {
    // The temporary stream is destroyed at the end of this statement, which flushes and closes the
    // file before its path is returned. Binary mode keeps the CRLF lines of kTps as written.
    std::ofstream(scratch_.file(name), std::ios::binary) << text;
    return scratch_.file(name);
  }
  testing::ScratchFolder scratch_{"morvane-import"};
};

// A non-empty format beats the extension, in any letter case. Without one, an unknown or missing
// extension falls back to morphoj: "a.txt" and "a" both give morphoj.
TEST(LandmarkFormat, FromTheNameOrTheExtension) {
  struct Case {
    const char* path;
    const char* format;
    const char* kind;
  };
  const std::vector<Case> cases = {
      {"a.tps", "", "tps"},    {"a.TPS", "", "tps"},
      {"a.nts", "", "nts"},    {"a.txt", "", "morphoj"},
      {"a", "", "morphoj"},    {"a.txt", "TPS", "tps"},
      {"a.tps", "nts", "nts"}, {"a.nts", "MorphoJ", "morphoj"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.path) + " " + c.format);
    EXPECT_EQ(landmarkFormat(c.path, c.format), c.kind);
  }
  // An unknown format is refused even where the extension alone would decide.
  EXPECT_EQ(errorOf([] { landmarkFormat("a.tps", "xyz"); }),
            "format= takes tps, nts or morphoj, not \"xyz\"");
}

// Fields may be split by a comma, a semicolon or a tab, with spaces trimmed and blank lines
// skipped. The exact repeat of gor_1 on the last line is kept once rather than refused.
TEST(Classifier, PairsOfIdAndGroup) {
  const std::map<std::string, std::string> got =
      readClassifier(" gor_1 , female\r\n\npan_1;female\ngor_2\tmale\ngor_1,female", "c.csv");
  const std::map<std::string, std::string> want = {
      {"gor_1", "female"}, {"pan_1", "female"}, {"gor_2", "male"}};
  EXPECT_EQ(got, want);
  // Empty text gives an empty map, not an error.
  EXPECT_TRUE(readClassifier("", "c.csv").empty());
}

TEST(Classifier, RefusesWithFileAndLine) {
  struct Case {
    const char* text;
    const char* message;
  };
  const std::vector<Case> cases = {
      {"a,1\nb\n", "c.csv line 2: expected a specimen ID and its group, separated by a comma"},
      {"a,1\n\n , 2\n", "c.csv line 3: expected a specimen ID and its group, separated by a comma"},
      {"a,\n", "c.csv line 1: expected a specimen ID and its group, separated by a comma"},
      {"a,1\na,2\n", "c.csv line 2: specimen a is put in group 2 after group 1"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(errorOf([&] { readClassifier(c.text, "c.csv"); }), c.message);
  }
}

// Builds a file in memory with two 2D landmarks and one specimen per given ID. Specimen i holds
// (i, 0, 1, i), so the first column reads 0, 1, 2 in file order, and its third field is i + 1.
ImportedLandmarks threeSpecimens(const std::vector<std::string>& ids) {
  ImportedLandmarks file;
  file.landmarks = 2;
  for (std::size_t i = 0; i < ids.size(); ++i) {
    RowVector xy(4);
    xy << double(i), 0, 1, double(i);
    file.specimens.push_back({ids[i], xy, int(i) + 1});
  }
  file.notes = {"a note"};
  return file;
}

TEST(GroupSpecimens, ByFileByPrefixAndByClass) {
  const ImportedLandmarks file = threeSpecimens({"pan_1", "gor_1", "pan_2"});
  // With no split and no classifier, every specimen goes into one group named after the file.
  // Three specimens of four values each make a 3 by 4 matrix.
  ImportedGroups g = groupSpecimens(file, "apes.tps", "", {}, "");
  EXPECT_EQ(g.names, std::vector<std::string>{"apes.tps"});
  ASSERT_EQ(g.coordinates.size(), 1u);
  EXPECT_EQ(g.coordinates[0].rows(), 3);
  EXPECT_EQ(g.coordinates[0].cols(), 4);
  EXPECT_EQ(g.notes, std::vector<std::string>{"a note"});

  // Groups in the order of their first specimen, members in file order.
  g = groupSpecimens(file, "apes.tps", "_", {}, "");
  EXPECT_EQ(g.names, (std::vector<std::string>{"pan", "gor"}));
  ASSERT_EQ(g.coordinates.size(), 2u);
  // pan holds file rows 0 and 2, so its first column is 0, 2.
  EXPECT_EQ(g.coordinates[0].col(0), (ColVector(2) << 0, 2).finished());
  // gor_1, the file's second specimen, is the first row of gor.
  EXPECT_EQ(g.coordinates[1].row(0), file.specimens[1].xy);

  // Each specimen keeps its ID, beside its row.
  using Ids = std::vector<std::vector<std::string>>;
  EXPECT_EQ(g.ids, (Ids{{"pan_1", "pan_2"}, {"gor_1"}}));

  // Here the classifier decides the groups. b comes first because it holds pan_1, the file's first
  // specimen. a gets gor_1 and pan_2, so it has two rows.
  g = groupSpecimens(file, "apes.tps", "", {{"pan_1", "b"}, {"gor_1", "a"}, {"pan_2", "a"}},
                     "c.csv");
  EXPECT_EQ(g.names, (std::vector<std::string>{"b", "a"}));
  EXPECT_EQ(g.coordinates[1].rows(), 2);
  EXPECT_EQ(g.ids, (Ids{{"pan_1"}, {"gor_1", "pan_2"}}));
  // A specimen the file names not has an empty ID.
  EXPECT_EQ(groupSpecimens(threeSpecimens({"a", "", "c"}), "f", "", {}, "").ids,
            (Ids{{"a", "", "c"}}));
}

// With a split, an empty ID is refused and the specimen is named by its 1-based position. With a
// classifier, an ID missing from the map is named together with the classifier file.
TEST(GroupSpecimens, RefusesSpecimensWithoutAGroup) {
  EXPECT_EQ(errorOf([] {
              groupSpecimens(threeSpecimens({"a_1", ""}), "f", "_", {}, "");
            }),
            "specimen 2 has no ID to take its group from");
  EXPECT_EQ(errorOf([] {
              groupSpecimens(threeSpecimens({"a_1", "b"}), "f", "", {{"a_1", "x"}}, "c.csv");
            }),
            "specimen b is not in the classifier file c.csv");
}

// SCALE=2 on gor_2 doubles its coordinates, so 0 0, 2 0, 2 1, 0 1 reads as 0 0 4 0 4 2 0 2. Groups
// come out gor then pan, in the order of their first specimen.
TEST_F(LandmarkImportTest, ReadsAndGroupsAFile) {
  const std::string tps = write("apes.tps", kTps);
  ImportedGroups g = importLandmarkGroups({tps, "", "_", "", false});
  EXPECT_EQ(g.names, (std::vector<std::string>{"gor", "pan"}));
  ASSERT_EQ(g.coordinates.size(), 2u);
  EXPECT_EQ(g.coordinates[0].row(1), (RowVector(8) << 0, 0, 4, 0, 4, 2, 0, 2).finished());

  const std::string classes = write("classes.csv", "gor_1,x\ngor_2,y\npan_1,x\n");
  // x gets gor_1 and pan_1 and is named first, because gor_1 leads the file.
  g = importLandmarkGroups({tps, "tps", "", classes, false});
  EXPECT_EQ(g.names, (std::vector<std::string>{"x", "y"}));
  EXPECT_EQ(g.coordinates[0].rows(), 2);
}

// Each case makes every earlier check fail as well. The split and classifier conflict is reported
// before the bad format, the format before the missing file, and the landmark file before the
// classifier.
TEST_F(LandmarkImportTest, RefusesInTheOrderItLooks) {
  const std::string tps = write("apes.tps", kTps);
  const std::string missing = scratch_.file("missing.tps");
  struct Case {
    const char* label;
    ImportRequest request;
    std::string message;
  };
  const std::vector<Case> cases = {
      {"split and classifier",
       {missing, "xyz", "_", "c.csv", false},
       "split= and classifier= cannot both be given"},
      {"the format before the file",
       {missing, "xyz", "", "", false},
       "format= takes tps, nts or morphoj, not \"xyz\""},
      {"a missing file", {missing, "", "", "", false}, "Cannot open " + missing + " for reading"},
      {"a missing classifier",
       {tps, "", "", missing, false},
       "Cannot open " + missing + " for reading"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    EXPECT_EQ(errorOf([&] { importLandmarkGroups(c.request); }), c.message);
  }
}

// Negative numbers: missing landmarks, unless the request says coordinates.
TEST_F(LandmarkImportTest, NegativeCoordinatesOnRequest) {
  const std::string tps = write("neg.tps", "LM=3\n-1 0\n1 0\n0 1\nID=a\n");
  // By default the file is refused, and the message quotes the offending line.
  expectError(
      [&] {
        importLandmarkGroups({tps, "", "", "", false});
      },
      "found a negative coordinate \"-1 0\", which marks a missing landmark");
  // With the flag, the -1 is read as the x of the first landmark.
  const ImportedGroups g = importLandmarkGroups({tps, "", "", "", true});
  EXPECT_EQ(g.coordinates.at(0)(0, 0), -1.0);
}

// The user is asked about negative numbers only where the answer decides
// whether the file reads.
TEST_F(LandmarkImportTest, NegativeNumbersAreAChoiceOnlyWhereTheyDecide) {
  struct Case {
    const char* label;
    std::string file;
    std::string text;
    bool negativeCoordinates;
    bool choice;
  };
  // A choice exists only where undeclared negatives alone stop a TPS file from reading. There is
  // none when they are already read as coordinates, when a COMMENT declares them, when there are
  // none, when another fault (two rows for LM=3) would still refuse the file, or for another
  // format.
  const std::vector<Case> cases = {
      {"undeclared negatives", "neg.tps", "LM=3\n-1 0\n1 0\n0 1\nID=a\n", false, true},
      {"already read as coordinates", "neg.tps", "LM=3\n-1 0\n1 0\n0 1\nID=a\n", true, false},
      {"declared negatives", "decl.tps",
       "COMMENT=negative coordinates are coordinates\nLM=3\n-1 0\n1 0\n0 1\n", false, false},
      {"no negatives", "plain.tps", "LM=3\n1 0\n1 1\n0 1\n", false, false},
      {"negatives and another fault", "bad.tps", "LM=3\n-1 0\n1 0\nID=a\n", false, false},
      {"not a TPS file", "neg.nts", "1 3L 2 0\n-1 0\n1 0\n0 1\n", false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    const std::string path = write(c.file, c.text);
    EXPECT_EQ(negativeNumbersAreAChoice({path, "", "", "", c.negativeCoordinates}), c.choice);
  }
  // A missing file gives false rather than throwing.
  EXPECT_FALSE(negativeNumbersAreAChoice({scratch_.file("none.tps"), "", "", "", false}));
}

}  // namespace
}  // namespace morvane
