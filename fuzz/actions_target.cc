// SPDX-License-Identifier: GPL-3.0-or-later
// The action-sequence target: the bytes choose, one step at a time, actions
// of the switchyard, the session runner's own lines, the values of the
// controls and the answers of the file dialogs, and run them through a
// session as the runner does, over the ape data and a few broken files. After
// every step the analysis state is checked against its own rules, and the
// folder that the steps write to for stray temporary files.
//
// Replicate counts are kept to the smallest (BootBox 1 or 2, a few
// permutations and draws), so that a sequence takes milliseconds.
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <limits>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "app/headless_ui.h"
#include "app/script_lines.h"
#include "app/session.h"
#include "app/switchyard.h"
#include "disparity/bootstrap.h"
#include "files/text_file.h"
#include "files/tps_file.h"
#include "fuzz/targets.h"
#include "platform/error.h"
#include "platform/random.h"

#ifndef MORVANE_FUZZ_APES_DIR
#error "MORVANE_FUZZ_APES_DIR names the folder of the ape data"
#endif

namespace morvane::fuzz {
namespace {
namespace fs = std::filesystem;

// Reports a broken rule by throwing BrokenPromise, which ends the sequence. Near the end of
// actions, the history of the steps taken is added to its message.
void require(bool kept, const std::string& what) {
  if (!kept) throw BrokenPromise(what);
}

// The bytes as a stream of choices; zeros past the end.
class Choices {
 public:
  // Holds a view, not a copy, so the caller's bytes must outlive the Choices.
  explicit Choices(std::string_view bytes) : bytes_(bytes) {}
  // True while unread bytes remain. The step loop stops on it, so the zeros past the end only
  // matter for choices made inside a step that has already begun.
  bool more() const { return at_ < bytes_.size(); }
  // Takes the next byte and returns its remainder modulo n, or 0 once the bytes are used up. For
  // example, byte 0xFF (255) with n = 20 gives 15. n must be positive.
  std::size_t below(std::size_t n) {
    const auto b = at_ < bytes_.size() ? static_cast<unsigned char>(bytes_[at_++]) : 0u;
    return b % n;
  }
  // Indexes the list with the next choice, so the list must not be empty. A zero byte, or the end
  // of the bytes, always picks the first entry.
  template <class T>
  const T& pick(const std::vector<T>& from) {
    return from[below(from.size())];
  }

