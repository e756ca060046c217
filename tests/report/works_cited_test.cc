// SPDX-License-Identifier: GPL-3.0-or-later
// The works the methods paragraph cites: the citations as the prose writes
// them, and the references once each in the order of first citation.
#include "report/works_cited.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

namespace morvane::methods {
namespace {

TEST(WorksCited, ListReferencesOnceInTheOrderOfFirstCitation) {
  Citations cite;
  EXPECT_EQ(cite({Work::Gower1975, Work::RohlfSlice1990}), "(Gower 1975; Rohlf and Slice 1990)");
  EXPECT_EQ(cite({Work::Foote1993}), "(Foote 1993)");
  EXPECT_EQ(cite({Work::Gower1975}), "(Gower 1975)");
  const std::vector<std::string> references = cite.references();
  ASSERT_EQ(references.size(), 3u);
  EXPECT_EQ(references[0].rfind("Gower, J. C. (1975).", 0), 0u) << references[0];
  EXPECT_EQ(references[1].rfind("Rohlf, F. J. and Slice, D. (1990).", 0), 0u) << references[1];
  EXPECT_EQ(references[2].rfind("Foote, M. (1993).", 0), 0u) << references[2];
}

TEST(WorksCited, CiteOnceOnlyWhileAWorkIsStillUncited) {
  Citations cite;
  EXPECT_EQ(cite.once({Work::Efron1979, Work::EfronTibshirani1993}),
            " (Efron 1979; Efron and Tibshirani 1993)");
  EXPECT_EQ(cite.once({Work::Efron1979, Work::EfronTibshirani1993}), "");
  EXPECT_EQ(cite.once({Work::Efron1979, Work::Manly1997}), " (Efron 1979; Manly 1997)");
  EXPECT_EQ(cite.references().size(), 3u);
}

// A work added to the list without its texts would have no citation.
TEST(WorksCited, GiveEveryWorkACitationAndADistinctReference) {
  Citations cite;
  std::set<std::string> citations;
  for (int w = 0; w <= static_cast<int>(Work::ZelditchEtAl2004); ++w) {
    const std::string text = cite({static_cast<Work>(w)});
    SCOPED_TRACE(text);
    EXPECT_GT(text.size(), 2u);
    citations.insert(text);
  }
  const std::vector<std::string> references = cite.references();
  EXPECT_EQ(citations.size(), references.size());
  EXPECT_EQ(std::set<std::string>(references.begin(), references.end()).size(), references.size());
}

}  // namespace
}  // namespace morvane::methods
