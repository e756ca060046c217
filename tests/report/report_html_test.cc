// SPDX-License-Identifier: GPL-3.0-or-later
// The report page's own rules: checksums, and every text written into the
// page comes back exactly when it is read.
#include <gtest/gtest.h>

#include <string>

#include "report/checksum.h"
#include "report/report_html.h"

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

}  // namespace
