// SPDX-License-Identifier: GPL-3.0-or-later
// The session runner's own rules: script parsing, exit statuses, the output
// form of messages with line breaks.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <stdexcept>
#include <string>

#include "batch/batch_runner.h"
#include "files/text_file.h"
#include "memory_cap.h"
#include "scratch_folder.h"

namespace fs = std::filesystem;

namespace {

class Runner : public ::testing::Test {
 protected:
  void SetUp() override { saved_ = fs::current_path(); }
  void TearDown() override { fs::current_path(saved_); }
  int run(const std::string& script, morvane::BatchOptions options = {}) {
    std::ofstream(dir_ / "s.morvane", std::ios::binary) << script;
    options.script = (dir_ / "s.morvane").string();
    out_.str("");
    err_.str("");
    return morvane::runBatch(options, out_, err_);
  }
  fs::path saved_;
  morvane::testing::ScratchFolder scratch_{"morvane-runner"};
  const fs::path& dir_ = scratch_.path();
  std::ostringstream out_, err_;
};

TEST_F(Runner, ExitStatuses) {
  struct Case {
    const char* name;
    const char* script;
    int status;
    const char* errorHas;
  };
  const Case cases[] = {
      {"runs to its end despite failing actions", "ComputeGrand\nListLoad\n", 0, ""},
      {"set of an unknown control", "ListLoad\nset ResultsBox hello\n", 2, "s.morvane:2:"},
      {"set of a value control without a number", "\n# note\nset SadlerButton on\n", 2,
       "s.morvane:3:"},
      {"answer with nothing to answer", "answer\n", 2, "s.morvane:1:"},
      {"call without a name", "call\n", 2, "s.morvane:1:"},
      {"a figure line without a figure number", "figure\nListLoad\n", 2, "s.morvane:1:"},
      {"a figure line with figure 0", "figure 0\nListLoad\n", 2, "s.morvane:1:"},
      {"an answer left unused", "answer nothing.txt\nListLoad\n", 3, "still queued"},
      {"a cancel left unused", "answer cancel\n", 3, "still queued"},
      // An option where a path is expected: its path was forgotten.
      {"export-tps with its path forgotten", "export-tps coordinates=superimposed\n", 2,
       "s.morvane:1: export-tps needs a file path where \"coordinates=superimposed\" stands: a "
       "word with \"=\" is an option, never a path"},
      {"import with its path forgotten", "import format=tps\n", 2,
       "s.morvane:1: import needs a file path where \"format=tps\" stands"},
      {"import with a classifier's path forgotten", "import a.tps classifier=split=_\n", 2,
       "s.morvane:1: import needs a file path where \"split=_\" stands"},
      {"answer with an option", "answer coordinates=superimposed\nSaveResults\n", 2,
       "s.morvane:1: answer needs a file path where \"coordinates=superimposed\" stands"},
      {"export-morphospace with its path forgotten", "export-morphospace loadings=l.csv\n", 2,
       "s.morvane:1: export-morphospace needs the path of the scores' CSV file first"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(run(c.script), c.status);
    EXPECT_NE(err_.str().find(c.errorHas), std::string::npos) << err_.str();
  }
  EXPECT_FALSE(fs::exists(dir_ / "coordinates=superimposed"));
}

TEST_F(Runner, BadLineStopsBeforeAnythingRuns) {
  EXPECT_EQ(run("ListLoad\nset BootBox many\n"), morvane::kBatchBadScript);
  EXPECT_EQ(out_.str(), "");
}

TEST_F(Runner, UnreadableScript) {
  morvane::BatchOptions options;
  options.script = (dir_ / "none.morvane").string();
  EXPECT_EQ(morvane::runBatch(options, out_, err_), morvane::kBatchBadScript);
}

TEST_F(Runner, ControlTextsAreSplitAtLineBreaks) {
  // "Clear" writes "\n \n \n" (four lines: empty, blank, blank, empty) into
  // three boxes, in the fixed order; the line is echoed without its blanks.
  ASSERT_EQ(run("  Clear  \nnonsense\n"), 0);
  EXPECT_EQ(out_.str(), "== Clear\n-- ResultsBox\n\n \n \n\n-- end\n-- NameBox1\n\n \n \n\n-- end\n"
                        "-- NameBox2\n\n \n \n\n-- end\n"
                        "== nonsense\nmsgbox: Fell through Case statement in Switchyard\n");
}

TEST_F(Runner, WorkingFolderIsTheScriptsFolder) {
  std::ofstream(dir_ / "g.txt") << "0 0 1 0 1 1 3\n0 0 2 0 2 2 5\n";
  ASSERT_EQ(run("answer g.txt\nLoadData\n"), 0);
  EXPECT_NE(out_.str().find("Successful load of File: g.txt"), std::string::npos) << out_.str();
  EXPECT_EQ(fs::current_path(), fs::canonical(dir_));
}

// A figure line points the next step at that figure, or at figure 1 when it
// does not exist; figure exports without the drawing library are errors the
// session reports and goes on from.
TEST_F(Runner, FigureLinesAndFigureExports) {
  ASSERT_EQ(run("figure 5\ncall setsymbolfill gca 1\nanswer f.svg\ncall exportFigure svg\n"
                "call exportFigure pdf\n"),
            0)
      << err_.str();
  const std::string out = out_.str();
  // Figure 5 does not exist: the styling acts on figure 1, quietly.
  EXPECT_EQ(out.rfind("== call setsymbolfill gca 1\n== call exportFigure svg\n"
                      "console: Figure files cannot be written: the drawing library is not "
                      "available.\n",
                      0),
            0u)
      << out;
  EXPECT_NE(out.find("console: A figure is written as eps, svg or png, not \"pdf\""),
            std::string::npos)
      << out;
  EXPECT_FALSE(fs::exists(dir_ / "f.svg"));
}

// The morphospace refuses what it cannot show, in the window's words, and the
// session goes on.
TEST_F(Runner, TheMorphospaceRefusesWhatItCannotShow) {
  std::ofstream(dir_ / "two.txt") << "0 0 1 0 1 1 3\n0 0 2 0 2 3 5\n";
  std::ofstream(dir_ / "four.txt") << "0 0 1 0 1 1 0 1 3\n0 0 2 0 2 3 0 2 5\n";
  ASSERT_EQ(run("morphospace\nanswer two.txt\nLoadData\nmorphospace\nanswer four.txt\n"
                "LoadData\nmorphospace\nexport-morphospace none/at/all/s.csv\n"),
            0)
      << err_.str();
  const std::string out = out_.str();
  for (const char* said :
       {"console: The morphospace needs loaded groups; none is loaded",
        "console: The morphospace needs at least three specimens in all; 2 loaded",
        "console: Group 2 has 9 columns where group 1 has 7; all groups need the same landmarks"}) {
    EXPECT_NE(out.find(said), std::string::npos) << said << "\n" << out;
  }
  EXPECT_EQ(run("answer four.txt\nLoadData\nanswer four.txt\nLoadData\nmorphospace pcs=1,9\n"), 0);
  EXPECT_NE(out_.str().find("console: The morphospace has "), std::string::npos) << out_.str();
  EXPECT_NE(out_.str().find("there is no PC9"), std::string::npos) << out_.str();
}

// The comparisons of disparity from their script lines: a report that
// repeats with the seed whatever the threads, figure 5 drawn, and bad input
// refused in words, the run going on.
TEST_F(Runner, TheComparisonsRunFromTheirLinesAndRefuseBadInput) {
  const std::string apes = std::string(MORVANE_EXAMPLES_DIR) + "/data/apes/groups.chain";
  const std::string script = "answer " + apes +
                             "\nLoadFileList\ncompare-disparity permutations=99\n"
                             "rarefy-specimens metric=mpd draws=40 sizes=3,5\n";
  morvane::BatchOptions options;
  options.seed = 7;
  options.threads = 1;
  ASSERT_EQ(run(script, options), 0) << err_.str();
  const std::string once = out_.str();
  EXPECT_NE(once.find("== compare-disparity permutations=99\n-- ResultsBox\n"), std::string::npos)
      << once;
  EXPECT_NE(once.find("Holm"), std::string::npos) << once;
  EXPECT_NE(once.find("== rarefy-specimens metric=mpd draws=40 sizes=3,5\n-- ResultsBox\n"),
            std::string::npos)
      << once;
  options.threads = 2;
  ASSERT_EQ(run(script, options), 0) << err_.str();
  EXPECT_EQ(out_.str(), once);

  std::ofstream(dir_ / "two.txt") << "0 0 1 0 1 1 3\n0 0 2 0 2 3 5\n";
  std::ofstream(dir_ / "three.txt") << "0 0 1 0 1 1 3\n0 0 2 0 2 3 5\n0 0 3 0 2 2 4\n";
  ASSERT_EQ(run("compare-disparity\nanswer three.txt\nLoadData\ncompare-disparity\n"
                "answer two.txt\nLoadData\nrarefy-specimens\n",
                options),
            0)
      << err_.str();
  const std::string out = out_.str();
  for (const char* said :
       {"== compare-disparity\nconsole: The comparison of disparity needs loaded groups; none is "
        "loaded\n",
        "== compare-disparity\nconsole: The comparison of disparity among groups needs at least "
        "two groups; 1 loaded\n",
        "== rarefy-specimens\nconsole: The specimen rarefaction of disparity needs at least three "
        "specimens in every group; group 2 has 2\n"}) {
    EXPECT_NE(out.find(said), std::string::npos) << said << "\n" << out;
  }
  // Lines it cannot read stop the script before it runs.
  for (const std::string bad : {"compare-disparity permutations=0\n", "rarefy-specimens sizes=1\n",
                                "rarefy-specimens draws=2.5\n"}) {
    SCOPED_TRACE(bad);
    EXPECT_EQ(run(bad), morvane::kBatchBadScript);
  }
}

// The example of missing landmarks runs: the estimation report lists what
// the import estimated, and the bootstraps and the permutation test say that
// they estimated it again in every replicate.
TEST_F(Runner, TheMissingLandmarksExampleEstimatesAgainInEveryReplicate) {
  morvane::BatchOptions options;
  options.script = std::string(MORVANE_EXAMPLES_DIR) + "/apes_missing.morvane";
  options.seed = 1;
  ASSERT_EQ(morvane::runBatch(options, out_, err_), 0) << err_.str();
  const std::string out = out_.str();
  EXPECT_NE(out.find("gorf_missing.tps (thin-plate spline):\n  specimen 3: landmark 6\n"
                     "  specimen 8: landmarks 1, 2\n  specimen 15: landmark 4\n"
                     "  specimen 22: landmarks 5, 7, 8\ngorm.txt: every landmark measured\n"),
            std::string::npos)
      << out;
  const std::string again =
      "7 landmarks of 4 specimens were estimated (thin-plate spline), again in every replicate";
  int said = 0;
  for (std::size_t at = out.find(again); at != std::string::npos; at = out.find(again, at + 1)) {
    ++said;
  }
  EXPECT_EQ(said, 3) << out;
}

// The replicates line says only whether figure 6 is drawn: what the runner
// prints is the same with it, and a line it cannot read stops the script.
TEST_F(Runner, TheReplicatesLineChangesNoReport) {
  const std::string apes = std::string(MORVANE_EXAMPLES_DIR) + "/data/apes/groups.chain";
  const std::string steps = "BootRMSMean\nFooteNNModel\ncompare-disparity permutations=99\n"
                            "rarefy-specimens draws=40 sizes=3\n";
  morvane::BatchOptions options;
  options.seed = 3;
  ASSERT_EQ(run("answer " + apes + "\nLoadFileList\nComputeGrand\n" + steps, options), 0)
      << err_.str();
  const std::string plain = out_.str();
  ASSERT_EQ(run("answer " + apes + "\nLoadFileList\nComputeGrand\nreplicates on\n" + steps +
                    "replicates off\n",
                options),
            0)
      << err_.str();
  EXPECT_EQ(out_.str(), plain);
  for (const std::string bad : {"replicates\n", "replicates yes\n", "replicates on off\n"}) {
    SCOPED_TRACE(bad);
    EXPECT_EQ(run(bad), morvane::kBatchBadScript);
    EXPECT_NE(err_.str().find("replicates needs on or off"), std::string::npos) << err_.str();
  }
}

TEST_F(Runner, PlotsWithoutTheDrawingLibraryFail) {
  morvane::BatchOptions options;
  options.plotsDir = (dir_ / "plots").string();
  EXPECT_EQ(run("ListLoad\n", options), morvane::kBatchFailed);
  EXPECT_NE(err_.str().find("drawing library"), std::string::npos);
}

// The import and export lines: options checked when the script is read, the
// work done through the program's functions, a failure an error dialog line.
TEST_F(Runner, ImportAndExportLines) {
  for (const std::string bad : {"import\n", "import a.tps split\n", "import a.tps size=3\n",
                                "export-tps\n", "export-tps a b\n"}) {
    SCOPED_TRACE(bad);
    EXPECT_EQ(run(bad), morvane::kBatchBadScript);
  }
  std::ofstream(dir_ / "a.tps") << "LM=3\n0 0\n1 0\n0 1\nID=x_1\nLM=3\n0 0\n2 0\n0 1\nID=y_1\n";
  ASSERT_EQ(run("import a.tps split=_\nexport-tps out/b.tps\nimport missing.tps\n"), 0);
  const std::string out = out_.str();
  EXPECT_NE(out.find("== import a.tps split=_\n-- ResultsBox\n"), std::string::npos) << out;
  EXPECT_NE(out.find("== export-tps out/b.tps\nerrordlg: "), std::string::npos) << out;
  EXPECT_NE(out.find("== import missing.tps\nerrordlg: Cannot open "), std::string::npos) << out;
  fs::create_directories(dir_ / "out");
  ASSERT_EQ(run("import a.tps\nexport-tps out/b.tps\n"), 0);
  EXPECT_NE(out_.str().find("console: Exported 1 group, 2 specimens, to b.tps"), std::string::npos)
      << out_.str();
  EXPECT_TRUE(fs::exists(dir_ / "out" / "b.tps"));

  // Negative numbers: missing landmarks, unless the script says otherwise.
  std::ofstream(dir_ / "c.tps") << "LM=3\n-1 0\n1 0\n0 1\n";
  ASSERT_EQ(run("import c.tps\nimport c.tps negative=coordinates\n"), 0);
  EXPECT_NE(out_.str().find("== import c.tps\nerrordlg: c.tps line 2: expected landmark 1 of "
                            "specimen 1 to be placed"),
            std::string::npos)
      << out_.str();
  EXPECT_NE(out_.str().find("== import c.tps negative=coordinates\n-- ResultsBox\n"),
            std::string::npos)
      << out_.str();

  // Estimated on import, and listed by estimation-report.
  std::ofstream(dir_ / "d.tps")
      << "LM=4\n0 0\n1 0\n1 1\n0 1\nID=a\nLM=4\n0 0\n2 0\n2 2.1\n0 2\nID=b\n"
         "LM=4\n0 0\n3 0.1\n3 3\n0 3\nID=c\nLM=4\n0 0\n-1 -1\n4 4\n0 4\nID=d\n";
  EXPECT_EQ(run("estimation-report now\n"), morvane::kBatchBadScript);
  ASSERT_EQ(run("estimation-report\nimport a.tps\nestimation-report\nimport d.tps estimate=spline\n"
                "estimation-report\n"),
            0);
  EXPECT_NE(out_.str().find("== estimation-report\n-- ResultsBox\nEstimated landmarks: no group "
                            "is loaded\n"),
            std::string::npos)
      << out_.str();
  EXPECT_NE(out_.str().find("Estimated landmarks: none; every landmark of the 1 group was "
                            "measured\n\na.tps: every landmark measured\n"),
            std::string::npos)
      << out_.str();
  EXPECT_NE(out_.str().find("Estimated landmarks: 1 landmark of 1 specimen in 1 of 2 groups, "),
            std::string::npos)
      << out_.str();
  EXPECT_NE(out_.str().find("\nd.tps (thin-plate spline):\n  specimen 4: landmark 2\n"),
            std::string::npos)
      << out_.str();
}

// With an output folder, every file the script saves lands there (save
// dialogs, export-tps, the EPS dialog), while files are still read beside
// the script; the script's folder keeps what it held, and the printed
// session is the same.
TEST_F(Runner, AnOutputFolderTakesWhatTheScriptSaves) {
  std::ofstream(dir_ / "g.txt") << "0 0 1 0 1 1 3\n0 0 2 0 2 2 5\n";
  std::ofstream(dir_ / "results.txt") << "the original\n";
  fs::create_directories(dir_ / "sub");
  const std::string script = "answer g.txt\nLoadData\nanswer results.txt\nSaveResults\n"
                             "answer sub/list.txt\nSaveGroupList\nexport-tps g.tps\n"
                             "answer /dev/null/absolute.txt\nSaveResults\n";
  ASSERT_EQ(run(script), 0);
  const std::string inPlace = out_.str();
  std::ofstream(dir_ / "results.txt") << "the original\n";
  fs::remove(dir_ / "g.tps");
  fs::remove(dir_ / "sub" / "list.txt");

  morvane::BatchOptions options;
  options.outputDir = (dir_ / "replay" / "out").string();  // made when missing, and
  ASSERT_EQ(run(script, options), 0);                      // its sub/ for the save
  EXPECT_EQ(out_.str(), inPlace);
  const fs::path out = dir_ / "replay" / "out";
  std::ifstream saved(out / "results.txt");
  const std::string text((std::istreambuf_iterator<char>(saved)), std::istreambuf_iterator<char>());
  EXPECT_NE(text.find("Successful load of File: g.txt"), std::string::npos) << text;
  EXPECT_TRUE(fs::exists(out / "g.tps"));
  EXPECT_TRUE(fs::exists(out / "sub" / "list.txt"));
  std::ifstream original(dir_ / "results.txt");
  std::string first;
  std::getline(original, first);
  EXPECT_EQ(first, "the original");
  EXPECT_FALSE(fs::exists(dir_ / "g.tps"));
  EXPECT_FALSE(fs::exists(dir_ / "sub" / "list.txt"));
}

TEST_F(Runner, AnOutputFolderThatCannotBeMadeFails) {
  std::ofstream(dir_ / "file") << "x";
  morvane::BatchOptions options;
  options.outputDir = (dir_ / "file" / "out").string();
  EXPECT_EQ(run("ListLoad\n", options), morvane::kBatchFailed);
  EXPECT_NE(err_.str().find("cannot make the output folder"), std::string::npos) << err_.str();
  EXPECT_EQ(out_.str(), "");
}

// The progress line goes to the error stream of a terminal only, and is
// wiped when the replicates are done; the output stays the same.
TEST_F(Runner, AProgressLineOnlyWhenAsked) {
  std::ofstream(dir_ / "g.txt") << "0 0 1 0 1 1 0 1 3\n0 0 1.1 0 1 1 0 1 5\n0 0.1 1 0 1 1.2 0 1 4\n";
  const std::string script = "answer g.txt\nLoadData\nBootRMSMean\n";
  morvane::BatchOptions quiet;
  quiet.seed = 3;
  ASSERT_EQ(run(script, quiet), 0);
  const std::string plain = out_.str();
  EXPECT_EQ(err_.str(), "");
  morvane::BatchOptions shown = quiet;
  shown.showProgress = true;
  ASSERT_EQ(run(script, shown), 0);
  EXPECT_EQ(out_.str(), plain);
  const std::string line = err_.str();
  ASSERT_FALSE(line.empty());
  EXPECT_EQ(line.back(), '\r');  // wiped at the end
  EXPECT_EQ(line.find('\n'), std::string::npos);
}

// No save of a session replaces the script being played, by any of its
// names; the save is refused and the run goes on.
TEST_F(Runner, ASaveNeverReplacesTheScript) {
  fs::create_symlink("s.morvane", dir_ / "link.morvane");
  for (const char* name : {"s.morvane", "link.morvane", "./sub/../s.morvane"}) {
    SCOPED_TRACE(name);
    const std::string script = std::string("answer ") + name + "\nSaveResults\nListLoad\n";
    EXPECT_EQ(run(script), 0);
    EXPECT_NE(out_.str().find("it is the session script being played"), std::string::npos)
        << out_.str();
    EXPECT_NE(out_.str().find("== ListLoad"), std::string::npos) << out_.str();
    std::ifstream in(dir_ / "s.morvane", std::ios::binary);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), script);
  }
}

