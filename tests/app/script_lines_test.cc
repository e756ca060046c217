// SPDX-License-Identifier: GPL-3.0-or-later
// The runner's own lines: what the window writes, the runner reads back as
// the same request, and the function of the table gets it whole.
#include "app/script_lines.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/step_table.h"
#include "platform/error.h"
#include "test_support.h"

namespace morvane {
namespace {

using testing::expectError;

// The line as a script holds it: each "{}" replaced by its path.
std::string written(const ScriptLine& line) {
  // Fills the placeholders in order. `from` moves past each inserted path, so a path that itself
  // contains "{}" is not substituted again. For example, "import {} classifier={}" with paths
  // /d/a.tps and /d/c.csv gives "import /d/a.tps classifier=/d/c.csv".
  std::string text = line.text;
  std::size_t from = 0;
  for (const std::string& path : line.paths) {
    from = text.find("{}", from);
    EXPECT_NE(from, std::string::npos) << line.text;
    // Stops when there are more paths than placeholders, rather than calling replace at npos.
    if (from == std::string::npos) break;
    text.replace(from, 2, path);
    from += path.size();
  }
  // A placeholder left over after the last path means the line had more placeholders than paths.
  EXPECT_EQ(text.find("{}", from), std::string::npos) << line.text;
  return text;
}

// The text after the line's first word, as the runner hands it over.
std::string rest(const std::string& text, std::string_view word) {
  // rfind from position 0 checks that the text starts with the word and a space; the rest is
  // everything after that space.
  EXPECT_EQ(text.rfind(std::string(word) + " ", 0), 0u) << text;
  return text.substr(word.size() + 1);
}

// Resolves each path to itself, so paths read back exactly as they were written.
std::string asWritten(const std::string& path) { return path; }

// The request the line's function of the table gets from the line's options
// as its one argument.
template <class Request>
Request viaCall(const Request& r) {
  // The table row for the request's type formats the line, and its name is the line's first word.
  // fromArguments receives the options as one text, and std::get throws if the row returns a
  // different request type.
  const StepRow* row = rowOf(r);
  const std::string options = rest(written(row->format(r)), row->name);
  return std::get<Request>(row->fromArguments({Value(options)}));
}

// Runs 2 formats × 3 groupings (none, split, classifier) × 2 negative settings, 12 requests in
// all. Estimate and missing code are set only when negative coordinates are on.
TEST(ScriptLines, ImportRoundTripsEveryOptionCombination) {
  for (const std::string format : {"", "nts"}) {
    for (int grouping = 0; grouping < 3; ++grouping) {
      for (const bool negative : {false, true}) {
        ImportRequest r;
        r.path = "/data/apes.tps";
        r.format = format;
        if (grouping == 1) r.split = "_";
        if (grouping == 2) r.classifier = "/data/classes.csv";
        r.negativeCoordinates = negative;
        if (negative) {
          r.estimate = grouping == 1 ? "regression" : "spline";
          r.missingCode = grouping == 2 ? "-99" : "";
        }
        const ScriptLine line = formatImportLine(r);
        SCOPED_TRACE(line.text);
        EXPECT_EQ(parseImportLine(rest(written(line), kImportLine), asWritten), r);
        // The seven positional function arguments; argument 5 is "coordinates" when negative
        // coordinates are on and empty otherwise.
        EXPECT_EQ(importRequestOf({r.path, r.format, r.split, r.classifier,
                                   std::string(r.negativeCoordinates ? "coordinates" : ""),
                                   r.estimate, r.missingCode}),
                  r);
      }
    }
  }
}

// The window writes the path only as a placeholder, and it adds an option only when that option is
// given.
TEST(ScriptLines, ImportLinesAsTheWindowWritesThem) {
  EXPECT_EQ(formatImportLine({"/d/a.tps", "", "", "", false}),
            (ScriptLine{"import {}", {"/d/a.tps"}}));
  EXPECT_EQ(formatImportLine({"/d/a.tps", "", "-", "", false}),
            (ScriptLine{"import {} split=-", {"/d/a.tps"}}));
  EXPECT_EQ(formatImportLine({"/d/a.tps", "", "", "/d/c.csv", false}),
            (ScriptLine{"import {} classifier={}", {"/d/a.tps", "/d/c.csv"}}));
}

TEST(ScriptLines, ImportPathsAreResolvedAndOptionsChecked) {
  // The resolver prefixes "/s/" to each path. Both the file and the classifier are resolved, while
  // the format stays "TPS" as written, and negative=missing gives false.
  const PathResolver fromScripts = [](const std::string& p) { return "/s/" + p; };
  const ImportRequest r =
      parseImportLine("a.tps classifier=c.csv negative=missing format=TPS", fromScripts);
  EXPECT_EQ(r, (ImportRequest{"/s/a.tps", "TPS", "", "/s/c.csv", false}));

  // Every refused option gets this usage message followed by the offending token in quotes.
  const std::string options =
      "import options are format=F, split=SEP, classifier=FILE, negative=coordinates, "
      "estimate=spline|regression or missing-code=C, not ";
  const std::vector<std::pair<std::string, std::string>> bad = {
      {"", "import needs the file to import"},
      {"a.tps split", options + "\"split\""},
      {"a.tps split=", options + "\"split=\""},
      {"a.tps colour=red", options + "\"colour=red\""},
      {"a.tps negative=yes", options + "\"negative=yes\""},
      {"a.tps estimate=mean", options + "\"estimate=mean\""},
  };
  for (const auto& [line, message] : bad) {
    SCOPED_TRACE(line);
    // ADD_FAILURE records the case when the parse returns without throwing.
    try {
      parseImportLine(line, fromScripts);
      ADD_FAILURE() << "no Error thrown";
    } catch (const Error& e) {
      EXPECT_EQ(std::string(e.what()), message);
    }
  }
}

// Empty{} in any position counts as the argument not given.
TEST(ScriptLines, ImportArgumentsAsTheFunctionTakesThem) {
  // Absent and [] arguments are "not given"; "missing" is the default.
  EXPECT_EQ(importRequestOf({std::string("/a.tps"), Empty{}, std::string("_")}),
            (ImportRequest{"/a.tps", "", "_", "", false}));
  EXPECT_EQ(
      importRequestOf({std::string("/a.tps"), Empty{}, Empty{}, Empty{}, std::string("missing")}),
      (ImportRequest{"/a.tps", "", "", "", false}));
  const std::vector<std::pair<std::vector<Value>, std::string>> bad = {
      {{}, "importLandmarks needs the file to import"},
      {{std::string("/a.tps"), Empty{}, Empty{}, Empty{}, std::string("yes")},
       "importLandmarks argument 5 takes coordinates or missing, not \"yes\""},
  };
  for (const auto& [args, message] : bad) {
    try {
      importRequestOf(args);
      ADD_FAILURE() << "no Error thrown for " << message;
    } catch (const Error& e) {
      EXPECT_EQ(std::string(e.what()), message);
    }
  }
  // A number in the path position is refused by its type.
  expectError([&] { importRequestOf({1.0}); },
              "importLandmarks argument 1 must be a text, not a number");
}

// The request's fields are the path, the superimposed flag and the mark-missing flag. The options
// are written in that order, each only when it differs from the default.
TEST(ScriptLines, ExportTpsRoundTrips) {
  const ExportTpsRequest loaded{"/data/all.tps"};
  EXPECT_EQ(formatExportTpsLine(loaded), (ScriptLine{"export-tps {}", {"/data/all.tps"}}));
  const ExportTpsRequest superimposed{"/data/all.tps", true};
  EXPECT_EQ(formatExportTpsLine(superimposed),
            (ScriptLine{"export-tps {} coordinates=superimposed", {"/data/all.tps"}}));
  const ExportTpsRequest marked{"/data/all.tps", true, true};
  EXPECT_EQ(
      formatExportTpsLine(marked),
      (ScriptLine{"export-tps {} coordinates=superimposed missing=marked", {"/data/all.tps"}}));
  for (const ExportTpsRequest& r : {loaded, superimposed, marked}) {
    SCOPED_TRACE(r.superimposed);
    EXPECT_EQ(parseExportTpsLine(rest(written(formatExportTpsLine(r)), kExportTpsLine), asWritten),
              r);
    // Argument 2 takes loaded or superimposed and argument 3 takes marked or estimated, so both
    // flags can also be given as texts.
    EXPECT_EQ(exportTpsRequestOf({r.path, std::string(r.superimposed ? "superimposed" : "loaded"),
                                  std::string(r.markMissing ? "marked" : "estimated")}),
              r);
  }
  // Naming the default, coordinates=loaded, explicitly gives the same request as leaving it out.
  EXPECT_EQ(parseExportTpsLine("a.tps coordinates=loaded", asWritten), (ExportTpsRequest{"a.tps"}));
  const std::vector<std::pair<std::string, std::string>> bad = {
      {"", "export-tps needs one file path"},
      {"a.tps b.tps", "missing=marked, not \"b.tps\""},
      {"a.tps coordinates=fitted", "not \"coordinates=fitted\""},
      {"a.tps coordinates=loaded x", "missing=marked, not \"x\""},
      {"a.tps coordinates=loaded coordinates=loaded", "one option of each kind"},
      {"a.tps missing=marked missing=marked", "one option of each kind"},
  };
  for (const auto& [line, message] : bad) {
    SCOPED_TRACE(line);
    expectError([&] { parseExportTpsLine(line, asWritten); }, message);
  }
  // An empty argument list is refused for the missing argument 1.
  expectError([&] { exportTpsRequestOf({}); },
              "Not enough input arguments: exportTps needs argument 1.");
  expectError(
      [&] {
        exportTpsRequestOf({std::string("a.tps"), std::string("fitted")});
      },
      "exportTps argument 2 takes loaded or superimposed, not \"fitted\"");
}

TEST(ScriptLines, ViewRoundTrips) {
  ViewOptions all;
  all.scale = all.legend = all.landmarkNumbers = all.meansOnTop = all.annotations = true;
  ViewOptions some;
  some.legend = true;
  // Unlike the import and export lines, the view line writes all five flags, whether on or off.
  EXPECT_EQ(formatViewLine(some).text,
            "view scale=off legend=on numbers=off means-on-top=off annotations=off");
  for (const ViewOptions& v : {ViewOptions{}, some, all}) {
    EXPECT_EQ(parseViewLine(rest(formatViewLine(v).text, kViewLine)), v);
  }
  EXPECT_EQ(parseViewLine("legend=on"), some);  // an option not named is off
  // A bare name, a value other than on or off, and an unknown option all get the same usage
  // message.
  for (const std::string bad : {"legend", "legend=yes", "colour=on"}) {
    SCOPED_TRACE(bad);
    expectError([&] { parseViewLine(bad); }, "view options are scale=, legend=, numbers=, "
                                             "means-on-top= and annotations=, each on or off, "
                                             "not \"" +
                                                 bad + "\"");
  }
}

TEST(ScriptLines, FigureRoundTripsAndTakesOnlyAFigureNumber) {
  for (const int n : {1, 2, 17}) {
    const ScriptLine line = formatFigureLine({n});
    EXPECT_EQ(line.text, "figure " + std::to_string(n));
    EXPECT_EQ(parseFigureLine(rest(line.text, kFigureLine)), FigureRequest{n});
  }
  // A negative number too large for any integer still gets the "from 1" message, because it lies
  // below the range rather than beyond it.
  for (const std::string bad : {"", "0", "-2", "2.5", "two", "2 3", "-99999999999999999999"}) {
    SCOPED_TRACE(bad);
    expectError([&] { parseFigureLine(bad); },
                "figure needs a figure number from 1, not \"" + bad + "\"");
  }
  // A number beyond the largest is told the largest.
  EXPECT_EQ(parseFigureLine("1000000"), FigureRequest{1'000'000});
  // Anything from 1000001 up gets the message that names the upper bound, including a value too
  // large for a 64-bit integer.
  for (const std::string big : {"1000001", "1000000000", "99999999999", "99999999999999999999"}) {
    SCOPED_TRACE(big);
    expectError([&] { parseFigureLine(big); },
                "figure needs a figure number from 1 to 1000000, not \"" + big + "\"");
  }
}

// Covers the whole unsigned 64-bit range: 0, a typical value, and 2^64−1.
TEST(ScriptLines, SeedRoundTrips) {
  for (const std::uint64_t seed :
       {std::uint64_t{0}, std::uint64_t{42}, std::uint64_t{18446744073709551615u}}) {
    const ScriptLine line = formatSeedLine({seed});
    SCOPED_TRACE(line.text);
    // A seed line has no paths, so its text is already what a script holds.
    EXPECT_TRUE(line.paths.empty());
    EXPECT_EQ(parseSeedLine(rest(line.text, kSeedLine)), SeedRequest{seed});
  }
  // 18446744073709551616 is one past the largest seed; a trailing character and a second number
  // are refused in the same way.
  for (const std::string bad : {"", "-1", "12x", "18446744073709551616", "1 2"}) {
    SCOPED_TRACE(bad);
    try {
      parseSeedLine(bad);
      ADD_FAILURE() << "no Error thrown";
    } catch (const Error& e) {
      EXPECT_EQ(std::string(e.what()), "seed needs a whole number from 0, not \"" + bad + "\"");
    }
  }
}

// The explorer's lines: every request the window can make reads back the same
// from the line and from the function's argument; what cannot be read is
// refused with the line's own usage.
TEST(ScriptLines, MorphospaceRoundTrips) {
  // pcs= lists the X component first, so this request is written as pcs=3,1.
  MorphospaceRequest some;
  some.pcX = 3;
  some.pcY = 1;
  some.ellipses = true;
  some.flipY = true;
  EXPECT_EQ(formatMorphospaceLine(some).text,
            "morphospace pcs=3,1 hulls=off ellipses=on flip-x=off flip-y=on");
  for (const MorphospaceRequest& r : {MorphospaceRequest{}, some}) {
    EXPECT_EQ(parseMorphospaceLine(rest(formatMorphospaceLine(r).text, kMorphospaceLine)), r);
    EXPECT_EQ(viaCall(r), r);
  }
  // An empty line and a call with no arguments both give the default request.
  EXPECT_EQ(parseMorphospaceLine(""), MorphospaceRequest{});
  EXPECT_EQ(std::get<MorphospaceRequest>(lineRow(kMorphospaceLine)->fromArguments({})),
            MorphospaceRequest{});
  // Refused in turn: one component, the same component twice, component 0, a non-number, a bad
  // value, an unknown option, a bare name and a repeated option.
  for (const std::string bad : {"pcs=1", "pcs=2,2", "pcs=0,1", "pcs=1,x", "hulls=yes", "colour=on",
                                "hulls", "hulls=on hulls=off"}) {
    SCOPED_TRACE(bad);
    EXPECT_THROW(parseMorphospaceLine(bad), Error);
  }
}

// An empty loadings path means no loadings file. The relative paths read back unchanged through
// asWritten.
TEST(ScriptLines, ExportMorphospaceRoundTrips) {
  for (const ExportMorphospaceRequest& r :
       {ExportMorphospaceRequest{"out/scores.csv", ""},
        ExportMorphospaceRequest{"scores.csv", "elsewhere/loadings.csv"}}) {
    const ScriptLine line = formatExportMorphospaceLine(r);
    EXPECT_EQ(parseExportMorphospaceLine(rest(written(line), kExportMorphospaceLine), asWritten),
              r);
    EXPECT_EQ(exportMorphospaceRequestOf({r.scores, r.loadings}), r);
  }
  // Refused in turn: no scores path, loadings without scores, two bare paths, an empty loadings
  // path and a trailing token.
  for (const std::string bad :
       {"", "loadings=a.csv", "a.csv b.csv", "a.csv loadings=", "a.csv loadings=b.csv c"}) {
    SCOPED_TRACE(bad);
    EXPECT_THROW(parseExportMorphospaceLine(bad, asWritten), Error);
  }
}

// The score has enough digits to show whether formatting loses precision.
TEST(ScriptLines, DeformationGridRoundTrips) {
  DeformationGridRequest onComponent;
  onComponent.group = 0;
  onComponent.pc = 2;
  onComponent.score = -0.0123456789012345;
  onComponent.magnification = 2.5;
  // The line numbers groups from 1, and group=0 is refused below.
  EXPECT_EQ(formatDeformationGridLine(DeformationGridRequest{}).text,
            "deformation-grid group=1 magnification=1");
  for (const DeformationGridRequest& r : {DeformationGridRequest{}, onComponent}) {
    // The score reads back as the same number, to the last bit.
    EXPECT_EQ(
        parseDeformationGridLine(rest(formatDeformationGridLine(r).text, kDeformationGridLine)), r);
    EXPECT_EQ(viaCall(r), r);
  }
  for (const std::string bad :
       {"group=0", "group=1 pc=1 score=2", "pc=1", "score=1", "magnification=0", "magnification=-2",
        "score=inf pc=1", "group=two"}) {
    SCOPED_TRACE(bad);
    EXPECT_THROW(parseDeformationGridLine(bad), Error);
  }
}

// Numbers beyond what a line takes are told the largest it takes; the
// largest itself is read.
TEST(ScriptLines, ExplorerLinesNameTheirLargestNumbers) {
  // The largest values accepted: 999999 for component and group numbers and 1e6 for magnification.
  EXPECT_EQ(parseMorphospaceLine("pcs=1,999999").pcY, 999'999);
  EXPECT_EQ(parseDeformationGridLine("magnification=1e6").magnification, 1e6);
  EXPECT_EQ(parseDeformationGridLine("group=999999").group, 999'999);
  struct Case {
    bool morphospace;
    const char* line;
    const char* message;
  };
  // A value beyond the top of its range gets the message naming the upper bound. A value below the
  // range keeps the shorter "from 1" or "above 0" message.
  const Case cases[] = {
      {true, "pcs=1,100000000",
       "morphospace needs pcs= as two different component numbers from 1 to 999999 (and at most "
       "the components the morphospace has), not \"pcs=1,100000000\""},
      {true, "pcs=1000000,2",
       "morphospace needs pcs= as two different component numbers from 1 to 999999 (and at most "
       "the components the morphospace has), not \"pcs=1000000,2\""},
      {false, "group=1000000", "group= needs a whole number from 1 to 999999, not \"1000000\""},
      {false, "pc=100000000 score=1",
       "pc= needs a whole number from 1 to 999999, not \"100000000\""},
      {false, "magnification=1e300",
       "magnification= needs a number above 0 and at most 1e+06, not \"1e300\""},
      {false, "magnification=1000001",
       "magnification= needs a number above 0 and at most 1e+06, not \"1000001\""},
      {false, "magnification=inf",
       "magnification= needs a number above 0 and at most 1e+06, not \"inf\""},
      // What is not beyond the largest keeps its message.
      {true, "pcs=0,1",
       "morphospace needs pcs= as two different component numbers from 1, such as pcs=1,2, not "
       "\"pcs=0,1\""},
      {false, "group=0", "group= needs a whole number from 1, not \"0\""},
      {false, "magnification=-2", "magnification= needs a number above 0, not \"-2\""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    if (c.morphospace) {
      expectError([&] { parseMorphospaceLine(c.line); }, c.message);
    } else {
      expectError([&] { parseDeformationGridLine(c.line); }, c.message);
    }
  }
}

// The comparisons' lines: every option reads back as written, and counts,
// measures and sizes outside their ranges are refused.
TEST(ScriptLines, ComparisonLinesRoundTrip) {
  // By default the metric is pv, the test uses 999 permutations, and rarefaction uses 1000 draws
  // at all sizes.
  EXPECT_EQ(formatCompareDisparityLine({}).text, "compare-disparity metric=pv permutations=999");
  EXPECT_EQ(formatRarefySpecimensLine({}).text, "rarefy-specimens metric=pv draws=1000 sizes=all");
  // 10,000,000 permutations is the largest count accepted; 10000001 is refused below.
  const CompareDisparityRequest tests{ComparedMetric::kMeanPairwiseDistance, 10'000'000};
  for (const CompareDisparityRequest& r : {CompareDisparityRequest{}, tests}) {
    EXPECT_EQ(
        parseCompareDisparityLine(rest(formatCompareDisparityLine(r).text, kCompareDisparityLine)),
        r);
    EXPECT_EQ(viaCall(r), r);
  }
  // 40 draws is the smallest count accepted, since draws=39 is refused below.
  const RarefySpecimensRequest rarefy{ComparedMetric::kSumOfVariances, 40, {3, 5, 12}};
  EXPECT_EQ(formatRarefySpecimensLine(rarefy).text,
            "rarefy-specimens metric=sv draws=40 sizes=3,5,12");
  for (const RarefySpecimensRequest& r : {RarefySpecimensRequest{}, rarefy}) {
    EXPECT_EQ(
        parseRarefySpecimensLine(rest(formatRarefySpecimensLine(r).text, kRarefySpecimensLine)), r);
    EXPECT_EQ(viaCall(r), r);
  }
  EXPECT_EQ(parseCompareDisparityLine(""), CompareDisparityRequest{});
  // Refused in turn: counts out of range or not whole, an unknown metric, a repeated option and an
  // option this line does not take.
  for (const std::string bad :
       {"permutations=0", "permutations=10000001", "permutations=1.5", "permutations=-3",
        "metric=variance", "metric=pv metric=sv", "seed=2"}) {
    SCOPED_TRACE(bad);
    EXPECT_THROW(parseCompareDisparityLine(bad), Error);
  }
  // Draws must lie from 40 to 100000. Sizes must be whole numbers in a comma list without gaps,
  // and a single size of 1 is refused. The metric is refused when written in capitals.
  for (const std::string bad : {"draws=39", "draws=100001", "sizes=1", "sizes=3,,5", "sizes=3,x",
                                "sizes=", "sizes=2.5", "metric=MPD"}) {
    SCOPED_TRACE(bad);
    EXPECT_THROW(parseRarefySpecimensLine(bad), Error);
  }
}

}  // namespace
}  // namespace morvane
