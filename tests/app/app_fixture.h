// SPDX-License-Identifier: GPL-3.0-or-later
// A started session run without the window, in a fresh temporary folder of
// its own, for the tests of the application layer.
//
// The file dialogs change the working folder, so every test gets the folder it
// started in back at the end. Data files are written byte for byte into the
// test's folder; the ape data come from the examples.
#pragma once

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <iomanip>
#include <limits>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <unistd.h>

#include "app/headless_ui.h"
#include "app/session.h"
#include "app/switchyard.h"
#include "platform/random.h"
#include "platform/types.h"

namespace morvane::test {

namespace fs = std::filesystem;

// The folder of the ape data, ending in the folder separator as a dialog
// gives it.
inline std::string apesFolder() { return std::string(MORVANE_EXAMPLES_DIR) + "/data/apes/"; }

// A matrix from rows written out in the test.
inline Matrix rows(std::initializer_list<std::initializer_list<double>> values) {
  const Eigen::Index m = static_cast<Eigen::Index>(values.size());
  const Eigen::Index n = m == 0 ? 0 : static_cast<Eigen::Index>(values.begin()->size());
  Matrix out(m, n);
  Eigen::Index i = 0;
  for (const auto& row : values) {
    Eigen::Index j = 0;
    for (double v : row) out(i, j++) = v;
    ++i;
  }
  return out;
}

// A table file's bytes: values separated by blanks, every digit needed to read
// the same doubles back, each row ended by a line feed.
inline std::string tableBytes(const MatrixRef& table) {
  std::ostringstream out;
  out << std::setprecision(std::numeric_limits<double>::max_digits10);
  for (Eigen::Index i = 0; i < table.rows(); ++i) {
    for (Eigen::Index j = 0; j < table.cols(); ++j) out << (j ? " " : "") << table(i, j);
    out << '\n';
  }
  return out.str();
}

// Matrices of the same shape whose elements differ by at most tol.
inline void expectNear(const MatrixRef& actual, const MatrixRef& expected, double tol) {
  ASSERT_EQ(actual.rows(), expected.rows());
  ASSERT_EQ(actual.cols(), expected.cols());
  for (Eigen::Index i = 0; i < actual.rows(); ++i) {
    for (Eigen::Index j = 0; j < actual.cols(); ++j) {
      EXPECT_NEAR(actual(i, j), expected(i, j), tol) << "at (" << i << ", " << j << ")";
    }
  }
}

// The lines of a report's table: those after the first line that begins with
// heading, up to the next blank line (or the end), each split into its words.
inline std::vector<std::vector<std::string>> reportRows(const std::string& report,
                                                        const std::string& heading) {
  std::vector<std::vector<std::string>> out;
  std::istringstream in(report);
  std::string line;
  bool inTable = false;
  while (std::getline(in, line)) {
    if (!inTable) {
      inTable = line.rfind(heading, 0) == 0;
      continue;
    }
    if (line.find_first_not_of(' ') == std::string::npos) break;
    std::istringstream words(line);
    std::vector<std::string> row;
    for (std::string w; words >> w;) row.push_back(w);
    out.push_back(std::move(row));
  }
  return out;
}

// An event of the user interface as one line, so a whole sequence of messages
// compares in one assertion.
inline std::string describeEvent(const HeadlessUi::Event& e) {
  switch (e.kind) {
    case HeadlessUi::Event::Kind::MsgBox: return "msgbox: " + e.text;
    case HeadlessUi::Event::Kind::ErrorDlg: return "errordlg: " + e.text;
    case HeadlessUi::Event::Kind::Console: return "console: " + e.text;
  }
  return "?";
}

class AppTest : public ::testing::Test {
 protected:
  void SetUp() override {
    saved_ = fs::current_path();
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    std::string name = std::string(info->test_suite_name()) + "_" + info->name();
    std::replace(name.begin(), name.end(), '/', '_');
    folder_ =
        fs::temp_directory_path() / ("morvane_app_" + std::to_string(::getpid()) + "_" + name);
    fs::remove_all(folder_);
    fs::create_directories(folder_);
    session_.start();
    ui_.takeEvents();
    ui_.takeWrittenTexts();
  }

  void TearDown() override {
    fs::current_path(saved_);
    fs::remove_all(folder_);
  }

  // The test's folder as a dialog gives it (with the trailing separator).
  std::string dir() const { return folder_.string() + "/"; }

  // Writes bytes as a file of the test's folder (name may hold subfolders).
  void write(const std::string& name, const std::string& bytes) const {
    const fs::path path = folder_ / name;
    fs::create_directories(path.parent_path());
    std::ofstream out(path, std::ios::binary);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  }