// A UTF-8 byte-order mark in front of a text file reads as if it were not
// there, in every format: the same session over the same files, one of them
// with the mark, prints the same, and the mark shows nowhere.
TEST_F(Runner, AByteOrderMarkInFrontOfAFileChangesNothing) {
  struct Case {
    const char* format;
    const char* file;  // the file given the mark
    const char* script;
    const char* reads;  // what the session prints when it read the file
  };
  const Case cases[] = {
      {"session script", "s.morvane", "ListLoad\n", "== ListLoad\n"},
      {"chain file", "groups.chain", "answer groups.chain\nLoadFileList\nListLoad\n", "pongom.txt"},
      {"table", "gorf.txt", "answer gorf.txt\nLoadData\n", "Successful load of File: gorf.txt"},
      {"length protocol", "lengths.txt",
       "answer groups.chain\nLoadFileList\nComputeGrand\nanswer lengths.txt\nLoadProtocol\n",
       "lengths.txt"},
      {"subclade file", "subclades.txt",
       "answer groups.chain\nLoadFileList\nanswer subclades.txt\nLoadSubClade\n", "Pan and Pongo"},
      {"TPS", "gorf_missing.tps", "import gorf_missing.tps estimate=spline\nListLoad\n",
       "gorf_missing.tps"},
      {"NTS", "plain.nts", "import plain.nts\nListLoad\n", "plain.nts"},
      {"MorphoJ", "quoted_comma.csv", "import quoted_comma.csv\nListLoad\n", "quoted_comma.csv"},
  };
  const fs::path landmarkFiles = fs::path(MORVANE_EXAMPLES_DIR) / "../tests/data/landmark_files";
  for (const Case& c : cases) {
    SCOPED_TRACE(c.format);
    std::string printed[2];
    for (const bool marked : {false, true}) {
      const fs::path folder = dir_ / c.format / (marked ? "marked" : "plain");
      fs::create_directories(folder);
      fs::copy(fs::path(MORVANE_EXAMPLES_DIR) / "data/apes", folder);
      fs::copy(landmarkFiles, folder);
      std::ofstream(folder / "s.morvane", std::ios::binary) << c.script;
      if (marked) {
        std::ifstream in(folder / c.file, std::ios::binary);
        const std::string text{std::istreambuf_iterator<char>(in), {}};
        in.close();
        std::ofstream(folder / c.file, std::ios::binary) << "\xEF\xBB\xBF" << text;
      }
      morvane::BatchOptions options;
      options.script = (folder / "s.morvane").string();
      out_.str("");
      err_.str("");
      EXPECT_EQ(morvane::runBatch(options, out_, err_), morvane::kBatchOk) << err_.str();
      printed[marked ? 1 : 0] = out_.str() + err_.str();
    }
    EXPECT_NE(printed[0].find(c.reads), std::string::npos) << printed[0];
    EXPECT_EQ(printed[1], printed[0]);
    EXPECT_EQ(printed[1].find("\xEF\xBB\xBF"), std::string::npos) << printed[1];
  }
}