 private:
  // The bytes are read from the front, one per choice, through at_.
  std::string_view bytes_;
  std::size_t at_ = 0;
};

// The folder the sequences work in, made once per process: a copy of the ape
// data (so that nothing a step does can touch the examples), the broken
// files beside it, and out/, where everything is written, emptied before
// every sequence.
struct Workplace {
  // root is the scratch folder. apes is its copy of the ape data and out is where the save dialogs
  // and exports write.
  fs::path root, apes, out;
  explicit Workplace(const fs::path& r) : root(r), apes(r / "apes"), out(r / "out") {}
  // The destructor removes the whole of root, so a second owner of the same folder is ruled out.
  Workplace(const Workplace&) = delete;
  Workplace& operator=(const Workplace&) = delete;
  // Takes an error_code so that a failed removal at process exit throws nothing.
  ~Workplace() {
    std::error_code ec;
    fs::remove_all(root, ec);
  }
};

// Binary mode writes the bytes exactly as given, so the \r\n of crlf.chain reaches the disk
// unchanged.
void writeBytes(const fs::path& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary) << bytes;
}

// Two function-local statics, each initialised once on first call, in this order. The first makes
// a uniquely named folder and the second fills it, so each later call only returns the folder.
const Workplace& workplace() {
  static const Workplace kPlace([] {
    std::string pattern = (fs::temp_directory_path() / "morvane-fuzz-XXXXXX").string();
    // mkdtemp replaces the XXXXXX of the buffer in place, hence pattern.data(). If it fails, the
    // target stops with a broken rule.
    require(mkdtemp(pattern.data()) != nullptr, "cannot make a scratch folder");
    return fs::path(pattern);
  }());
  static const bool kFilled = [] {
    const Workplace& w = kPlace;
    fs::create_directories(w.apes);
    fs::create_directories(w.out);
    // A folder with a text file's name, so that opening it or saving to it meets a directory where
    // a file is expected.
    fs::create_directories(w.root / "folder.txt");
    // Copies each entry of the ape folder into apes/, so that steps reading or writing there never
    // touch the originals.
    for (const auto& entry : fs::directory_iterator(MORVANE_FUZZ_APES_DIR)) {
      fs::copy_file(entry.path(), w.apes / entry.path().filename());
    }
    // Seventeen numbers to a line, the width of an ape group row (eight landmarks and a trailing
    // number). The broken files reuse it to fill out their otherwise odd rows.
    const std::string row17 = "1 2 3 4 5 6 7 8 9 10 11 12 13 14 15 16 17\n";
    // Each file aims at one kind of bad input. Examples are words among numbers, rows of unequal
    // length, no rows, NaN and infinite values, values near the largest double, and identical zero
    // coordinates. Others are a single specimen, rows too narrow or of even width, chains naming
    // missing or non-text files, and odd subclade, protocol, target, TPS, NTS and CSV contents.
    const std::vector<std::pair<std::string, std::string>> broken = {
        {"words.txt", "1 2 3\nfoo bar\n"},
        {"ragged.txt", "1 2 3 4 5\n1 2 3\n"},
        {"empty.txt", ""},
        {"nan.txt", "nan 1 2 3 4 5 6 7 8 9 10 11 12 13 14 15 16\n" + row17 + row17},
        {"inf.txt", "inf 1 2 3 4 5 6 7 8 9 10 11 12 13 14 -inf 16\n" + row17},
        {"huge.txt", "1e308 -1e308 1e308 1e308 -1e308 1e308 1e308 1e308 -1e308 1e308 1e308 "
                     "1e308 1e308 1e308 1e308 1e308 1e308\n" +
                         row17 + row17},
        {"flat.txt", "0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 1\n0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 1\n"},
        {"one.txt", row17},
        {"narrow.txt", "1 2 3 4 5\n2 3 4 5 6\n3 5 4 6 7\n"},
        {"even.txt", "1 2 3 4\n2 3 4 5\n"},
        {"bad.chain", "narrow.txt\nnowhere.txt\n../apes/gorf.txt\nwords.txt\n"},
        {"crlf.chain", "../apes/gorm.txt\r\n../apes/panf.txt\r\n\r\n../apes/panm.txt\r\n"},
        {"subclades_bad.txt", "2\nA\nB\n1 1\n2 7\n1 nan\n"},
        {"subclades_far.txt", "2\nA\nB\n1 1\n2 1\n3 2\n4 2\n5 2\n6 2\n7 2\n8 1\n"},
        {"subclades_one.txt", "1\nAll\n1 1\n2 1\n3 1\n4 1\n5 1\n6 1\n"},
        {"protocol_far.txt", "1 1 99\n"},
        {"protocol_half.txt", "1 1.5 2\n2 3 4\n"},
        {"protocol_same.txt", "1 2 2\n"},
        {"targets_odd.txt", "nan\ninf\n-1\n1e308\n0\n-0\n"},
        {"bad.tps", "LM=2\n1 2\n"},
        {"scaled.tps", "LM=3\n1 2\n3 4\n5 7\nSCALE=1e300\nID=a\nLM=3\n1 2\n3 4\n5 6\nID=b\n"
                       "LM=3\n2 2\n3 5\n5 6\nID=b\n"},
        {"twins.tps", "LM=3\n1 1\n1 1\n1 1\nID=x:1\nLM=3\n1 1\n1 1\n1 1\nID=y:1\n"},
        {"classes.csv", "gorf 1,A\ngorf 2,B\n"},
        {"bad.nts", "1 2 4 0 DIM=2\n1 2 3 4\n"},
        {"small.csv", "id,x1,y1,x2,y2,x3,y3\na,0,0,1,0,0,1\nb,0,0,1,0.1,0,1\nc,NA,0,1,0,0,1.2\n"},
    };
    // Written into root, beside apes/ rather than inside it.
    for (const auto& [name, bytes] : broken) writeBytes(w.root / name, bytes);
    return true;
  }();
  (void)kFilled;
  return kPlace;
}

// Files offered to the open dialogs; a save dialog given one of these
// answers writes to the file of that name in out/ instead.
std::vector<FileChoice> openChoices() {
  // Touching the workplace first makes sure the files exist before any path to them is listed.
  const Workplace& w = workplace();
  std::vector<FileChoice> out;
  const std::string apes = w.apes.string() + "/", root = w.root.string() + "/";
  for (const char* name :
       {"gorf.txt", "gorm.txt", "panf.txt", "panm.txt", "pongof.txt", "pongom.txt", "groups.chain",
        "subclades.txt", "lengths.txt", "targets.txt", "gorf_missing.tps"}) {
    // The first six entries are the six ape group files. Case 8 of actions relies on this order
    // when it picks among opens[0..5].
    out.push_back({apes, name});
  }
  for (const char* name :
       {"words.txt",         "ragged.txt",        "empty.txt",         "nan.txt",
        "inf.txt",           "huge.txt",          "flat.txt",          "one.txt",
        "narrow.txt",        "even.txt",          "bad.chain",         "crlf.chain",
        "subclades_bad.txt", "subclades_far.txt", "subclades_one.txt", "protocol_far.txt",
        "protocol_half.txt", "protocol_same.txt", "targets_odd.txt",   "nowhere.txt",
        "folder.txt"}) {
    // nowhere.txt is never written and folder.txt is a folder, so these two answers meet a missing
    // file and a directory.
    out.push_back({root, name});
  }
  // A file in a folder that does not exist.
  out.push_back({root + "no-such-folder/", "gorf.txt"});
  return out;
}

// What the runner's own lines may say, as written after their first word.
const std::vector<std::string> kImports = {
    "apes/gorf_missing.tps estimate=spline",
    "apes/gorf_missing.tps estimate=regression split=:",
    "apes/gorf_missing.tps",
    "apes/gorf_missing.tps negative=coordinates",
    "apes/gorf_missing.tps classifier=classes.csv estimate=spline",
    "scaled.tps",
    "twins.tps split=: estimate=regression",
    "bad.tps",
    "bad.nts",
    "small.csv estimate=spline",
    "small.csv missing-code=0",
    "apes/gorf.txt format=morphoj",
    "nowhere.tps",
    "apes/gorf_missing.tps format=nts",
};
// Small counts (1 to 5 permutations, 1 or 2 draws) keep a step to milliseconds. Out-of-range
// options such as sizes=3,50 are left for the runner to refuse or handle.
const std::vector<std::string> kCompareDisparity = {"permutations=1", "metric=sv permutations=2",
                                                    "metric=mpd permutations=3", "permutations=5"};
// The draws and sizes of each text are kept small, for the same reason.
const std::vector<std::string> kRarefySpecimens = {
    "draws=1 sizes=3", "metric=mpd draws=2 sizes=2,3", "draws=1 sizes=3,50",
    "metric=sv draws=2 sizes=4"};
// Includes principal components past any group's width (40,41) and the same component twice (1,1).
const std::vector<std::string> kMorphospace = {
    "", "pcs=1,3 hulls=on ellipses=on", "pcs=2,1 flip-x=on flip-y=on", "pcs=40,41", "pcs=1,1"};
// Includes a group that is never loaded, an enormous score, a zero magnification and a huge one.
const std::vector<std::string> kDeformationGrid = {"",
                                                   "group=2 magnification=3",
                                                   "pc=1 score=0.1",
                                                   "group=99",
                                                   "pc=9 score=1e300",
                                                   "magnification=0",
                                                   "pc=2 score=-0.05 magnification=1e9"};
// Two of the targets cannot be written: a folder that does not exist, and the folder named
// folder.txt.
const std::vector<std::string> kExportTps = {
    "out/export.tps", "out/export.tps coordinates=superimposed", "out/export.tps missing=marked",
    "no-such-folder/export.tps", "folder.txt"};
// View option texts for case 17, from none to several switched on at once.
const std::vector<std::string> kView = {"", "scale=on legend=on",
                                        "numbers=on means-on-top=on annotations=on"};
// Whole numbers in and out of range, and texts that are not whole numbers; namesLoadedGroup sorts
// them.
const std::vector<std::string> kActiveTexts = {"1",   "2",   "3",   "6", "0",   "-1",  "7",
                                               "1e9", "nan", "abc", "",  "1.5", "2 3", "inf"};
// Mostly 1 and 2, the smallest replicate counts. The rest are zero, negative, fractional, NaN,
// huge and infinite values that the box must cope with.
const std::vector<double> kBootBox = {
    1, 1, 2, 0, -1, 0.5, std::nan(""), 1e12, -1e300, std::numeric_limits<double>::infinity()};
// Values for the two method buttons, including ones that are neither 0 nor 1.
const std::vector<double> kSwitches = {0, 1, -1, 2, std::nan(""), 1e300};

// The functions of the table that the runner's lines call, with odd texts.
const std::vector<std::string> kFunctions = {kCompareDisparityFunction, kRarefySpecimensFunction,
                                             kMorphospaceFunction,      kDeformationGridFunction,
                                             kExportTpsFunction,        kExportMorphospaceFunction,
                                             kEstimationReportFunction, kImportFunction,
                                             "MorvaneSaveBox",          "landmarkRarefaction"};
// Numbers, texts and the Empty value, mixed freely as 0 to 2 arguments of a call.
const std::vector<Value> kArguments = {Value(0.0),
                                       Value(-1.0),
                                       Value(std::nan("")),
                                       Value(1.0),
                                       Value(1e300),
                                       Value(std::string()),
                                       Value(std::string("permutations=0")),
                                       Value(std::string("draws=0")),
                                       Value(std::string("sizes=1")),
                                       Value(std::string("metric=xx")),
                                       Value(std::string("ResultsBox")),
                                       Value(std::string("pcs=0,1")),
                                       Value(std::string("group=-3")),
                                       Value(Empty{})};

// The actions that take a group number from a box: they run for a loaded
// group or are refused.
const std::set<std::string> kOneGroupActions = {
    "GroupMtoGrandM", "DistanceWGroup", "PairDistBet",    "ShowData1", "FooteNNModelWithin",
    "RarifyOne",      "BootRMSMean",    "BootPartialOne", "TradGroup"};
// PairDistBet is in both sets, so it needs both boxes to name loaded groups.
const std::set<std::string> kTwoGroupActions = {"PairDistBet", "BendingEnergy", "BootBending"};

// The actions with replicates (at least 100 of them, BootBox 1): one a
// sequence, or a sequence would take seconds under the sanitizers.
const std::set<std::string> kReplicateActions = {
    "FooteNNModel",        "FooteNNModelWithin", "FooteNNSize",      "BootCalcHD",
    "BootMeantoGrandMean", "BootPartialMean",    "BootTradMean",     "BootSizeMean",
    "BootSizePartial",     "BootSizeMeanTrad",   "BootDualSizeTrad", "RarifyOne",
    "BootRMSMean",         "BootPartialOne",     "BootBending",      "landmarkRarefaction"};

// True when the text is a whole number from 1 to count. strtod skips leading blanks, and the loop
// allows trailing ones. With count 6: "2" gives true, "1.5" fails the floor test and "2 3" stops
// at the 3. NaN fails the floor test, "inf" exceeds count, "abc" leaves end at the 'a' and "" is
// refused outright.
bool namesLoadedGroup(const std::string& text, int count) {
  char* end = nullptr;
  const double v = std::strtod(text.c_str(), &end);
  while (end != nullptr && (*end == ' ' || *end == '\t')) ++end;
  return !text.empty() && end != nullptr && *end == '\0' && v == std::floor(v) && v >= 1 &&
         v <= count;
}

// The analysis state's own rules.
void checkState(const AnalysisState& s) {
  // Checks are run in order, so a negative count is caught before it is turned into a size.
  require(s.count >= 0, "a negative group count");
  const auto n = static_cast<std::size_t>(s.count);
  // The stored arrays may hold more entries than count, but never fewer.
  require(s.data.size() >= n && s.loaded.size() >= n && s.fname.size() >= n &&
              s.datan.size() >= n && s.datam.size() >= n && s.sizetarget.size() >= n,
          "the group count is more than the groups stored");
  // Only groups below count are checked; entries beyond it are not.
  for (std::size_t g = 0; g < n; ++g) {
    // Each loaded group keeps the rows (datam) and columns (datan) it was loaded with, both in its
    // working data and in its loaded copy.
    require(s.data[g].rows() == s.datam[g] && s.loaded[g].rows() == s.datam[g] &&
                s.data[g].cols() == s.datan[g] && s.loaded[g].cols() == s.datan[g],
            "group " + std::to_string(g + 1) + " is not of the shape it was loaded with");
    // A group may have no estimated landmarks at all. When it has them, there is one list per
    // specimen.
    if (g < s.estimated.size() && !s.estimated[g].empty()) {
      require(s.estimated[g].size() == static_cast<std::size_t>(s.datam[g]),
              "the estimated landmarks of group " + std::to_string(g + 1) +
                  " are not listed per specimen");
      for (const std::vector<int>& specimen : s.estimated[g]) {
        for (const int j : specimen) {
          // Landmark numbers are 1-based, and both columns of each must lie before the trailing
          // column. With datan = 17, j = 8 gives 16 <= 16 and is kept, while j = 9 gives 18 > 16
          // and breaks the rule.
          require(j >= 1 && 2 * j <= s.datan[g] - 1, "an estimated landmark out of the group");
        }
      }
    }
    // Once a grand mean exists, every loaded group must be exactly as wide as it.
    if (s.hasGrandMean()) {
      require(s.data[g].cols() == s.grandmean.size(),
              "the grand mean is not as wide as group " + std::to_string(g + 1));
    }
  }
  // Every subclade counted has a name.
  require(s.SCcount >= 0 && s.SCname.size() >= static_cast<std::size_t>(s.SCcount),
          "subclades without names");
  // Checked only while traditional lengths are active. Each group's lengths then have one column
  // per protocol row plus one, so a ten-row protocol gives eleven columns.
  if (s.tradmorphactive) {
    require(s.tlengths.cols() >= 3, "a length protocol of fewer than three columns");
    for (const Matrix& lengths : s.traddata) {
      require(lengths.cols() == s.tlengths.rows() + 1, "lengths not of the protocol");
    }
  }
}

// Nothing half-written: no temporary file of a write is left anywhere in the
// folder, and a TPS export reads back (the file of an earlier export is
// removed before each export step).
void checkWritten(const Workplace& w, bool exported) {
  // Walks all of root, including apes/ and out/. Any name containing ".morvane-" counts as a
  // leftover temporary file.
  for (const auto& entry : fs::recursive_directory_iterator(w.root)) {
    const std::string name = entry.path().filename().string();
    require(name.find(".morvane-") == std::string::npos, "a temporary file was left: " + name);
  }
  // Only after an export step, and only if the file exists: a refused export that wrote nothing
  // passes.
  if (!exported || !fs::exists(w.out / "export.tps")) return;
  const std::optional<std::string> text = readTextFile((w.out / "export.tps").string());
  require(text.has_value(), "the exported file cannot be read");
  try {
    // Any read error becomes a broken rule. Its text then passes through the handler in actions,
    // which adds the steps taken.
    readTpsKeepingMissing(*text, "export.tps");
  } catch (const Error& e) {
    throw BrokenPromise(std::string("an exported TPS file does not read back: ") + e.what());
  }
}

// A new one for each step, so its fields hold nothing from the step before.
struct Step {
  std::string what;       // what the step did, for the message of a broken rule
  std::string action;     // the switchyard's action, if it was one
  bool exported = false;  // it wrote out/export.tps
};

}  // namespace

