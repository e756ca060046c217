// SPDX-License-Identifier: GPL-3.0-or-later
// "Clear" and the files written from the results box and the loaded groups.
#include <sys/resource.h>

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "app/app_fixture.h"
#include "files/dload.h"

namespace morvane::test {
namespace {

class ReportFilesTest : public AppTest {
 protected:
  // The names in the test's folder, sorted.
  std::vector<std::string> listing() const {
    std::vector<std::string> out;
    for (const auto& entry : fs::directory_iterator(folder_)) {
      out.push_back(entry.path().filename().string());
    }
    std::sort(out.begin(), out.end());
    return out;
  }
};

struct BoxCase {
  std::string label;
  ControlText box;
  std::string file;
};

// The file: a line holding one blank, then every row of the box followed by a
// blank; the line breaks of a single text are written as they are.
TEST_F(ReportFilesTest, SaveResultsWritesTheBox) {
  const std::vector<BoxCase> cases = {
      {"two lines", ControlText::text("A\nB"), " \nA\nB \n"},
      {"a load report",
       ControlText::text("Successful load of File: gorf.txt \n  30 Specimens \n   8 Landmarks"),
       " \nSuccessful load of File: gorf.txt \n  30 Specimens \n   8 Landmarks \n"},
      {"empty", ControlText::text(""), " \n \n"},
      {"a list of texts", ControlText::list({"first", "second row", "", "  last"}),
       " \nfirst \nsecond row \n \n  last \n"},
      {"a list of one text", ControlText::list({"only"}), " \nonly \n"},
  };
  write("out.txt", "an older and longer content that must go\n");
  for (const BoxCase& c : cases) {
    SCOPED_TRACE(c.label);
    ui_.setString("ResultsBox", c.box);
    fs::current_path(saved_);
    actionWithFile("SaveResults", "out.txt");
    EXPECT_TRUE(events().empty());
    EXPECT_EQ(read("out.txt"), c.file);
    EXPECT_TRUE(fs::equivalent(fs::current_path(), folder_));
    EXPECT_EQ(ui_.getString("ResultsBox"), c.box);
    EXPECT_EQ(listing(), std::vector<std::string>{"out.txt"});  // no temporary file left
  }
}

TEST_F(ReportFilesTest, AppendResultsKeepsWhatTheFileHeld) {
  ui_.setString("ResultsBox", ControlText::text("A\nB"));
  actionWithFile("AppendResults", "log.txt");  // created when missing
  ui_.setString("ResultsBox", ControlText::list({"C", "D"}));
  actionWithFile("AppendResults", "log.txt");
  EXPECT_TRUE(events().empty());
  EXPECT_EQ(read("log.txt"), " \nA\nB \n \nC \nD \n");
  EXPECT_EQ(listing(), std::vector<std::string>{"log.txt"});
}

TEST_F(ReportFilesTest, CancelledDialogsWriteNothing) {
  loadApe("gorf.txt");
  events();
  const fs::path before = fs::current_path();
  for (const char* action : {"SaveResults", "AppendResults", "SaveAllGroups", "SaveGroupList"}) {
    SCOPED_TRACE(action);
    ui_.queueAnswer(std::nullopt);
    session_.action(action);
    EXPECT_TRUE(events().empty());
    EXPECT_TRUE(listing().empty());
    EXPECT_EQ(fs::current_path(), before);
    EXPECT_EQ(ui_.pendingAnswers(), 0u);
  }
}

// A file that cannot be written: a console line naming it, and a file already
// there left as it was.
TEST_F(ReportFilesTest, FailedWritesLeaveFilesAlone) {
  loadApe("gorf.txt");
  session_.action("ComputeGrand");
  fs::create_directories(folder_ / "afolder");
  const std::string kept = "kept.txt";
  write(kept, "keep");
  events();

  // too large: the process may write no file longer than a byte (a limit
  // root is held to as well), so writing the new file fails while the old
  // one exists.
  struct Target {
    std::string label;
    FileChoice choice;
    bool tooLarge = false;
  };
  const std::vector<Target> targets = {
      {"missing folder", FileChoice{dir() + "missing/", "out.txt"}},
      {"a folder", FileChoice{dir(), "afolder"}},
      {"a file larger than the process may write", FileChoice{dir(), kept}, true},
  };
  for (const Target& t : targets) {
    for (const char* action :
         {"SaveResults", "AppendResults", "SaveAllGroups", "SaveGroupList", "SaveGrandMean"}) {
      SCOPED_TRACE(t.label + ": " + action);
      ui_.setPointer(Pointer::Watch);
      ui_.queueAnswer(t.choice);
      rlimit saved{};
      ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &saved), 0);
      auto* const oldHandler = std::signal(SIGXFSZ, SIG_IGN);
      if (t.tooLarge) {
        rlimit small = saved;
        small.rlim_cur = 1;
        ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
      }
      session_.action(action);
      setrlimit(RLIMIT_FSIZE, &saved);
      std::signal(SIGXFSZ, oldHandler);
      const std::vector<std::string> seen = events();
      ASSERT_EQ(seen.size(), 1u);
      EXPECT_EQ(seen[0].rfind("console: ", 0), 0u) << seen[0];
      EXPECT_NE(seen[0].find(t.choice.name), std::string::npos) << seen[0];
      EXPECT_EQ(ui_.pointer(), Pointer::Arrow);
      EXPECT_EQ(read(kept), "keep");
      EXPECT_TRUE(fs::is_directory(folder_ / "afolder"));
      EXPECT_EQ(listing(), (std::vector<std::string>{"afolder", kept}));
    }
  }
}