// A script is read line by line as it plays, never held as steps all at
// once: 300 000 lines of one letter (600 KB) play within a memory cap below
// the 74 MB their steps took held together.
TEST_F(Runner, AScriptOfManyLinesPlaysInBoundedMemory) {
  if (!morvane::testing::kAddressSpaceCapped) GTEST_SKIP() << "no memory cap under a sanitizer";
  std::string script;
  for (int i = 0; i < 300000; ++i) script += "a\n";
  const morvane::testing::CappedEnd end = morvane::testing::runCapped(48, [&] {
    std::ostream nowhere(nullptr);
    morvane::BatchOptions options;
    options.seed = 1;
    const int status = morvane::playScript(script, "s.morvane", options, nowhere, nowhere, {},
                                           morvane::PlayRecord{dir_.string(), {}, nullptr});
    if (status != morvane::kBatchOk) throw std::runtime_error("did not play");
  });
  EXPECT_EQ(end, morvane::testing::CappedEnd::kReturned);
}

// A line longer than a data file's longest is refused with the script's
// name and its number before it is parsed (whose words took nine times the
// line's size), and nothing of the script runs.
TEST_F(Runner, ALineTooLongIsRefusedBeforeItIsParsed) {
  const std::string script =
      "ListLoad\nanswer " + std::string(morvane::kMaxLineBytes, 'x') + "\nListLoad\n";
  std::ostringstream out, err;
  morvane::BatchOptions options;
  options.seed = 1;
  EXPECT_EQ(morvane::playScript(script, "s.morvane", options, out, err, {},
                                morvane::PlayRecord{dir_.string(), {}, nullptr}),
            morvane::kBatchBadScript);
  EXPECT_NE(
      err.str().find("s.morvane:2: expected a line of at most 16 MiB, found a longer one"),
      std::string::npos)
      << err.str().substr(0, 300);
  EXPECT_EQ(out.str().find("== ListLoad"), std::string::npos);
}

}  // namespace
