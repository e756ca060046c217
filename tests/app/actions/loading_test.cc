// SPDX-License-Identifier: GPL-3.0-or-later
// Loading groups ("LoadData", "LoadFileList") and the reference grand mean
// ("LoadGrandMean", "SaveGrandMean"); importing TPS, NTS and MorphoJ files as
// groups and exporting the groups as TPS, through the functions the File menu
// and the session runner call.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <limits>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "app/app_fixture.h"
#include "app/script_lines.h"
#include "ape_data.h"
#include "display/plot.h"
#include "files/dload.h"
#include "files/tps_file.h"
#include "geometry/configuration.h"
#include "geometry/superimposition.h"
#include "splines/missing_landmarks.h"

namespace morvane::test {
namespace {

std::string notLoaded(const std::string& name) {
  return "msgbox: Error loading file " + name + "-this file not loaded,please check and retry";
}

const std::string kNoGrandMeanStatus = "\n\nNo grand mean currently active";

class LoadingTest : public AppTest {};

// ---- "LoadData" --------------------------------------------------------------

struct LoadCase {
  std::string name;
  std::string bytes;
  Matrix table;
  std::string report;
};

TEST_F(LoadingTest, LoadDataAddsAGroup) {
  const Matrix three = rows({{1, 2, 3, 4, 5, 6, 7, 8, 10},
                             {-1.5, 2, 0.25, 4, 5, 6e3, 7, 8, 11},
                             {9, 8, 7, 6, 5, 4, 3, 2, 12}});
  Matrix twelve(12, 21);
  for (Eigen::Index i = 0; i < 12; ++i) {
    for (Eigen::Index j = 0; j < 21; ++j) twelve(i, j) = static_cast<double>((i * 7 + j * 3) % 11);
  }
  // "Successful load of File: %s \n %3.0f Specimens \n %3.0f Landmarks"
  const std::vector<LoadCase> cases = {
      {"three.txt", tableBytes(three), three,
       "Successful load of File: three.txt \n   3 Specimens \n   4 Landmarks"},
      {"tabs.txt",
       "1\t2\t3\t4\t5\t6\t7\t8\t10\n-1.5\t2\t0.25\t4\t5\t6e3\t7\t8\t11\n"
       "9\t8\t7\t6\t5\t4\t3\t2\t12\n",
       three, "Successful load of File: tabs.txt \n   3 Specimens \n   4 Landmarks"},
      {"commas.txt",
       "1,2,3,4,5,6,7,8,10\r\n-1.5, 2, .25, 4,5,6000,7,8,11\r\n9,8,7,6,5,4,3,2,12\r\n", three,
       "Successful load of File: commas.txt \n   3 Specimens \n   4 Landmarks"},
      {"twelve.txt", tableBytes(twelve), twelve,
       "Successful load of File: twelve.txt \n  12 Specimens \n  10 Landmarks"},
      {"stops.txt", "1 2 3\n4 5 6\n\n7 8 9\n", rows({{1, 2, 3}, {4, 5, 6}}),
       "Successful load of File: stops.txt \n   2 Specimens \n   1 Landmarks"},
  };
  for (const LoadCase& c : cases) {
    SCOPED_TRACE(c.name);
    state().grandmean = RowVector::Constant(3, 1.0);
    state().grandmeantype = 2;
    write(c.name, c.bytes);
    fs::current_path(saved_);
    load(dir(), c.name);

    EXPECT_TRUE(events().empty());
    EXPECT_EQ(text("ResultsBox"), c.report);
    const int g = state().count - 1;
    ASSERT_GE(g, 0);
    EXPECT_EQ(state().fname[g], c.name);
    EXPECT_EQ(state().data[g], c.table);
    EXPECT_EQ(state().datan[g], c.table.cols());
    EXPECT_EQ(state().datam[g], c.table.rows());
    EXPECT_EQ(state().sizetarget[g], 0.0);
    // The grand mean is no longer valid; its kind stays.
    EXPECT_FALSE(state().hasGrandMean());
    EXPECT_EQ(state().grandmeantype, 2);
    EXPECT_TRUE(fs::equivalent(fs::current_path(), folder_));

    // A fresh plot: the specimens in blue circles, their column means in black
    // plus signs.
    ASSERT_EQ(axes().series().size(), 2u);
    const Series& specimens = axes().series()[0];
    const Series& mean = axes().series()[1];
    const Eigen::Index k = (c.table.cols() - 1) / 2;
    EXPECT_EQ(specimens.color, PlotStyle::parse("bo").color);
    EXPECT_EQ(specimens.marker, 'o');
    EXPECT_EQ(specimens.x.size(), static_cast<std::size_t>(c.table.rows() * k));
    EXPECT_EQ(mean.color, PlotStyle::parse("k+").color);
    EXPECT_EQ(mean.marker, '+');
    ASSERT_EQ(mean.x.size(), static_cast<std::size_t>(k));
    for (Eigen::Index j = 0; j < k; ++j) {
      EXPECT_DOUBLE_EQ(mean.x[j], c.table.col(2 * j).mean());
      EXPECT_DOUBLE_EQ(mean.y[j], c.table.col(2 * j + 1).mean());
    }
  }
  EXPECT_EQ(state().count, static_cast<int>(cases.size()));
}

TEST_F(LoadingTest, LoadDataOfOneSpecimenDrawsNoMean) {
  loadTable("one.txt", rows({{0, 0, 1, 0, 1, 1, 7}}));
  EXPECT_EQ(text("ResultsBox"),
            "Successful load of File: one.txt \n   1 Specimens \n   3 Landmarks");
  ASSERT_EQ(axes().series().size(), 1u);
  EXPECT_EQ(axes().series()[0].x.size(), 3u);
}

// A load that fails adds nothing and leaves the results box, the plot and the
// grand mean as they were.
TEST_F(LoadingTest, LoadDataFailures) {
  loadApe("gorf.txt");
  session_.action("ComputeGrand");
  write("short.txt", "1 2 3 4 5\n1 2 3 4\n");
  write("crlf_blank.txt", "1 2 3\r\n4 5 6\r\n\r\n");
  write("empty.txt", "");
  write("words.txt", "1 2 3\nfour 5 6\n");
  fs::create_directories(folder_ / "afolder");
  events();
  ui_.takeWrittenTexts();

  struct Failure {
    std::string label;
    std::optional<FileChoice> answer;
    std::vector<std::string> events;  // empty: only "console" is checked
    bool console;
  };
  const std::vector<Failure> cases = {
      {"cancelled", std::nullopt, {}, false},
      {"missing", FileChoice{dir(), "missing.txt"}, {notLoaded("missing.txt")}, false},
      {"empty", FileChoice{dir(), "empty.txt"}, {notLoaded("empty.txt")}, false},
      {"a folder", FileChoice{dir(), "afolder"}, {notLoaded("afolder")}, false},
      {"one value too few", FileChoice{dir(), "short.txt"}, {}, true},
      {"blank line with CR LF", FileChoice{dir(), "crlf_blank.txt"}, {}, true},
      {"not a number", FileChoice{dir(), "words.txt"}, {}, true},
  };
  for (const Failure& c : cases) {
    SCOPED_TRACE(c.label);
    const RowVector grandmean = state().grandmean;
    const std::size_t series = axes().series().size();
    ui_.queueAnswer(c.answer);
    session_.action("LoadData");
    const std::vector<std::string> seen = events();
    if (c.console) {
      ASSERT_EQ(seen.size(), 1u);
      EXPECT_EQ(seen[0].rfind("console: ", 0), 0u) << seen[0];
    } else {
      EXPECT_EQ(seen, c.events);
    }
    EXPECT_EQ(state().count, 1);
    EXPECT_EQ(state().data.size(), 1u);
    EXPECT_EQ(state().grandmean, grandmean);
    EXPECT_EQ(state().grandmeantype, 1);
    EXPECT_EQ(axes().series().size(), series);
    EXPECT_TRUE(ui_.takeWrittenTexts().empty());
  }
}

// ---- "LoadFileList" --------------------------------------------------------------

TEST_F(LoadingTest, LoadFileListLoadsTheApes) {
  ui_.queueAnswer(FileChoice{apesFolder(), "groups.chain"});
  session_.action("LoadFileList");
  EXPECT_TRUE(events().empty());
  EXPECT_EQ(state().count, 6);
  EXPECT_EQ(state().fname, (std::vector<std::string>{"gorf.txt", "gorm.txt", "panf.txt", "panm.txt",
                                                     "pongof.txt", "pongom.txt"}));
  EXPECT_EQ(state().datan, (std::vector<int>(6, 17)));
  EXPECT_EQ(state().sizetarget, (std::vector<double>(6, 0.0)));
  EXPECT_TRUE(fs::equivalent(fs::current_path(), apesFolder()));
  // The specimen counts are the line counts of the files.
  EXPECT_EQ(text("ResultsBox"), "1- File:             gorf.txt   30 Specimens \n"
                                " 2- File:             gorm.txt   29 Specimens \n"
                                " 3- File:             panf.txt   26 Specimens \n"
                                " 4- File:             panm.txt   28 Specimens \n"
                                " 5- File:           pongof.txt   24 Specimens \n"
                                " 6- File:           pongom.txt   30 Specimens" +
                                    kNoGrandMeanStatus);
  // Nothing is drawn.
  EXPECT_TRUE(axes().series().empty());
}

struct ChainCase {
  std::string label;
  std::string chain;
  std::vector<std::string> names;  // the groups added, in order
  std::vector<std::string> events;
};

TEST_F(LoadingTest, ChainFiles) {
  const Matrix a = rows({{0, 0, 1, 0, 1, 1, 2}, {0, 0, 2, 0, 2, 1, 3}});
  const Matrix b = rows({{5, 5, 6, 5, 6, 7, 1}, {1, 1, 2, 1, 2, 2, 1}, {0, 0, 0, 1, 1, 0, 1}});
  write("a.txt", tableBytes(a));
  write("b.txt", tableBytes(b));
  write("sub/a.txt", tableBytes(b));
  const std::vector<ChainCase> cases = {
      {"line feeds", "a.txt\nb.txt\n", {"a.txt", "b.txt"}, {}},
      {"no line end at the end", "a.txt\nb.txt", {"a.txt", "b.txt"}, {}},
      {"carriage returns dropped", "a.txt\r\nb.txt\r\n", {"a.txt", "b.txt"}, {}},
      {"an empty line stops", "a.txt\nb.txt\n\na.txt\n", {"a.txt", "b.txt"}, {}},
      {"an empty CR LF line stops", "b.txt\r\n\r\na.txt\r\n", {"b.txt"}, {}},
      {"a missing file is skipped",
       "a.txt\nmissing.txt\nb.txt\n",
       {"a.txt", "b.txt"},
       {notLoaded("missing.txt")}},
      {"blanks belong to the name",
       "a.txt \n b.txt\n",
       {},
       {notLoaded("a.txt "), notLoaded(" b.txt")}},
      {"the same name twice", "a.txt\na.txt\n", {"a.txt", "a.txt"}, {}},
      {"a subfolder", "sub/a.txt\na.txt\n", {"sub/a.txt", "a.txt"}, {}},
      {"an empty chain", "", {}, {}},
  };
  for (const ChainCase& c : cases) {
    SCOPED_TRACE(c.label);
    session_.action("Clear");
    state().grandmeantype = 1;
    write("list.chain", c.chain);
    fs::current_path(fs::temp_directory_path());  // names are found from the chain's folder
    ui_.queueAnswer(FileChoice{dir(), "list.chain"});
    session_.action("LoadFileList");
    EXPECT_EQ(events(), c.events);
    EXPECT_EQ(state().count, static_cast<int>(c.names.size()));
    EXPECT_EQ(
        std::vector<std::string>(state().fname.begin(), state().fname.begin() + state().count),
        c.names);
    for (int i = 0; i < state().count; ++i) {
      EXPECT_EQ(state().data[i], c.names[i] == "a.txt" ? a : b);
      EXPECT_EQ(state().datam[i], c.names[i] == "a.txt" ? 2 : 3);
    }
    EXPECT_EQ(state().grandmeantype, 0);
    const std::string list = text("ResultsBox");
    EXPECT_EQ(list.substr(list.size() - kNoGrandMeanStatus.size()), kNoGrandMeanStatus);
  }
}

// The kind of grand mean goes back to none whatever happens to the chain, and
// the list is shown; a grand mean computed before stays usable.
TEST_F(LoadingTest, ChainFileCancelledOrUnreadable) {
  loadApe("gorf.txt");
  loadApe("gorm.txt");
  session_.action("ComputeGrand");
  const RowVector grandmean = state().grandmean;
  events();
  const std::string list = "1- File:             gorf.txt   30 Specimens \n"
                           " 2- File:             gorm.txt   29 Specimens" +
                           kNoGrandMeanStatus;

  struct Case {
    std::string label;
    std::optional<FileChoice> answer;
    std::vector<std::string> events;
  };
  const std::vector<Case> cases = {
      {"cancelled", std::nullopt, {}},
      {"chain missing", FileChoice{dir(), "nochain.txt"}, {notLoaded("nochain.txt")}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    state().grandmeantype = 1;
    ui_.takeWrittenTexts();
    ui_.queueAnswer(c.answer);
    session_.action("LoadFileList");
    EXPECT_EQ(events(), c.events);
    EXPECT_EQ(state().grandmeantype, 0);
    EXPECT_EQ(text("ResultsBox"), list);
    EXPECT_EQ(ui_.takeWrittenTexts(), std::vector<std::string>{"ResultsBox"});
    EXPECT_EQ(state().count, 2);
    EXPECT_EQ(state().grandmean, grandmean);

    // The grand-mean guard still passes.
    session_.action("GroupMtoGrandM");
    for (const std::string& e : events()) EXPECT_EQ(e.rfind("msgbox: ", 0), std::string::npos) << e;
  }
}

// A listed file that breaks the table format ends the action there: the
// groups before it stay, the kind of grand mean and the box are not touched.
TEST_F(LoadingTest, ChainStopsAtAMalformedFile) {
  write("a.txt", "1 2 3\n4 5 6\n");
  write("bad.txt", "1 2 3\n4 5\n");
  write("list.chain", "a.txt\nbad.txt\na.txt\n");
  state().grandmeantype = 1;
  ui_.queueAnswer(FileChoice{dir(), "list.chain"});
  session_.action("LoadFileList");
  const std::vector<std::string> seen = events();
  ASSERT_EQ(seen.size(), 1u);
  EXPECT_EQ(seen[0].rfind("console: ", 0), 0u) << seen[0];
  EXPECT_NE(seen[0].find("bad.txt"), std::string::npos) << seen[0];
  EXPECT_EQ(state().count, 1);
  EXPECT_EQ(state().grandmeantype, 1);
  EXPECT_TRUE(ui_.takeWrittenTexts().empty());
}

// A chain that adds groups of the grand mean's width keeps the grand mean in
// use; one that adds a group of another width makes it invalid, as a load
// does, so that no later action measures that group against it.
TEST_F(LoadingTest, ChainOfAnotherWidthEndsTheGrandMean) {
  write("narrow.txt", "1 2 3 4 5\n2 3 4 5 6\n3 5 4 6 7\n");
  write("apes.chain", apesFolder() + "gorf.txt\n");
  write("narrow.chain", "narrow.txt\n");
  loadApe("gorf.txt");
  loadApe("gorm.txt");
  session_.action("ComputeGrand");
  const RowVector grandmean = state().grandmean;

  ui_.queueAnswer(FileChoice{dir(), "apes.chain"});
  session_.action("LoadFileList");
  EXPECT_EQ(state().count, 3);
  EXPECT_EQ(state().grandmean, grandmean);

  ui_.queueAnswer(FileChoice{dir(), "narrow.chain"});
  session_.action("LoadFileList");
  EXPECT_EQ(state().count, 4);
  EXPECT_FALSE(state().hasGrandMean());
  events();
  session_.action("GroupMtoGrandM");
  EXPECT_EQ(events(), std::vector<std::string>{
                          "msgbox: Cannot Do this calculation until a GrandMean is calculated"});
}

// ---- the reference grand mean --------------------------------------------------

// Writes "%g " for every value, then a blank, a line end and a blank, as the
// reference file format has it.
std::string referenceBytes(const RowVector& values) {
  std::string out;
  char buffer[64];
  for (double v : values) {
    std::snprintf(buffer, sizeof buffer, "%g ", v);
    out += buffer;
  }
  return out + " \n ";
}

// A value rounded to six significant digits, as "%g" prints it.
double rounded(double v) {
  char buffer[64];
  std::snprintf(buffer, sizeof buffer, "%g", v);
  return std::stod(buffer);
}

TEST_F(LoadingTest, SaveGrandMeanNeedsAGrandMean) {
  for (int loads = 0; loads < 2; ++loads) {
    SCOPED_TRACE(loads);
    if (loads == 1) {
      loadApe("gorf.txt");
      events();
    }
    ui_.queueAnswer(FileChoice{dir(), "ref.txt"});
    session_.action("SaveGrandMean");
    EXPECT_EQ(events(), std::vector<std::string>{
                            "msgbox: Cannot Save a Grandmean form until it is calculated"});
    EXPECT_EQ(ui_.pendingAnswers(), 1u);                  // no dialog was shown
    EXPECT_TRUE(ui_.uiputfile({"*.*"}, "").has_value());  // the answer left over
    EXPECT_FALSE(fs::exists(folder_ / "ref.txt"));
  }
}

TEST_F(LoadingTest, SaveAndLoadTheGrandMean) {
  loadApe("gorf.txt");
  loadApe("gorm.txt");
  session_.action("ComputeGrand");
  const RowVector computed = state().grandmean;

  actionWithFile("SaveGrandMean", "ref.txt");
  EXPECT_TRUE(events().empty());
  EXPECT_EQ(read("ref.txt"), referenceBytes(computed));
  EXPECT_TRUE(fs::equivalent(fs::current_path(), folder_));
  EXPECT_EQ(state().grandmeantype, 1);  // saving changes nothing
  std::optional<Matrix> back = dload(dir() + "ref.txt");
  ASSERT_TRUE(back.has_value());
  ASSERT_EQ(back->rows(), 1);
  ASSERT_EQ(back->cols(), 17);
  for (Eigen::Index j = 0; j < 17; ++j) EXPECT_EQ((*back)(0, j), rounded(computed(j))) << j;

  // Loaded back: the same grand mean to six significant digits, and the groups
  // fitted onto it.
  const std::vector<Matrix> before = state().data;
  fs::current_path(saved_);
  ui_.queueAnswer(FileChoice{dir(), "ref.txt"});
  session_.action("LoadGrandMean");
  EXPECT_TRUE(events().empty());
  EXPECT_EQ(state().grandmeantype, 3);
  EXPECT_TRUE(fs::equivalent(fs::current_path(), folder_));
  EXPECT_EQ(
      text("ResultsBox"),
      "Successful load of Reference Specimen \nFile: ref.txt \n   1 Specimens \n   8 Landmarks");
  ASSERT_EQ(state().grandmean.size(), 17);
  for (Eigen::Index j = 0; j < 17; ++j) {
    EXPECT_NEAR(state().grandmean(j), computed(j), 5e-6 * std::max(1.0, std::abs(computed(j))))
        << j;
  }
  for (int i = 0; i < 2; ++i) {
    SCOPED_TRACE(i);
    expectNear(state().data[i], getfullpsup(before[i], state().grandmean), 1e-12);
  }
  EXPECT_EQ(axes().title(), "GrandMean");
  const Series& shown = axes().series().back();
  EXPECT_EQ(shown.color, PlotStyle::parse("m+").color);
  EXPECT_EQ(shown.marker, '+');
  EXPECT_EQ(shown.x.size(), 8u);

  // The list now names a loaded reference.
  session_.action("ListLoad");
  const std::string status = "\n\nUser loaded Grand Mean";
  const std::string list = text("ResultsBox");
  ASSERT_GE(list.size(), status.size());
  EXPECT_EQ(list.substr(list.size() - status.size()), status);
}

// A reference larger than unit centroid size is brought down to it before the
// groups are fitted; a smaller one is used as it is. The plot and the report
// show the reference as read.
TEST_F(LoadingTest, ReferenceScaledDownToUnitSize) {
  // A 3 by 4 rectangle has centroid size 5 (each corner 2.5 from the centre).
  struct Scale {
    std::string name;
    double factor;  // the rectangle scaled by this: centroid size 5 * factor
    bool scaled;
  };
  const std::vector<Scale> cases = {{"size40.txt", 8.0, true}, {"size05.txt", 0.1, false}};
  const Matrix group = rows(
      {{0, 0, 2, 0, 2, 1, 0, 1, 10}, {0, 0, 3, 0, 3, 1, 0, 1.5, 11}, {1, 0, 3, 1, 2, 2, 0, 1, 12}});
  for (const Scale& c : cases) {
    SCOPED_TRACE(c.name);
    session_.action("Clear");
    loadTable("group.txt", group);
    const double f = c.factor;
    const RowVector reference = rows({{0, 0, 3 * f, 0, 3 * f, 4 * f, 0, 4 * f, 7}});
    ASSERT_NEAR(centsize(reference)(0), 5 * f, 1e-12);
    write(c.name, tableBytes(reference));
    events();

    ui_.queueAnswer(FileChoice{dir(), c.name});
    session_.action("LoadGrandMean");
    EXPECT_TRUE(events().empty());
    EXPECT_EQ(text("ResultsBox"), "Successful load of Reference Specimen \nFile: " + c.name +
                                      " \n   1 Specimens \n   4 Landmarks");
    RowVector expected = reference;
    if (c.scaled) expected.head(8) /= 5 * f;
    expectNear(state().grandmean, expected, 1e-15);
    EXPECT_EQ(state().grandmean(8), 7.0);
    if (c.scaled) {
      EXPECT_NEAR(centsize(state().grandmean)(0), 1.0, 1e-15);
    }
    expectNear(state().data[0], getfullpsup(group, expected), 1e-12);

    const Series& shown = axes().series().back();
    EXPECT_EQ(shown.x, (std::vector<double>{0, 3 * f, 3 * f, 0}));
    EXPECT_EQ(shown.y, (std::vector<double>{0, 0, 4 * f, 4 * f}));
  }
}

// A reference that cannot serve leaves everything as it was: the grand mean,
// its kind, the groups, the plot and the results box.
TEST_F(LoadingTest, ReferenceRefused) {
  const std::string kTwoRows = "errordlg: There was more than one specimen in the Reference File";
  const std::string kWidth =
      "errordlg: The number of landmarks in the reference does not match the number of landmarks "
      "in data set 1.  Make sure data is loaded before reference";
  std::string row17, row15, row19;
  for (int j = 0; j < 19; ++j) {
    const std::string v = std::to_string(j % 5) + (j % 2 ? ".5 " : " ");
    if (j < 15) row15 += v;
    if (j < 17) row17 += v;
    row19 += v;
  }
  write("two.txt", row17 + "\n" + row17 + "\n");
  write("w15.txt", row15 + "\n");
  write("w17.txt", row17 + "\n");
  write("w19.txt", row19 + "\n");
  write("bad.txt", row17 + "x\n");
  write("narrow.txt", "0 0 1 0 1 1 0 1 5\n0 0 2 0 2 2 0 2 7\n");

  enum class Groups { Apes, None, Cleared, MixedWidths };
  struct Refusal {
    std::string label;
    Groups groups;
    std::optional<FileChoice> answer;
    std::string event;  // "console" for any console line
  };
  const std::vector<Refusal> cases = {
      {"two rows", Groups::Apes, FileChoice{dir(), "two.txt"}, kTwoRows},
      {"two landmark values fewer", Groups::Apes, FileChoice{dir(), "w15.txt"}, kWidth},
      {"two landmark values more", Groups::Apes, FileChoice{dir(), "w19.txt"}, kWidth},
      {"no group loaded", Groups::None, FileChoice{dir(), "w17.txt"}, kWidth},
      {"groups forgotten by Clear", Groups::Cleared, FileChoice{dir(), "w17.txt"}, kWidth},
      {"group 2 of another width", Groups::MixedWidths, FileChoice{dir(), "w17.txt"}, kWidth},
      {"missing file", Groups::Apes, FileChoice{dir(), "nothere.txt"}, notLoaded("nothere.txt")},
      {"not a table", Groups::Apes, FileChoice{dir(), "bad.txt"}, "console"},
      {"cancelled", Groups::Apes, std::nullopt, ""},
  };
  for (const Refusal& c : cases) {
    SCOPED_TRACE(c.label);
    session_.action("Clear");
    if (c.groups != Groups::None) {
      loadApe("gorf.txt");
      if (c.groups == Groups::MixedWidths) {
        load(dir(), "narrow.txt");
      } else {
        loadApe("gorm.txt");
      }
    }
    if (c.groups == Groups::Cleared) session_.action("Clear");
    state().grandmean = RowVector::Constant(17, 0.5);
    state().grandmeantype = 2;
    ui_.setString("ResultsBox", ControlText::text("before"));
    axes().setTitle("before");
    events();
    ui_.takeWrittenTexts();
    const std::vector<Matrix> data = state().data;
    const std::size_t series = axes().series().size();

    ui_.queueAnswer(c.answer);
    session_.action("LoadGrandMean");
    const std::vector<std::string> seen = events();
    if (c.event == "console") {
      ASSERT_EQ(seen.size(), 1u);
      EXPECT_EQ(seen[0].rfind("console: ", 0), 0u) << seen[0];
    } else if (c.event.empty()) {
      EXPECT_TRUE(seen.empty());
    } else {
      EXPECT_EQ(seen, std::vector<std::string>{c.event});
    }
    EXPECT_EQ(state().grandmean, RowVector(RowVector::Constant(17, 0.5)));
    EXPECT_EQ(state().grandmeantype, 2);
    EXPECT_EQ(state().data, data);
    EXPECT_EQ(axes().series().size(), series);
    EXPECT_EQ(axes().title(), "before");
    EXPECT_EQ(text("ResultsBox"), "before");
    EXPECT_TRUE(ui_.takeWrittenTexts().empty());
  }
}

// ---- importing and exporting the field's formats -----------------------------

class ImportTest : public AppTest {
 protected:
  void import(const std::string& file, const std::string& format = "",
              const std::string& split = "", const std::string& classifier = "") {
    session_.call("importLandmarks",
                  {dir() + file, format, split, classifier.empty() ? "" : dir() + classifier});
  }
};

// Three triangles of four landmarks; the second scaled by 2 in the file.
const char* const kTps = "LM=4\n0 0\n1 0\n1 1\n0 1\nID=gor_1\n"
                         "LM=4\r\n0 0\r\n2 0\r\n2 1\r\n0 1\r\nSCALE=2\r\nID=gor_2\r\n"
                         "IMAGE=pan.jpg\nLM=4\n0 0\n3 0\n3 3\n0 3\nID=pan_1\nSCALE=\n";

// Centroid size straight from its definition.
double centroidSize(const std::vector<double>& xy) {
  double cx = 0, cy = 0;
  const std::size_t k = xy.size() / 2;
  for (std::size_t j = 0; j < k; ++j) {
    cx += xy[2 * j] / k;
    cy += xy[2 * j + 1] / k;
  }
  double s = 0;
  for (std::size_t j = 0; j < k; ++j) {
    s += (xy[2 * j] - cx) * (xy[2 * j] - cx) + (xy[2 * j + 1] - cy) * (xy[2 * j + 1] - cy);
  }
  return std::sqrt(s);
}

TEST_F(ImportTest, AFileBecomesAGroupOfProgramRows) {
  write("apes.tps", kTps);
  import("apes.tps");
  EXPECT_TRUE(events().empty());
  ASSERT_EQ(state().count, 1);
  EXPECT_EQ(state().fname[0], "apes.tps");
  const Matrix& g = state().data[0];
  ASSERT_EQ(g.rows(), 3);
  ASSERT_EQ(g.cols(), 9);
  const std::vector<double> second = {0, 0, 4, 0, 4, 2, 0, 2};  // SCALE=2 applied
  for (int j = 0; j < 8; ++j) EXPECT_EQ(g(1, j), second[static_cast<std::size_t>(j)]);
  EXPECT_DOUBLE_EQ(g(1, 8), centroidSize(second));
  EXPECT_DOUBLE_EQ(g(2, 8), centroidSize({0, 0, 3, 0, 3, 3, 0, 3}));
  EXPECT_NE(text("ResultsBox").find("apes.tps"), std::string::npos) << text("ResultsBox");
  // The groups can be analysed like loaded ones.
  session_.action("ComputeGrand");
  EXPECT_TRUE(events().empty());
  EXPECT_TRUE(state().hasGrandMean());
}

TEST_F(ImportTest, GroupsByIdPrefixOrByClassifier) {
  write("apes.tps", kTps);
  import("apes.tps", "", "_");
  EXPECT_TRUE(events().empty());
  ASSERT_EQ(state().count, 2);
  EXPECT_EQ(state().fname[0], "gor");
  EXPECT_EQ(state().fname[1], "pan");
  EXPECT_EQ(state().data[0].rows(), 2);
  // Each specimen keeps its ID in its group.
  using Ids = std::vector<std::vector<std::string>>;
  EXPECT_EQ(state().ids(), (Ids{{"gor_1", "gor_2"}, {"pan_1"}}));

  write("classes.csv", "gor_1, female\npan_1;female\ngor_2\tmale\n");
  import("apes.tps", "tps", "", "classes.csv");
  EXPECT_TRUE(events().empty());
  ASSERT_EQ(state().count, 4);
  EXPECT_EQ(state().fname[2], "female");
  EXPECT_EQ(state().data[2].rows(), 2);
  EXPECT_EQ(state().fname[3], "male");
  EXPECT_EQ(state().ids(), (Ids{{"gor_1", "gor_2"}, {"pan_1"}, {"gor_1", "pan_1"}, {"gor_2"}}));
}

// Any fault: one error dialog naming it, and the groups as they were.
TEST_F(ImportTest, AFaultChangesNothing) {
  write("apes.tps", kTps);
  import("apes.tps");
  events();
  const std::vector<Matrix> before(state().data.begin(), state().data.end());
  write("bad.tps", "LM=4\n0 0\n1 0\n1 1\n");
  write("partial.csv", "gor_1,a\n");
  write("other.tps", kTps);
  struct Case {
    const char* label;
    std::string file, format, split, classifier;
  };
  const std::vector<Case> cases = {
      {"a short block", "bad.tps", "", "", ""},
      {"a missing file", "missing.tps", "", "", ""},
      {"an unknown format", "other.tps", "xyz", "", ""},
      {"a specimen not in the classifier", "other.tps", "", "", "partial.csv"},
      {"split and classifier together", "other.tps", "", "_", "partial.csv"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    import(c.file, c.format, c.split, c.classifier);
    const std::vector<std::string> said = events();
    ASSERT_EQ(said.size(), 1u);
    EXPECT_EQ(said[0].rfind("errordlg: ", 0), 0u) << said[0];
    EXPECT_EQ(state().count, 1);
    EXPECT_EQ(std::vector<Matrix>(state().data.begin(), state().data.begin() + 1), before);
  }
}

// With a method asked for, a file's missing landmarks are estimated as the
// file is imported: the group holds the estimates, with the sizes of the
// completed specimens, and remembers which landmarks were estimated; the
// console says which and how. Without one, the file is refused as before,
// and a landmark that cannot be estimated leaves nothing loaded.
TEST_F(ImportTest, MissingLandmarksAreEstimatedWhenAskedAndSaidSo) {
  Matrix gorf = test_data::apeGroup("gorf").leftCols(16).array() + 500.0;
  std::vector<std::string> ids;
  for (Eigen::Index r = 0; r < gorf.rows(); ++r) ids.push_back("gorf " + std::to_string(r + 1));
  std::string tps = writeTps(ids, gorf);
  // Specimen 2's landmark 5 and specimen 4's landmarks 1 and 8 lost.
  auto lose = [&tps](int specimen, int landmark) {
    std::size_t at = 0;
    for (int s = 0; s < specimen; ++s) at = tps.find("LM=8\n", at) + 5;
    for (int l = 1; l < landmark; ++l) at = tps.find('\n', at) + 1;
    tps.replace(at, tps.find('\n', at) - at, "-1 -1");
  };
  lose(2, 5);
  lose(4, 1);
  lose(4, 8);
  write("broken.tps", tps);

  session_.call("importLandmarks", {dir() + "broken.tps", "", "", "", "", "", ""});
  std::vector<std::string> said = events();
  ASSERT_EQ(said.size(), 1u);
  EXPECT_NE(said[0].find("found a negative coordinate"), std::string::npos) << said[0];
  EXPECT_EQ(state().count, 0);

  session_.call("importLandmarks", {dir() + "broken.tps", "", "", "", "", "spline", ""});
  EXPECT_EQ(events(), std::vector<std::string>{
                          "console: broken.tps: 3 landmarks of 2 specimens estimated by thin-plate "
                          "spline from the complete specimens of the group\n  specimen 2: "
                          "landmark 5\n  specimen 4: landmarks 1, 8"});
  ASSERT_EQ(state().count, 1);
  EXPECT_EQ(state().estimatedBy[0], "thin-plate spline");
  EXPECT_EQ(state().estimated[0][1], std::vector<int>{5});
  EXPECT_EQ(state().estimated[0][3], (std::vector<int>{1, 8}));
  EXPECT_TRUE(state().estimated[0][0].empty());
  const Matrix& g = state().data[0];
  ASSERT_TRUE(g.allFinite());
  Matrix withNaN = Matrix::Zero(gorf.rows(), 17);
  withNaN.leftCols(16) = gorf;
  const double nan = std::numeric_limits<double>::quiet_NaN();
  withNaN(1, 8) = withNaN(1, 9) = withNaN(3, 0) = withNaN(3, 1) = withNaN(3, 14) = withNaN(3, 15) =
      nan;
  const CompletedGroup expected =
      completeGroup(withNaN, EstimationMethod::ThinPlateSpline, Matrix(), "broken.tps");
  EXPECT_EQ(g.leftCols(16), expected.rows.leftCols(16));
  const RowVector four = g.row(3).head(16);
  EXPECT_DOUBLE_EQ(g(3, 16), centroidSize({four.data(), four.data() + 16}));
  EXPECT_EQ(g.row(0).head(16), gorf.row(0));
  // Written out, the estimates are said to be estimates, or marked missing
  // again when asked, so that nothing is passed off as measured.
  session_.call("exportTps", {dir() + "estimated.tps", "loaded", ""});
  session_.call("exportTps", {dir() + "marked.tps", "loaded", "marked"});
  const std::string listing =
      "\n  broken.tps specimen 2: landmark 5\n  broken.tps specimen 4: landmarks 1, 8";
  said = events();
  ASSERT_EQ(said.size(), 4u);
  EXPECT_EQ(said[1], "console: estimated.tps holds 3 landmarks estimated when the groups were "
                     "loaded (thin-plate spline), not measured:" +
                         listing);
  EXPECT_EQ(said[3], "console: marked.tps marks the 3 landmarks estimated when the groups were "
                     "loaded as missing:" +
                         listing);
  const ImportedLandmarks marked = readTpsKeepingMissing(read("marked.tps"), "marked.tps");
  EXPECT_TRUE(std::isnan(marked.specimens[1].xy(8)));
  EXPECT_TRUE(std::isnan(marked.specimens[3].xy(15)));
  EXPECT_EQ(marked.specimens[1].xy(7), g(1, 7));
  EXPECT_EQ(readTps(read("estimated.tps"), "estimated.tps").specimens[3].xy(0), g(3, 0));
  actionWithFile("SaveAllGroups", "all.txt");
  said = events();
  ASSERT_EQ(said.size(), 1u);
  EXPECT_EQ(said[0].rfind("console: all.txt holds 3 landmarks estimated", 0), 0u) << said[0];

  // Every report says that it rests on estimates.
  session_.action("ComputeGrand");
  session_.action("GroupMtoGrandM");
  const std::string report = text("ResultsBox");
  const std::string note =
      "\n\n3 landmarks of 2 specimens were estimated (thin-plate spline) when the groups were "
      "loaded; these results use the estimates";
  ASSERT_GT(report.size(), note.size());
  EXPECT_EQ(report.substr(report.size() - note.size()), note) << report;
  // A bootstrap estimates them again in every replicate, and says so
  // instead; with a second group, the group means' bootstrap too.
  ui_.setValue("BootBox", 1);
  ui_.setString("Active1Box", ControlText::text("1"));
  const std::string again =
      "\n\n3 landmarks of 2 specimens were estimated (thin-plate spline), again in every "
      "replicate";
  for (const char* action : {"BootRMSMean", "RarifyOne", "BootMeantoGrandMean", "compare-disparity",
                             "rarefy-specimens"}) {
    SCOPED_TRACE(action);
    const std::string step = action;
    if (step == "BootMeantoGrandMean") {
      loadApe("gorm.txt");
      session_.action("ComputeGrand");
    }
    if (step == "compare-disparity") {
      session_.run(CompareDisparityRequest{{}, 99});
    } else if (step == "rarefy-specimens") {
      session_.run(RarefySpecimensRequest{{}, 40, {3, 5}});
    } else {
      session_.action(action);
    }
    const std::string r = text("ResultsBox");
    ASSERT_GT(r.size(), again.size());
    EXPECT_EQ(r.substr(r.size() - again.size()), again) << r;
  }
  // The shape displays draw the estimated landmarks apart, as hollow circles
  // twice the size, under the group's name.
  for (const char* action : {"ShowData1", "ComputeGrand"}) {
    SCOPED_TRACE(action);
    ui_.figures().figure(1).cla();
    session_.action(action);
    std::vector<const Series*> made;
    std::size_t points = 0;
    for (const Series& series : ui_.figures().figure(1).series()) {
      if (series.role != SeriesRole::kSpecimens) continue;
      points += series.x.size();
      if (series.marker == 'o' && series.markerSize == 6.0) made.push_back(&series);
    }
    ASSERT_EQ(made.size(), 1u);
    EXPECT_EQ(made[0]->x.size(), 3u);
    EXPECT_FALSE(made[0]->markerFilled);
    const Eigen::Index specimens =
        gorf.rows() + (std::string(action) == "ShowData1" ? 0 : state().data[1].rows());
    EXPECT_EQ(points, static_cast<std::size_t>(8 * specimens));
  }
  events();

  // Landmark 3 lost everywhere: nothing can stand in for it.
  std::string everywhere = writeTps(ids, gorf);
  for (std::size_t at = everywhere.find("LM=8\n"); at != std::string::npos;
       at = everywhere.find("LM=8\n", at + 1)) {
    std::size_t line = at + 5;
    for (int l = 1; l < 3; ++l) line = everywhere.find('\n', line) + 1;
    everywhere.replace(line, everywhere.find('\n', line) - line, "-1 -1");
  }
  write("hopeless.tps", everywhere);
  session_.call("importLandmarks", {dir() + "hopeless.tps", "", "", "", "", "regression", ""});
  said = events();
  ASSERT_EQ(said.size(), 1u);
  EXPECT_EQ(said[0], "errordlg: The file hopeless.tps: landmark 3 is missing in every specimen");
  EXPECT_EQ(state().count, 2);
}

// Exported groups come back with the same numbers, one group per file name:
// by default the coordinates as loaded, so the sizes survive a grand mean;
// the superimposed ones only when asked, and then the file and the console
// say so.
TEST_F(ImportTest, ExportedGroupsReadBackTheSame) {
  loadApe("gorf.txt");
  loadApe("panm.txt");
  const std::vector<Matrix> loaded(state().data.begin(), state().data.begin() + 2);
  session_.action("ComputeGrand");
  events();
  const std::vector<Matrix> fitted(state().data.begin(), state().data.begin() + 2);
  session_.call("exportTps", {dir() + "all.tps"});
  EXPECT_EQ(events(),
            std::vector<std::string>{"console: Exported 2 groups, 58 specimens, to all.tps"});
  session_.call("exportTps", {dir() + "fitted.tps", "superimposed"});
  EXPECT_EQ(events(), (std::vector<std::string>{
                          "console: Exported 2 groups, 58 specimens, to fitted.tps",
                          "console: fitted.tps holds the coordinates fitted onto the grand mean "
                          "(centred, of unit size): the specimens' sizes are not in it"}));
  EXPECT_EQ(read("fitted.tps")
                .rfind("COMMENT=negative coordinates are coordinates\n"
                       "COMMENT=superimposed coordinates: fitted onto the grand "
                       "mean, centred and of unit size; the specimens' sizes are "
                       "not kept\nLM=8\n",
                       0),
            0u);
  // The apes have negative coordinates as loaded too: declared once, no other
  // comment.
  EXPECT_EQ(read("all.tps").rfind("COMMENT=negative coordinates are coordinates\nLM=8\n", 0), 0u);
  EXPECT_EQ(read("all.tps").find("COMMENT", 1), std::string::npos);

  for (const auto& [file, held] : {std::pair{"all.tps", loaded}, std::pair{"fitted.tps", fitted}}) {
    SCOPED_TRACE(file);
    session_.action("Clear");
    import(file, "", ":");
    EXPECT_TRUE(events().empty());
    ASSERT_EQ(state().count, 2);
    EXPECT_EQ(state().fname[0], "gorf.txt");
    EXPECT_EQ(state().fname[1], "panm.txt");
    for (int g = 0; g < 2; ++g) {
      const Matrix& back = state().data[static_cast<std::size_t>(g)];
      ASSERT_EQ(back.rows(), held[g].rows());
      EXPECT_EQ(back.leftCols(16), held[g].leftCols(16));
      // The size column is the centroid size of the coordinates written (a
      // TPS file has no place for the size a group carried).
      const RowVector first = held[g].row(0).head(16);
      EXPECT_NEAR(back(0, 16), centroidSize({first.data(), first.data() + 16}), 1e-9);
    }
    // As loaded, the apes keep their sizes (235.18 for the first gorilla),
    // not the unit size of the fitted coordinates.
    EXPECT_NEAR(state().data[0](0, 16), held == loaded ? 235.18 : 1.0, 0.01);
  }

  session_.action("Clear");
  events();
  session_.call("exportTps", {dir() + "none.tps"});
  EXPECT_EQ(events(),
            std::vector<std::string>{"errordlg: No group is loaded: there is nothing to export"});
  // Superimposed coordinates need a grand mean the groups are fitted onto.
  loadApe("gorf.txt");
  events();
  session_.call("exportTps", {dir() + "unfitted.tps", "superimposed"});
  EXPECT_EQ(events(), std::vector<std::string>{
                          "errordlg: The groups are not superimposed: compute or load the grand "
                          "mean before exporting superimposed coordinates"});
  EXPECT_FALSE(std::filesystem::exists(dir() + "unfitted.tps"));
  // Groups of different numbers of landmarks would make a file that no TPS
  // reader takes back.
  write("three.txt", "1 2 3 4 5 6 7\n2 3 4 5 6 7 8\n");
  load(dir(), "three.txt");
  events();
  session_.call("exportTps", {dir() + "mixed.tps"});
  EXPECT_EQ(events(), std::vector<std::string>{
                          "errordlg: Group 2 (three.txt) has 3 landmarks and group 1 (gorf.txt) 8: "
                          "one TPS file holds specimens of one number of landmarks, so these "
                          "groups cannot be exported together"});
  EXPECT_FALSE(std::filesystem::exists(dir() + "mixed.tps"));
}

// Negative numbers in a later group only: the declaration that makes them
// coordinates still opens the file, so every group reads back.
TEST_F(ImportTest, ANegativeCoordinateInAnyGroupIsDeclaredAtTheTop) {
  write("plus.tps", "LM=3\n0 0\n1 0\n0 1\nID=a\nLM=3\n0 0\n2 0\n0 1\nID=b\n");
  write("minus.tps", "LM=3\n-1 0\n1 0\n0 1\nID=c\nLM=3\n-2 0\n1 0\n0 2\nID=d\n");
  import("plus.tps");
  session_.call("importLandmarks", {dir() + "minus.tps", "", "", "", "coordinates"});
  events();
  const std::vector<Matrix> held(state().data.begin(), state().data.begin() + 2);
  session_.call("exportTps", {dir() + "both.tps"});
  events();
  EXPECT_EQ(read("both.tps").rfind("COMMENT=negative coordinates are coordinates\nLM=3\n", 0), 0u);
  EXPECT_EQ(read("both.tps").find("COMMENT", 1), std::string::npos);
  session_.action("Clear");
  import("both.tps", "", ":");
  EXPECT_TRUE(events().empty());
  ASSERT_EQ(state().count, 2);
  for (int g = 0; g < 2; ++g) EXPECT_EQ(state().data[static_cast<std::size_t>(g)], held[g]);
}

}  // namespace
}  // namespace morvane::test
