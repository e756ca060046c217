// SPDX-License-Identifier: GPL-3.0-or-later
// The report page's own rules: checksums, every text written into the page
// comes back exactly when it is read, and the figures' ids stand once in it.
#include <gtest/gtest.h>

#include <algorithm>
#include <stdexcept>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "report/checksum.h"
#include "report/grand_mean_replaced.h"
#include "report/report_html.h"
#include "memory_cap.h"

namespace {

TEST(Checksum, KnownDigests) {
  EXPECT_EQ(morvane::sha256Hex(""),
            "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855");
  EXPECT_EQ(morvane::sha256Hex("abc"),
            "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
}

TEST(ReportHtml, TextsComeBackExactly) {
  morvane::SessionReport r;
  r.seed = 18446744073709551615ull;
  r.scriptName = "a&b.morvane";
  r.script = "set Active1Box 1 & 2\n# <not a tag> \"quoted\"\nListLoad\n";
  morvane::ReportStep step;
  step.line = "call exportFigure <svg>";
  step.result = "console: a </pre> inside & \"quotes\"\n-- ResultsBox\n 1.5e-3\n-- end\n";
  r.steps = {step, step};
  r.inputs.push_back({"data/x y.txt", "/abs/x", 12, morvane::sha256Hex("x"), 1, 2, 3, ""});
  const morvane::StoredReport back = morvane::readReportHtml(morvane::reportHtml(r, {}));
  EXPECT_EQ(back.seed, r.seed);
  EXPECT_EQ(back.scriptName, r.scriptName);
  EXPECT_EQ(back.script, r.script);
  ASSERT_EQ(back.steps.size(), 2u);
  EXPECT_EQ(back.steps[1].line, step.line);
  EXPECT_EQ(back.steps[1].result, step.result);
  ASSERT_EQ(back.inputs.size(), 1u);
  EXPECT_EQ(back.inputs[0].key, "data/x y.txt");
  EXPECT_EQ(back.inputs[0].bytes, 12u);
  EXPECT_EQ(back.inputs[0].sha256, r.inputs[0].sha256);
}

// A page of two steps and one input, as the reader's tests change it.
std::string twoStepPage() {
  morvane::SessionReport r;
  r.seed = 3;
  r.scriptName = "s.morvane";
  r.script = "ListLoad\nListLoad\n";
  morvane::ReportStep step;
  step.line = "ListLoad";
  step.result = "-- ResultsBox\n1- File: a.txt\n-- end\n";
  r.steps = {step, step};
  r.inputs.push_back({"a.txt", "/abs/a.txt", 12, morvane::sha256Hex("x"), 1, 2, 3, ""});
  return morvane::reportHtml(r, {});
}

// page with the first text what after from replaced by with.
std::string replaced(std::string page, std::string_view what, std::string_view with,
                     std::size_t from = 0) {
  const std::size_t at = page.find(what, from);
  if (at == std::string::npos) throw std::logic_error("no " + std::string(what) + " in the page");
  return page.replace(at, what.size(), with);
}

// A page whose elements are not closed, or whose parts are missing, is
// refused with a message: no part of a step is read from another step's.
TEST(ReportHtml, ADamagedPageIsRefusedSayingWhere) {
  const std::string page = twoStepPage();
  ASSERT_EQ(morvane::readReportHtml(page).steps.size(), 2u);
  const std::size_t steps = page.find("<section id=\"steps\">");
  struct Damaged {
    const char* name;
    std::string page;
    const char* says;
  };
  const Damaged cases[] = {
      {"a step's line not closed", replaced(page, "</code>", "", steps),
       "the line of step 1 is not closed"},
      {"a step's result not closed", replaced(page, "</pre>", "", page.find("class=\"result\"")),
       "the result of step 1 is not closed"},
      {"a step's result missing", replaced(page, "<pre class=\"result\"", "<pre class=\"other\""),
       "the result of step 1 is missing"},
      {"an input's row not closed", replaced(page, "</tr>", "", page.find("<tr class=\"input\"")),
       "its list of input files is damaged"},
  };
  for (const Damaged& c : cases) {
    SCOPED_TRACE(c.name);
    try {
      morvane::readReportHtml(c.page);
      ADD_FAILURE() << "read";
    } catch (const morvane::Error& e) {
      EXPECT_EQ(std::string(e.what()), c.says);
    }
  }
}

// The reader takes each part once: a page of 10 000 lines that are never
// closed (190 KB) is refused within a memory cap far below the 936 MB that
// reading each line to the end of the page took, and so is one of 100 000
// (1.9 MB; it ran out of memory).
TEST(ReportHtml, APageOfUnclosedElementsIsReadOnce) {
  const std::string page = twoStepPage();
  const std::size_t script = page.find("<section id=\"script\">");
  for (const std::size_t lines : {std::size_t{10000}, std::size_t{100000}}) {
    SCOPED_TRACE(lines);
    std::string hostile = page.substr(0, script);
    for (std::size_t i = 0; i < lines; ++i) hostile += "<code class=\"line\">";
    hostile += page.substr(script);
    const morvane::testing::CappedEnd end = morvane::testing::runCapped(128, [&] {
      try {
        morvane::readReportHtml(hostile);
      } catch (const morvane::Error& e) {
        if (std::string(e.what()) == "the line of step 3 is not closed") return;
        throw;
      }
      throw std::logic_error("read");
    });
    EXPECT_EQ(end, morvane::testing::CappedEnd::kReturned);
  }
}

// A step that replaced the grand mean while keeping its kind carries a note
// beside its result, not in it: the result reads back as it was shown.
TEST(ReportHtml, AStepThatReplacedTheGrandMeanSaysSoBesideItsResult) {
  morvane::SessionReport r;
  morvane::ReportStep kept, replaced;
  kept.line = "ComputeGrand";
  kept.result = "console: grand mean\n";
  replaced.line = "BootMeantoGrandMean";
  replaced.result = "-- ResultsBox\n 0.1\n-- end\n";
  replaced.replacedGrandMean = 1;
  r.steps = {kept, replaced};
  const std::string html = morvane::reportHtml(r, {});
  const std::string note = "<p class=\"note\">" + morvane::replacedGrandMeanNote(1) + "</p>";
  const std::size_t at = html.find(note);
  ASSERT_NE(at, std::string::npos) << html;
  EXPECT_EQ(html.find(note, at + 1), std::string::npos);
  EXPECT_GT(at, html.find("id=\"step-2\""));
  EXPECT_NE(note.find("replaced the grand mean of all specimens"), std::string::npos) << note;
  const morvane::StoredReport back = morvane::readReportHtml(html);
  ASSERT_EQ(back.steps.size(), 2u);
  EXPECT_EQ(back.steps[0].result, kept.result);
  EXPECT_EQ(back.steps[1].result, replaced.result);
}

// A figure as the SVG writer leaves it: clip paths c0 and c1 in <defs>,
// groups that refer to them, an embedded image and a label.
std::string writerLikeSvg(int panels) {
  std::string svg =
      "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"no\"?>\n"
      "<svg xmlns=\"http://www.w3.org/2000/svg\" xmlns:xlink=\"http://www.w3.org/1999/xlink\""
      " version=\"1.1\" width=\"211.667mm\" height=\"158.75mm\" viewBox=\"0 0 800 600\">\n"
      "<title>Morvane plot</title>\n";
  for (int i = 0; i < panels; ++i) {
    const std::string c = "c" + std::to_string(i);
    svg += "<defs><clipPath id=\"" + c + "\"><rect x=\"" + std::to_string(10 + 100 * i) +
           "\" y=\"10\" width=\"90\" height=\"90\"/></clipPath></defs>\n"
           "<g fill=\"#4d668c\" stroke=\"none\" clip-path=\"url(#" +
           c +
           ")\">\n"
           "<path d=\"M20 20L40 20L40 80Z\"/>\n</g>\n";
  }
  svg += "<g fill=\"none\" stroke=\"none\" style=\"clip-path: url('#c0')\">\n"
         "<use xlink:href=\"#c1\"/>\n<image xlink:href=\"data:image/png;base64,AAAA\"/>\n"
         "<text x=\"1\" y=\"2\" xml:space=\"preserve\">clip #c0 &amp; url</text>\n</g>\n</svg>\n";
  return svg;
}

// What follows each occurrence of open up to the next quote or bracket.
std::vector<std::string> valuesAfter(std::string_view text, std::string_view open) {
  std::vector<std::string> values;
  for (std::size_t at = text.find(open); at != std::string_view::npos;
       at = text.find(open, at + 1)) {
    const std::size_t from = at + open.size();
    values.emplace_back(text.substr(from, text.find_first_of("\"')", from) - from));
  }
  return values;
}

TEST(ReportHtml, FiguresDefineEachIdOnceAndReferToTheirOwn) {
  morvane::SessionReport r;
  r.script = "a\nb\n";
  morvane::ReportStep step;
  step.line = "a";
  step.result = "-- ResultsBox\n1\n-- end\n";
  step.figures.resize(2);
  step.figures[0].svg = writerLikeSvg(3);
  step.figures[1].svg = writerLikeSvg(2);
  r.steps = {step, step};
  const std::string html = morvane::reportHtml(r, {});

  std::set<std::string> ids;
  for (const std::string& id : valuesAfter(html, " id=\"")) {
    EXPECT_TRUE(ids.insert(id).second) << "id " << id << " is defined twice";
  }
  int figures = 0;
  for (std::size_t at = html.find("<figure "); at != std::string::npos;
       at = html.find("<figure ", at + 1)) {
    ++figures;
    SCOPED_TRACE("figure " + std::to_string(figures));
    const std::string_view figure =
        std::string_view(html).substr(at, html.find("</figure>", at) - at);
    std::vector<std::string> defined = valuesAfter(figure, " id=\"");
    std::vector<std::string> referred = valuesAfter(figure, "url(#");
    for (const std::string& quoted : valuesAfter(figure, "url('#")) referred.push_back(quoted);
    for (const std::string& linked : valuesAfter(figure, "href=\"#")) referred.push_back(linked);
    EXPECT_EQ(referred.size(), figures % 2 == 1 ? 5u : 4u);
    for (const std::string& id : referred) {
      EXPECT_NE(std::find(defined.begin(), defined.end(), id), defined.end())
          << "#" << id << " names no id of its own figure";
    }
    // The label and the embedded image are not ids.
    EXPECT_NE(figure.find(">clip #c0 &amp; url</text>"), std::string_view::npos);
    EXPECT_NE(figure.find("xlink:href=\"data:image/png;base64,AAAA\""), std::string_view::npos);
  }
  EXPECT_EQ(figures, 4);

  // The figures leave the read-back alone.
  const morvane::StoredReport back = morvane::readReportHtml(html);
  ASSERT_EQ(back.steps.size(), 2u);
  EXPECT_EQ(back.steps[1].result, step.result);
}

}  // namespace