  // The bytes of a file; name is relative to the test's folder.
  std::string read(const std::string& name) const {
    std::ifstream in(folder_ / name, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
  }

  // "LoadData" with the dialog answered by folder + name.
  void load(const std::string& folder, const std::string& name) {
    ui_.queueAnswer(FileChoice{folder, name});
    session_.action("LoadData");
  }
  void loadApe(const std::string& name) { load(apesFolder(), name); }
  // Writes the table into the test's folder and loads it.
  void loadTable(const std::string& name, const MatrixRef& table) {
    write(name, tableBytes(table));
    load(dir(), name);
  }

  // The dialog answers an action's save dialog with a file of the test's folder.
  void actionWithFile(const std::string& action, const std::string& name) {
    ui_.queueAnswer(FileChoice{dir(), name});
    session_.action(action);
  }

  // Writes bytes as a file of the test's folder and answers the next file
  // dialog with it.
  void answerWith(const std::string& name, const std::string& bytes) {
    write(name, bytes);
    ui_.queueAnswer(FileChoice{dir(), name});
  }

  // Ape groups and their grand mean ("ComputeGrand"), with what that said and
  // wrote taken.
  void loadApesWithGrandMean(const std::vector<std::string>& names = {"gorf.txt", "gorm.txt",
                                                                      "panf.txt"}) {
    for (const std::string& n : names) loadApe(n);
    session_.action("ComputeGrand");
    events();
    ui_.takeWrittenTexts();
  }

  // Two groups of five triangles (three landmarks), a.txt and b.txt, whose
  // means differ.
  void loadTriangles() {
    loadTable("a.txt", rows({{0, 0, 1, 0, 0.5, 0.9, 10},
                             {0, 0, 1.1, 0, 0.5, 1.0, 12},
                             {0, 0.1, 1, 0, 0.6, 0.9, 11},
                             {0, 0, 0.9, 0.1, 0.4, 0.8, 13},
                             {0.1, 0, 1, 0, 0.5, 0.95, 9}}));
    loadTable("b.txt", rows({{0, 0, 1, 0, 0.2, 0.6, 20},
                             {0, 0, 1.2, 0, 0.3, 0.6, 22},
                             {0, 0.1, 1, 0, 0.25, 0.7, 21},
                             {0, 0, 1.1, 0.1, 0.2, 0.5, 23},
                             {0.05, 0, 1, 0, 0.3, 0.65, 19}}));
  }

  // The results box after the action.
  std::string resultsAfter(const std::string& action) {
    session_.action(action);
    return text("ResultsBox");
  }

  // After "Clear", groups loaded from files of the test's folder, with a
  // grand mean of 0.25s as wide as a group of four landmarks and target sizes
  // set directly: the grand mean actions themselves refuse some such groups.
  void loadWithAGrandMeanSet(const std::vector<std::string>& files) {
    session_.action("Clear");
    for (const std::string& f : files) load(dir(), f);
    state().grandmean = RowVector::Constant(9, 0.25);
    state().grandmeantype = 1;
    state().targetactive = true;
    events();
    ui_.takeWrittenTexts();
  }

  // Each action, run outside its domain, ends cleanly: one message on the
  // console (with no NaN in it), no report, the grand mean and the groups as
  // they were, the arrow pointer back.
  void expectEachEndsCleanly(const std::vector<std::string>& actions) {
    const RowVector grandmean = state().grandmean;
    const std::vector<Matrix> data(state().data.begin(), state().data.end());
    for (const std::string& action : actions) {
      SCOPED_TRACE(action);
      session_.action(action);
      const std::vector<std::string> said = events();
      ASSERT_EQ(said.size(), 1u);
      EXPECT_EQ(said[0].rfind("console: ", 0), 0u) << said[0];
      EXPECT_EQ(said[0].find("NaN"), std::string::npos) << said[0];
      EXPECT_TRUE(ui_.takeWrittenTexts().empty());
      EXPECT_EQ(state().grandmean, grandmean);
      EXPECT_EQ(std::vector<Matrix>(state().data.begin(), state().data.end()), data);
      EXPECT_EQ(ui_.pointer(), Pointer::Arrow);
    }
  }

  std::vector<std::string> events() {
    std::vector<std::string> out;
    for (const HeadlessUi::Event& e : ui_.takeEvents()) out.push_back(describeEvent(e));
    return out;
  }

  // Figure n, read only (reading it changes no revision); nullptr when it was
  // never opened.
  const PlotAxes* shownFigure(int n) {
    const std::map<int, PlotAxes>& all = ui_.figures().all();
    const auto found = all.find(n);
    return found == all.end() ? nullptr : &found->second;
  }

  std::string text(const std::string& tag) { return ui_.getString(tag).first(); }
  AnalysisState& state() { return session_.switchyard().state(); }
  PlotAxes& axes() { return ui_.gca(); }

  HeadlessUi ui_;
  Random random_{1};
  Session session_{ui_, random_};
  fs::path saved_;
  fs::path folder_;
};

}  // namespace morvane::test