// Two groups of 3 and 2 specimens: every value with "%g " (six significant
// digits), each row then a blank, a line end and a blank.
TEST_F(ReportFilesTest, SaveAllGroupsAndGroupList) {
  const Matrix g1 =
      rows({{1, 2, 3, 4, 5}, {0.1234567, -2.5, 1e-05, 1234567, 100000}, {6, 7, 8, 9, 10}});
  const Matrix g2 = rows({{0.5, 0.25, 3.14159265, 2.0 / 3.0, 42}, {1e6, -0.001, 7, 8, 9}});
  loadTable("g1.txt", g1);
  loadTable("g2.txt", g2);
  events();

  actionWithFile("SaveAllGroups", "all.txt");
  EXPECT_TRUE(events().empty());
  EXPECT_EQ(read("all.txt"), "1 2 3 4 5  \n"
                             " 0.123457 -2.5 1e-05 1.23457e+06 100000  \n"
                             " 6 7 8 9 10  \n"
                             " 0.5 0.25 3.14159 0.666667 42  \n"
                             " 1e+06 -0.001 7 8 9  \n"
                             " ");
  std::optional<Matrix> back = dload(dir() + "all.txt");
  ASSERT_TRUE(back.has_value());
  EXPECT_EQ(*back, rows({{1, 2, 3, 4, 5},
                         {0.123457, -2.5, 1e-05, 1.23457e+06, 100000},
                         {6, 7, 8, 9, 10},
                         {0.5, 0.25, 3.14159, 0.666667, 42},
                         {1e+06, -0.001, 7, 8, 9}}));

  // Line k holds the group of row k of the list above.
  actionWithFile("SaveGroupList", "groups.txt");
  EXPECT_TRUE(events().empty());
  EXPECT_EQ(read("groups.txt"), "1  \n 1  \n 1  \n 2  \n 2  \n ");
  EXPECT_EQ(state().fname, (std::vector<std::string>{"g1.txt", "g2.txt"}));
}