// Runs one sequence for the bytes: out/ emptied, a fresh session seeded with 1, then at most 16
// steps. After each step the state, the written files and any refusals are checked.
void actions(std::string_view bytes) {
  const Workplace& w = workplace();
  // Built once per process; the paths do not change between sequences.
  static const std::vector<FileChoice> opens = openChoices();
  // Replicates run on one thread for the whole process, set once before the first sequence.
  static const bool once = [] {
    setReplicateThreads(1);
    return true;
  }();
  (void)once;
  // Empties out/ so that files from an earlier sequence cannot satisfy or break this one's checks.
  for (const auto& entry : fs::directory_iterator(w.out)) fs::remove_all(entry.path());
  // The dialogs change the working folder; the caller gets its own back.
  struct Restore {
    // The folder at entry, put back on every way out of actions, including a thrown BrokenPromise.
    fs::path folder = fs::current_path();
    ~Restore() {
      std::error_code ec;
      fs::current_path(folder, ec);
    }
  } restore;
  // Relative paths in the steps, such as apes/gorf_missing.tps, are read from root.
  fs::current_path(w.root);
  const std::string outFolder = w.out.string() + "/";
  // Empty or absolute paths are returned as they are; others are joined to root and normalised.
  // For example, "out/export.tps" becomes root/out/export.tps.
  const PathResolver fromRoot = [&w](const std::string& p) {
    return p.empty() || p[0] == '/' ? p : (w.root / p).lexically_normal().string();
  };

  // The same bytes replay the same sequence, since the seed only changes through case 17 of the
  // steps.
  Random random(1);
  HeadlessUi ui;
  Session session(ui, random);
  session.start();
  Choices choose(bytes);
  std::vector<std::string> done;
  bool replicatesRun = false;
  // ++steps also runs on continue, so skipped or refused steps still count toward the 16.
  for (int steps = 0; steps < 16 && choose.more(); ++steps) {
    // Reset each step, because a dialog answered in the step before may have changed the folder.
    fs::current_path(w.root);
    Step step;
    // The failure count and a cleared event queue, taken before the step, so the refusal check
    // below sees only what this step caused.
    const int failuresBefore = ui.failures();
    ui.takeEvents();
    try {
      // One byte picks among 20 kinds. Bytes giving 0 to 2 run a switchyard action and 19 loads
      // the ape chain; byte 41, for example, gives 1.
      switch (choose.below(20)) {
        case 0:
        case 1:
        case 2:
          step.action = choose.pick(MorvaneSwitch::actions());
          step.what = step.action;
          // std::exchange returns the old flag and sets it. So only the first replicate action of
          // a sequence runs; later ones are skipped unrecorded and unchecked.
          if (kReplicateActions.contains(step.action) && std::exchange(replicatesRun, true))
            continue;
          session.action(step.action);
          break;
        case 3: {
          const FileChoice& open = choose.pick(opens);
          // An open dialog gets the chosen file, and a save dialog gets the same name inside out/.
          ui.queueAnswer(open, FileChoice{outFolder, open.name});
          step.what = "answer " + open.path();
          break;
        }
        case 4:
          // The next dialog is answered with cancel.
          ui.queueAnswer(std::nullopt);
          step.what = "answer cancel";
          break;
        case 5: {
          // Picks which box to set.
          const std::string tag = choose.below(2) == 0 ? "Active1Box" : "Active2Box";
          const std::string& text = choose.pick(kActiveTexts);
          ui.setString(tag, ControlText::text(text));
          step.what = "set " + tag + " " + text;
          break;
        }
        case 6: {
          // The next replicate count, which may be zero, negative, NaN or infinite.
          const double v = choose.pick(kBootBox);
          ui.setValue("BootBox", v);
          step.what = "set BootBox " + std::to_string(v);
          break;
        }
        case 7: {
          // Picks which method button to set.
          const std::string tag = choose.below(2) == 0 ? "SadlerButton" : "GaussianButton";
          const double v = choose.pick(kSwitches);
          ui.setValue(tag, v);
          step.what = "set " + tag + " " + std::to_string(v);
          break;
        }
        case 8: {
          // An ape group loaded, the common way to start.
          const FileChoice& open = opens[choose.below(6)];
          ui.queueAnswer(open, FileChoice{outFolder, open.name});
          step.action = "LoadData";
          step.what = "answer " + open.name + ", LoadData";
          session.action(step.action);
          break;
        }
        case 9: {
          const std::string& rest = choose.pick(kImports);
          step.what = "import " + rest;
          // The parse functions may throw Error for a line the runner would refuse. The step then
          // ends in the catch below.
          session.run(parseImportLine(rest, fromRoot));
          break;
        }
        case 10: {
          const std::string& rest = choose.pick(kCompareDisparity);
          step.what = "compare-disparity " + rest;
          session.run(parseCompareDisparityLine(rest));
          break;
        }
        case 11: {
          const std::string& rest = choose.pick(kRarefySpecimens);
          step.what = "rarefy-specimens " + rest;
          session.run(parseRarefySpecimensLine(rest));
          break;
        }
        case 12: {
          const std::string& rest = choose.pick(kMorphospace);
          step.what = "morphospace " + rest;
          session.run(parseMorphospaceLine(rest));
          break;
        }
        case 13: {
          const std::string& rest = choose.pick(kDeformationGrid);
          step.what = "deformation-grid " + rest;
          session.run(parseDeformationGridLine(rest));
          break;
        }
        case 14:
          step.what = "estimation-report";
          session.run(EstimationReportRequest{});
          break;
        case 15: {
          const std::string& rest = choose.pick(kExportTps);
          step.what = "export-tps " + rest;
          step.exported = true;
          // Removes the previous export, so checkWritten reads back only what this step wrote.
          fs::remove(w.out / "export.tps");
          session.run(parseExportTpsLine(rest, fromRoot));
          break;
        }
        case 16: {
          step.what = "export-morphospace";
          // The second form names a folder as the loadings file.
          const std::string rest = choose.below(2) == 0 ? "out/scores.csv"
                                                        : "out/scores.csv loadings=folder.txt";
          session.run(parseExportMorphospaceLine(rest, fromRoot));
          break;
        }
        case 17: {
          switch (choose.below(4)) {
            case 0:
              // Reseeds with one of 256 seeds.
              random.seed(choose.below(256));
              step.what = "seed";
              break;
            case 1:
              // Figure numbers 0 to 8.
              session.setNextFigure(static_cast<int>(choose.below(9)));
              step.what = "figure";
              break;
            case 2:
              // Turns the drawing of replicates on or off, from one choice.
              ui.figures().showReplicates(choose.below(2) == 1);
              step.what = "replicates";
              break;
            default:
              ui.setViewOptions(parseViewLine(choose.pick(kView)));
              step.what = "view";
              break;
          }
          break;
        }
        case 18: {
          // A function of the runner's lines called with odd arguments, as a
          // script's call line can.
          const std::string& name = choose.pick(kFunctions);
          std::vector<Value> args;
          // Zero to two arguments, each drawn from kArguments.
          for (std::size_t i = choose.below(3); i > 0; --i) args.push_back(choose.pick(kArguments));
          step.what = "call " + name;
          // The same once-per-sequence rule as for switchyard actions, applied to function names.
          if (kReplicateActions.contains(name) && std::exchange(replicatesRun, true)) continue;
          // The comparisons given no count run their defaults (a thousand
          // permutations, or draws at every size): seconds under the
          // sanitizers, on the paths that the small counts above take.
          const bool defaults = args.empty() || std::holds_alternative<Empty>(args[0]) ||
                                (std::holds_alternative<std::string>(args[0]) &&
                                 std::get<std::string>(args[0]).empty());
          // Skipped unrecorded, like a second replicate run.
          if ((name == kCompareDisparityFunction || name == kRarefySpecimensFunction) && defaults)
            continue;
          // Runs the named function with the chosen arguments, as a script's call line would.
          session.call(name, args);
          break;
        }
        default:
          // The chain of the ape groups, and a protocol and subclades for them.
          step.what = "load the ape groups";
          ui.queueAnswer(FileChoice{w.apes.string() + "/", "groups.chain"});
          step.action = "LoadFileList";
          session.action(step.action);
          break;
      }
    } catch (const Error& e) {
      // A line the runner would refuse before running anything: not a step.
      continue;
    }
    // The history grows only with steps that ran; skipped and refused ones are left out.
    done.push_back(step.what);
    // Built only when a rule breaks; each step goes on its own indented line.
    const auto where = [&done] {
      std::string all;
      for (const std::string& d : done) all += "\n  " + d;
      return all;
    };
    try {
      // The state and the written files are checked after every recorded step, not only at the
      // end.
      checkState(session.switchyard().state());
      checkWritten(w, step.exported);
      // Only switchyard actions are checked for refusal; runner lines, calls and settings are not.
      if (!step.action.empty()) {
        const AnalysisState& s = session.switchyard().state();
        // A step counts as refused if the failure count grew or any event other than console
        // output was raised. takeEvents also clears the queue.
        bool refused = ui.failures() != failuresBefore;
        for (const HeadlessUi::Event& e : ui.takeEvents()) {
          refused = refused || e.kind != HeadlessUi::Event::Kind::Console;
        }
        // The text of each box, as namesLoadedGroup reads it against the current group count.
        const bool first = namesLoadedGroup(ui.getString("Active1Box").first(), s.count);
        const bool second = namesLoadedGroup(ui.getString("Active2Box").first(), s.count);
        // For example, with six groups loaded and Active1Box "7", GroupMtoGrandM must have been
        // refused. ShowData2 needs only the second box.
        if ((kOneGroupActions.contains(step.action) && !first) ||
            (kTwoGroupActions.contains(step.action) && !(first && second)) ||
            (step.action == "ShowData2" && !second)) {
          require(refused, step.action + " ran for a group that is not loaded");
        }
      }
    } catch (const BrokenPromise& e) {
      // Rethrows with the list of steps taken, so a failing input can be read back step by step.
      throw BrokenPromise(std::string(e.what()) + ", after:" + where());
    }
  }
}

}  // namespace morvane::fuzz
