// SPDX-License-Identifier: GPL-3.0-or-later
// What the tests of the nearest-neighbour, subclade and one-group actions
// share: the four ape groups, the subclade and target files answered through
// the dialog, and a run of each action outside its domain.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "app/app_fixture.h"

namespace morvane::test {

class MorphospaceTest : public AppTest {
 protected:
  // gorf, gorm, panf and panm, with what loading them said and wrote taken.
  void loadApes() {
    for (const std::string n : {"gorf.txt", "gorm.txt", "panf.txt", "panm.txt"}) loadApe(n);
    events();
    ui_.takeWrittenTexts();
  }
  void loadSubclades(const std::string& bytes) {
    write("sc.txt", bytes);
    ui_.queueAnswer(FileChoice{dir(), "sc.txt"});
    session_.action("LoadSubClade");
  }
  void answerTargets(const std::string& bytes) {
    write("targets.txt", bytes);
    ui_.queueAnswer(FileChoice{dir(), "targets.txt"});
    session_.action("LoadTargets");
    events();
  }

  // Groups an action cannot measure, and the actions run on them.
  struct Unmeasurable {
    const char* label;
    std::vector<std::string> files;  // of those written by expectEachRefused
    double bootBox;
    std::vector<std::string> actions;
  };
  // Each action of each case, run after "Clear" on the case's groups (with a
  // grand mean set and one subclade of every group): one console message, no
  // report, the grand mean as it was, nothing drawn in the main window or in
  // figure 2, the arrow pointer back. The files: one.txt (one square),
  // square.txt (three squares) and segment.txt (three segments, two
  // landmarks).
  void expectEachRefused(const std::vector<Unmeasurable>& cases) {
    write("one.txt", "0 0 1 0 1 1 0 1 2\n");
    write("square.txt", "0 0 1 0 1 1 0 1 2\n0 0 1 0 1 1.1 0 1 3\n0 0 1.1 0 1 1 0 1 4\n");
    write("segment.txt", "0 0 1 0 2\n0 0 1 0.1 3\n0 0 1.1 0 4\n");
    for (const Unmeasurable& c : cases) {
      SCOPED_TRACE(c.label);
      session_.action("Clear");
      for (const std::string& f : c.files) load(dir(), f);
      state().grandmean = RowVector::Constant(9, 0.25);
      state().grandmeantype = 1;
      state().SCcount = 1;
      state().SCname = {"All\n"};
      state().SubCladeMember = {1, 1};
      ui_.setValue("BootBox", c.bootBox);
      events();
      ui_.takeWrittenTexts();
      const std::uint64_t revision = ui_.figures().main().revision();
      for (const std::string& action : c.actions) {
        SCOPED_TRACE(action);
        session_.action(action);
        const std::vector<std::string> said = events();
        ASSERT_EQ(said.size(), 1u);
        EXPECT_EQ(said[0].rfind("console: ", 0), 0u) << said[0];
        EXPECT_TRUE(ui_.takeWrittenTexts().empty());
        EXPECT_EQ(state().grandmean, RowVector::Constant(9, 0.25));
        EXPECT_EQ(ui_.figures().main().revision(), revision);
        EXPECT_EQ(ui_.figures().all().count(2), 0u);
        EXPECT_EQ(ui_.pointer(), Pointer::Arrow);
      }
    }
  }
};

}  // namespace morvane::test