// After a grand mean the saved rows are the superimposed ones.
TEST_F(ReportFilesTest, SaveAllGroupsWritesTheCurrentData) {
  loadApe("gorf.txt");
  loadApe("gorm.txt");
  session_.action("ComputeGrand");
  actionWithFile("SaveAllGroups", "all.txt");
  EXPECT_TRUE(events().empty());
  std::optional<Matrix> back = dload(dir() + "all.txt");
  ASSERT_TRUE(back.has_value());
  Matrix stacked(59, 17);
  stacked << state().data[0], state().data[1];
  ASSERT_EQ(back->rows(), 59);
  ASSERT_EQ(back->cols(), 17);
  for (Eigen::Index i = 0; i < 59; ++i) {
    for (Eigen::Index j = 0; j < 17; ++j) {
      char buffer[64];
      std::snprintf(buffer, sizeof buffer, "%g", stacked(i, j));
      EXPECT_EQ((*back)(i, j), std::stod(buffer)) << i << ", " << j;
    }
  }
}

// Groups that cannot be stacked stop the action before the dialog.
TEST_F(ReportFilesTest, SaveAllGroupsNeedsGroupsOfOneWidth) {
  struct Case {
    std::string label;
    std::vector<Matrix> groups;
  };
  const std::vector<Case> cases = {
      {"no group", {}},
      {"different widths",
       {rows({{0, 0, 1, 1, 2}, {0, 0, 2, 1, 2}}), rows({{0, 0, 1, 1, 1, 0, 2}})}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    session_.action("Clear");
    for (std::size_t i = 0; i < c.groups.size(); ++i) {
      loadTable("g" + std::to_string(i) + ".txt", c.groups[i]);
    }
    events();
    ui_.queueAnswer(FileChoice{dir(), "all.txt"});
    session_.action("SaveAllGroups");
    const std::vector<std::string> seen = events();
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].rfind("console: ", 0), 0u) << seen[0];
    EXPECT_EQ(ui_.pendingAnswers(), 1u);  // no dialog was shown
    EXPECT_TRUE(ui_.uiputfile({"*.*"}, "").has_value());
    EXPECT_FALSE(fs::exists(folder_ / "all.txt"));
  }
}

TEST_F(ReportFilesTest, ClearForgetsTheGroupsOnly) {
  loadApe("gorf.txt");
  loadApe("gorm.txt");
  session_.action("ComputeGrand");
  state().tradmorphactive = true;
  state().targetactive = true;
  state().sizetarget = {5.5, 5.6};
  ui_.setString("Active1Box", ControlText::text("2"));
  ui_.setString("Active2Box", ControlText::text("1"));
  ui_.setString("NameBox1", ControlText::text("group 2"));
  axes().axisOn();
  const RowVector grandmean = state().grandmean;
  events();

  session_.action("Clear");
  EXPECT_TRUE(events().empty());
  EXPECT_EQ(state().count, 0);
  EXPECT_TRUE(state().data.empty());
  EXPECT_TRUE(state().fname.empty());
  EXPECT_FALSE(state().tradmorphactive);
  // Kept: the sizes of the groups, the grand mean and its kind, the targets.
  EXPECT_EQ(state().datan, (std::vector<int>{17, 17}));
  EXPECT_EQ(state().datam, (std::vector<int>{30, 29}));
  EXPECT_EQ(state().grandmean, grandmean);
  EXPECT_EQ(state().grandmeantype, 1);
  EXPECT_TRUE(state().targetactive);
  EXPECT_EQ(state().sizetarget, (std::vector<double>{5.5, 5.6}));
  // Three line breaks, each followed by a blank, in the three boxes.
  for (const char* tag : {"ResultsBox", "NameBox1", "NameBox2"}) {
    SCOPED_TRACE(tag);
    EXPECT_EQ(text(tag), "\n \n \n");
  }
  EXPECT_EQ(text("Active1Box"), "2");
  EXPECT_EQ(text("Active2Box"), "1");
  EXPECT_TRUE(axes().series().empty());
  EXPECT_FALSE(axes().isVisible());
}

}  // namespace
}  // namespace morvane::test
