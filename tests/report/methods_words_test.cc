// SPDX-License-Identifier: GPL-3.0-or-later
// The words of the methods paragraph: lists, counts and ordinals as a paper
// writes them, and the positions of ranges among ordered values.
#include "report/methods_words.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace morvane::methods {
namespace {

// Grouping starts at five digits: 9999 stays "9999" while 10000 becomes "10,000", and a minus sign
// stays ahead of the groups.
TEST(MethodsWords, GroupThousandsFromFiveDigitsOn) {
  const struct {
    long long n;
    const char* text;
  } cases[] = {{0, "0"},          {1000, "1000"},         {9999, "9999"},
               {10000, "10,000"}, {1234567, "1,234,567"}, {-12345, "-12,345"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.n);
    EXPECT_EQ(number(c.n), c.text);
  }
}

// The suffix follows the last two digits, so 11, 12, 13 and 111 take "th" while 21 takes "st";
// 10001 is grouped like a count before its suffix.
TEST(MethodsWords, WriteOrdinalsWithTheTeensInTh) {
  const struct {
    int n;
    const char* text;
  } cases[] = {{1, "1st"},   {2, "2nd"},     {3, "3rd"},     {4, "4th"},
               {11, "11th"}, {12, "12th"},   {13, "13th"},   {21, "21st"},
               {22, "22nd"}, {111, "111th"}, {975, "975th"}, {10001, "10,001st"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.n);
    EXPECT_EQ(ordinal(c.n), c.text);
  }
}

// One comma in any item turns every separator into a semicolon, including the one before the
// conjunction, as "a; and b, y" shows; no serial comma is written otherwise.
TEST(MethodsWords, ListWithSemicolonsWhenAnItemHoldsAComma) {
  const struct {
    const char* name;
    std::vector<std::string> items;
    const char* conjunction;
    const char* text;
  } cases[] = {
      {"none", {}, "and", ""},
      {"one", {"a"}, "and", "a"},
      {"two", {"a", "b"}, "and", "a and b"},
      {"three", {"a", "b", "c"}, "and", "a, b and c"},
      {"or", {"a", "b", "c"}, "or", "a, b or c"},
      {"commas", {"a, x", "b, y", "c"}, "and", "a, x; b, y; and c"},
      {"one comma of two", {"a", "b, y"}, "and", "a; and b, y"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(listed(c.items, c.conjunction), c.text);
  }
}

// Counts are sorted ascending whatever order they come in; with no counts only the noun remains.
TEST(MethodsWords, WriteCountsInAscendingOrder) {
  EXPECT_EQ(numbers({1000, 200}), "200 and 1000");
  EXPECT_EQ(replicatesText({2000, 200}), "200 and 2000 replicates");
  EXPECT_EQ(replicatesText({10000}), "10,000 replicates");
  EXPECT_EQ(replicatesText({99}, "draws"), "99 draws");
  EXPECT_EQ(replicatesText({}, "draws"), "draws");
}

// The 95 percent positions of n ordered values: the 0.025 n-th and the
// (n - 0.025 n)-th, as a whole number of n / 40 (exact when 40 divides n).
int lower(int n) { return n / 40; }
// For 1000 values: lower gives 1000 / 40 = 25 and upper gives 1000 - 25 = 975; for 40 they give
// the 1st and the 39th.
int upper(int n) { return n - n / 40; }

// The test expects exactPercentiles true for 40 and 1000, both multiples of 40, and false once 999
// is among the counts.
TEST(MethodsWords, GiveRangePositionsForEachCountInTheOrderGiven) {
  EXPECT_EQ(rangePositions({1000}, lower, upper), "from the 25th to the 975th of 1000");
  EXPECT_EQ(rangePositions({40, 1000}, lower, upper),
            "from the 1st to the 39th of 40 and from the 25th to the 975th of 1000");
  EXPECT_TRUE(exactPercentiles({40, 1000}));
  EXPECT_FALSE(exactPercentiles({1000, 999}));
}

// With no sentences the result is empty, and there is no space at either end.
TEST(MethodsWords, JoinSentencesBySingleSpaces) {
  EXPECT_EQ(joined({}), "");
  EXPECT_EQ(joined({"One.", "Two.", "Three."}), "One. Two. Three.");
}

}  // namespace
}  // namespace morvane::methods
