// SPDX-License-Identifier: GPL-3.0-or-later
// Session reports: the runner writes one, and verifying it replays the script
// and compares every step, after checking every input file's checksum.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "batch/batch_runner.h"
#include "batch/reports.h"
#include "report/checksum.h"
#include "report/grand_mean_replaced.h"
#include "report/report_html.h"
#include "scratch_folder.h"

namespace fs = std::filesystem;

namespace {

using morvane::testing::slurp;
using morvane::testing::spit;

// A session over a copy of the ape data: loads through the chain file, runs
// a bootstrap and a distance report, saves its results and the groups (so a
// replay must keep its files to itself).
constexpr const char* kScript = "answer data/apes/groups.chain\n"
                                "LoadFileList\n"
                                "ComputeGrand\n"
                                "set Active1Box 3\n"
                                "DistanceWGroup\n"
                                "BootMeantoGrandMean\n"
                                "answer results.txt\n"
                                "SaveResults\n"
                                "import data/apes/gorf_missing.tps estimate=spline\n"
                                "estimation-report\n";

// Draws every figure as the same small SVG: these tests are about the report,
// not the drawing.
morvane::BatchDrawing fakeDrawing() {
  morvane::BatchDrawing d;
  d.figureSvg = [](const morvane::PlotAxes& axes, const morvane::ViewOptions&) {
    return "<?xml version=\"1.0\"?>\n<svg xmlns=\"http://www.w3.org/2000/svg\" viewBox=\"0 0 10 10\">"
           "<title>" +
           std::to_string(axes.series().size()) + " series</title></svg>\n";
  };
  return d;
}

class Report : public ::testing::Test {
 protected:
  void SetUp() override {
    saved_ = fs::current_path();
    fs::copy(fs::path(MORVANE_EXAMPLES_DIR) / "data", dir_ / "data", fs::copy_options::recursive);
    spit(dir_ / "s.morvane", kScript);
  }
  void TearDown() override { fs::current_path(saved_); }

  // Runs the script with a report to path; returns the runner's status.
  int write(const fs::path& path) {
    morvane::BatchOptions options;
    options.script = (dir_ / "s.morvane").string();
    options.seed = 7;
    options.reports = {path.string()};
    out_.str("");
    err_.str("");
    return morvane::runBatch(options, out_, err_, fakeDrawing());
  }
  int verify(const fs::path& report, const fs::path& data = {}) {
    out_.str("");
    err_.str("");
    return morvane::verifyReport(report.string(), data.string(), out_, err_);
  }

  fs::path saved_;
  morvane::testing::ScratchFolder scratch_{"morvane-report"};
  const fs::path& dir_ = scratch_.path();
  std::ostringstream out_, err_;
};

TEST_F(Report, VerifiesAsIdenticalAndNamesItsInputs) {
  const fs::path report = dir_ / "out" / "session.html";
  fs::create_directories(report.parent_path());
  ASSERT_EQ(write(report), morvane::kBatchOk) << err_.str();
  const std::string html = slurp(report);
  EXPECT_NE(html.find("<svg"), std::string::npos);
  EXPECT_EQ(html.find("<?xml"), std::string::npos) << "a declaration inside the page";

  const morvane::StoredReport stored = morvane::readReportHtml(html);
  EXPECT_EQ(stored.seed, 7u);
  EXPECT_EQ(stored.script, kScript);
  // Every step of the run, with what the runner printed for it.
  ASSERT_EQ(stored.steps.size(), 7u);
  EXPECT_EQ(stored.steps[3].line, "BootMeantoGrandMean");
  const std::string printed = out_.str();
  const std::size_t at = printed.find("== BootMeantoGrandMean\n") + 23;
  EXPECT_EQ(printed.substr(at, printed.find("== answer", at) == std::string::npos
                                   ? printed.find("== SaveResults", at) - at
                                   : std::string::npos),
            stored.steps[3].result);
  // The chain, its six groups and the imported file, each with its own
  // checksum; the file the session wrote is no input.
  ASSERT_EQ(stored.inputs.size(), 8u);
  EXPECT_EQ(stored.inputs[0].key, "data/apes/groups.chain");
  EXPECT_EQ(stored.inputs[7].key, "data/apes/gorf_missing.tps");
  for (const morvane::ReportInput& in : stored.inputs) {
    EXPECT_EQ(in.sha256, morvane::sha256Hex(slurp(dir_ / in.key))) << in.key;
    EXPECT_EQ(in.bytes, fs::file_size(dir_ / in.key)) << in.key;
  }
  EXPECT_NE(html.find("7 landmarks of 4 specimens (thin-plate spline)"), std::string::npos);

  // Replayed from the data folder, and from copies laid flat beside the report.
  spit(dir_ / "results.txt", "mine");
  EXPECT_EQ(verify(report, dir_), morvane::kVerifyIdentical) << out_.str() << err_.str();
  EXPECT_EQ(out_.str().substr(0, 26), "Every result is identical\n");
  for (const morvane::ReportInput& in : stored.inputs) {
    fs::copy_file(dir_ / in.key, report.parent_path() / fs::path(in.key).filename());
  }
  EXPECT_EQ(verify(report), morvane::kVerifyIdentical) << out_.str() << err_.str();
  // A page saved with a byte-order mark in front reads the same.
  spit(report.parent_path() / "marked.html", "\xEF\xBB\xBF" + html);
  EXPECT_EQ(verify(report.parent_path() / "marked.html"), morvane::kVerifyIdentical)
      << out_.str() << err_.str();
  // The replay wrote its saved results in a folder of its own.
  EXPECT_EQ(slurp(dir_ / "results.txt"), "mine");
  EXPECT_FALSE(fs::exists(report.parent_path() / "results.txt"));
}

// The bootstrap of the group means replaces the grand mean of all specimens
// (as it always has): its step, and only its, says so in a note; the replay
// of the report still finds every result identical.
TEST_F(Report, TheStepThatReplacedTheGrandMeanSaysSo) {
  const fs::path report = dir_ / "session.html";
  ASSERT_EQ(write(report), morvane::kBatchOk) << err_.str();
  const std::string html = slurp(report);
  const std::string note = "<p class=\"note\">" + morvane::replacedGrandMeanNote(1) + "</p>";
  const std::size_t at = html.find(note);
  ASSERT_NE(at, std::string::npos) << html;
  EXPECT_EQ(html.find("<p class=\"note\">", at + 1), std::string::npos);
  // Step 4 is BootMeantoGrandMean.
  EXPECT_GT(at, html.find("id=\"step-4\""));
  EXPECT_LT(at, html.find("id=\"step-5\""));
  EXPECT_EQ(verify(report, dir_), morvane::kVerifyIdentical) << out_.str() << err_.str();
}

TEST_F(Report, WhatVerifyingCatches) {
  const fs::path report = dir_ / "session.html";
  ASSERT_EQ(write(report), morvane::kBatchOk) << err_.str();
  const std::string html = slurp(report);

  // One digit of an input file: named by its checksum, nothing replayed.
  const fs::path gorm = dir_ / "data/apes/gorm.txt";
  const std::string original = slurp(gorm);
  std::string edited = original;
  edited[edited.find_first_of("123456789")] ^= 1;
  spit(gorm, edited);
  EXPECT_EQ(verify(report), morvane::kVerifyCannotReplay);
  EXPECT_NE(err_.str().find("data/apes/gorm.txt was changed"), std::string::npos) << err_.str();
  EXPECT_EQ(out_.str(), "");
  spit(gorm, original);

  // A missing input.
  fs::rename(gorm, dir_ / "gorm.moved");
  EXPECT_EQ(verify(report), morvane::kVerifyCannotReplay);
  EXPECT_NE(err_.str().find("data/apes/gorm.txt is missing"), std::string::npos) << err_.str();
  fs::rename(dir_ / "gorm.moved", gorm);
  EXPECT_EQ(verify(report), morvane::kVerifyIdentical) << out_.str() << err_.str();

  // One number of a stored result: the step and its first differing line.
  const std::size_t step4 = html.find("<pre class=\"result\" data-step=\"4\">");
  ASSERT_NE(step4, std::string::npos);
  std::string changed = html;
  const std::size_t digit = changed.find_first_of("123456789", changed.find("0.", step4) + 2);
  changed[digit] = changed[digit] == '9' ? '8' : static_cast<char>(changed[digit] + 1);
  spit(dir_ / "changed.html", changed);
  EXPECT_EQ(verify(dir_ / "changed.html"), morvane::kVerifyDiffers);
  EXPECT_NE(out_.str().find("Step 4 (BootMeantoGrandMean) differs at line"), std::string::npos)
      << out_.str();
  EXPECT_NE(out_.str().find("1 step differs"), std::string::npos) << out_.str();

  // Pages that cannot be verified: nothing is replayed.
  struct Broken {
    const char* name;
    std::string text;
    const char* says;
  };
  const std::size_t script = html.find("<pre id=\"session-script\"");
  std::string edit = html;
  edit.replace(edit.find("ComputeGrand", script), 12, "ComputeGrandGroup");
  // An input named so that its copy for the replay would land outside the
  // replay's folder.
  std::string climbing = html;
  const std::string key = "data-key=\"data/apes/gorm.txt\"";
  climbing.replace(climbing.find(key), key.size(), "data-key=\"../../gorm.txt\"");
  // The script of more steps than the page holds, its checksum made again:
  // refused before anything is replayed.
  std::string longer = html;
  {
    const std::size_t open = longer.find('>', script) + 1;
    const std::size_t close = longer.find("</pre>", open);
    std::string more = kScript;
    for (int i = 0; i < 1000; ++i) more += "ListLoad\n";
    longer.replace(open, close - open, more);
    const std::string sha = "data-sha256=\"" + morvane::sha256Hex(kScript) + "\"";
    longer.replace(longer.find(sha), sha.size(),
                   "data-sha256=\"" + morvane::sha256Hex(more) + "\"");
  }
  const Broken broken[] = {
      {"a script of more steps", longer,
       "its script plays more than 7 steps where the page holds 7"},
      {"not ours", "<!DOCTYPE html><html><body><p>Hello</p></body></html>", "not a Morvane report"},
      {"cut in its script", html.substr(0, script + 200), "cut off"},
      {"cut before its script", html.substr(0, script), "cut off"},
      {"its script edited", edit, "changed or cut"},
      {"an input outside its folder", climbing, "climbs out of its folder"},
  };
  for (const Broken& b : broken) {
    SCOPED_TRACE(b.name);
    spit(dir_ / "broken.html", b.text);
    EXPECT_EQ(verify(dir_ / "broken.html"), morvane::kVerifyCannotReplay);
    EXPECT_NE(err_.str().find(b.says), std::string::npos) << err_.str();
    EXPECT_EQ(out_.str(), "");
  }
  EXPECT_EQ(verify(dir_ / "none.html"), morvane::kVerifyCannotReplay);
}

// What --verify-report says of a page reaches a terminal with the page's
// control characters escaped: a step line or a result holding escape codes
// (here: up one line, clear it) cannot hide or rewrite what was found.
TEST_F(Report, WhatAPageSaysReachesTheTerminalEscaped) {
  const fs::path report = dir_ / "session.html";
  ASSERT_EQ(write(report), morvane::kBatchOk) << err_.str();
  const std::string html = slurp(report);
  const std::string hide = "\x1b[1A\x1b[2K\r";
  const std::size_t step4 = html.find("<pre class=\"result\" data-step=\"4\">");
  ASSERT_NE(step4, std::string::npos);
  struct Edit {
    const char* name;
    std::string page;
    const char* says;
    int status;
  };
  std::string line = html, result = html, seed = html;
  line.replace(line.find("BootMeantoGrandMean</code>"), 19, "BootMeantoGrandMean" + hide);
  result.insert(result.find('\n', step4) + 1, "Every result is identical" + hide + "\n");
  seed.replace(seed.find("data-seed=\"7\""), 13, "data-seed=\"7" + hide + "\"");
  const Edit edits[] = {
      {"a step's line", line, "Step 4 (BootMeantoGrandMean\\x1b[1A\\x1b[2K\\r): the replay ran",
       morvane::kVerifyDiffers},
      {"a line of a result", result, "  report: Every result is identical\\x1b[1A\\x1b[2K\\r\n",
       morvane::kVerifyDiffers},
      {"a refusal quoting the page", seed, "its seed is not a number: \"7\\x1b[1A\\x1b[2K\\r\"",
       morvane::kVerifyCannotReplay},
  };
  for (const Edit& e : edits) {
    SCOPED_TRACE(e.name);
    spit(dir_ / "edited.html", e.page);
    EXPECT_EQ(verify(dir_ / "edited.html", dir_), e.status);
    const std::string said = out_.str() + err_.str();
    EXPECT_NE(said.find(e.says), std::string::npos) << said;
    EXPECT_EQ(said.find_first_of("\x1b\r"), std::string::npos) << said;
    if (e.status == morvane::kVerifyDiffers) {
      EXPECT_NE(said.find("\n1 step differs\n"), std::string::npos) << said;
    }
  }
}

// A replay for the window's report tells its watch each line it plays (the
// settings and answers are not lines of their own) and the replicates of the
// bootstrap; the watch stops it, either before a line or among replicates.
TEST_F(Report, AReplaysWatchSeesEveryLineAndCanStopIt) {
  struct Case {
    const char* label;
    std::size_t stopBeforeLine;  // past the last: never
    bool stopInReplicates;
    int status;
    std::vector<std::string> lines;
  };
  const std::vector<Case> cases = {
      {"played through",
       99,
       false,
       morvane::kBatchOk,
       {"0/7 LoadFileList", "1/7 ComputeGrand", "2/7 DistanceWGroup", "3/7 BootMeantoGrandMean",
        "4/7 SaveResults", "5/7 import data/apes/gorf_missing.tps estimate=spline",
        "6/7 estimation-report"}},
      {"stopped before a line",
       2,
       false,
       morvane::kBatchStopped,
       {"0/7 LoadFileList", "1/7 ComputeGrand", "2/7 DistanceWGroup"}},
      {"stopped in the replicates",
       99,
       true,
       morvane::kBatchStopped,
       {"0/7 LoadFileList", "1/7 ComputeGrand", "2/7 DistanceWGroup", "3/7 BootMeantoGrandMean"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    std::vector<std::string> seen;
    int replicates = 0;
    morvane::PlayWatch watch;
    watch.beforeLine = [&](std::size_t played, std::size_t lines, const std::string& line) {
      seen.push_back(std::to_string(played) + "/" + std::to_string(lines) + " " + line);
      return played < c.stopBeforeLine;
    };
    watch.replicates = [&](int done, int total) {
      EXPECT_EQ(total, 100);
      EXPECT_LE(done, total);
      ++replicates;
      return !c.stopInReplicates;
    };
    morvane::SessionReport report = morvane::startReport(7);
    std::ostringstream problems;
    const int status = morvane::replayForReport(kScript, "s.morvane", dir_.string(), 7,
                                                fakeDrawing(), report, problems, watch);
    EXPECT_EQ(status, c.status) << problems.str();
    EXPECT_EQ(seen, c.lines);
    EXPECT_EQ(replicates > 0, c.stopBeforeLine > 3);
    if (status == morvane::kBatchOk) {
      EXPECT_EQ(report.steps.size(), 7u);
    } else {
      EXPECT_TRUE(report.script.empty());  // no report of a replay cut short
    }
  }
}

TEST_F(Report, UnwritablePlaceStopsTheRunBeforeItStarts) {
  for (const fs::path& path : {dir_ / "no" / "such" / "folder.html", fs::path(dir_)}) {
    SCOPED_TRACE(path.string());
    EXPECT_EQ(write(path), morvane::kBatchFailed);
    EXPECT_NE(err_.str().find("cannot write the report"), std::string::npos) << err_.str();
    EXPECT_EQ(out_.str(), "");
  }
  // A report needs its figures drawn; without the drawing library the run is
  // done but the old report stays as it was.
  spit(dir_ / "old.html", "old");
  morvane::BatchOptions options;
  options.script = (dir_ / "s.morvane").string();
  options.reports = {(dir_ / "old.html").string()};
  EXPECT_EQ(morvane::runBatch(options, out_, err_), morvane::kBatchFailed);
  EXPECT_EQ(slurp(dir_ / "old.html"), "old");
}

// A report never takes the place of the script or of a file the session
// reads or saves, whatever the path names it by; what can be known from the
// script is refused before the run, the rest (the files a chain file lists,
// the files the run saved) after it, before anything is written. Nor does a
// report replace what is no regular file.
TEST_F(Report, AReportNeverReplacesTheScriptOrWhatTheSessionUses) {
  fs::create_symlink("s.morvane", dir_ / "link.morvane");
  fs::create_hard_link(dir_ / "s.morvane", dir_ / "hard.morvane");
  mkfifo((dir_ / "pipe.html").c_str(), 0600);
  struct Case {
    const char* path;
    bool beforeRun;
    const char* errorHas;
  };
  const Case cases[] = {
      {"s.morvane", true, "it is the session script"},
      {"link.morvane", true, "it is the session script"},
      {"hard.morvane", true, "it is the session script"},
      {"./data/../data/apes/groups.chain", true, "which line 1 of"},
      {"data/apes/gorf_missing.tps", true, "which line 9 of"},
      {"data/apes/gorm.txt", false, "which the session read"},
      {"results.txt", false, "which line 7 of"},
      {"pipe.html", true, "it is a named pipe, not a regular file"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    fs::remove(dir_ / "results.txt");
    const fs::path path = dir_ / c.path;
    const bool regular = fs::is_regular_file(path);
    const std::string before = regular ? slurp(path) : "";
    EXPECT_EQ(write(path), morvane::kBatchFailed);
    // The runner's refusal, or the report writer's own sentence ("Cannot
    // write ..."): either names the report once.
    std::string said = err_.str();
    if (!said.empty()) said[0] = 'c';
    EXPECT_EQ(said.rfind("cannot write the report " + path.string() + ": ", 0), 0u) << said;
    EXPECT_EQ(said.find("write the report", 8), std::string::npos) << said;
    EXPECT_NE(err_.str().find(c.errorHas), std::string::npos) << err_.str();
    EXPECT_EQ(out_.str().empty(), c.beforeRun) << out_.str();
    // The pipe is not to be read: that would wait for a writer.
    ASSERT_EQ(fs::is_fifo(path), std::string(c.path) == "pipe.html");
    if (regular) {
      EXPECT_EQ(slurp(path), before);
    }
    if (!fs::is_fifo(path)) {
      EXPECT_EQ(slurp(path).find("<!DOCTYPE html>"), std::string::npos);
    }
  }
  EXPECT_EQ(slurp(dir_ / "s.morvane"), kScript);
}

}  // namespace
