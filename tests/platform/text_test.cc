// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/text.h"

#include <clocale>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <numbers>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>

#include "test_support.h"

namespace morvane {
namespace {

using testing::kInf;
using testing::kNaN;

// Expected texts are worked out by hand from the C printf rules for each
// conversion plus the runtime's rules stated in text.h (format reuse, numbers
// that do not fit a conversion, Inf/NaN, text <-> character codes).
struct SprintfCase {
  // One sprintf call. name labels failures, args are passed in order, and expected is the exact
  // text that must come back.
  const char* name;
  std::string format;
  std::vector<FormatArg> args;
  std::string expected;
};

TEST(Sprintf, KnownAnswers) {
  // Eigen's comma initializer fills row by row, so the rows are 1 2 3 and 4 5 6. The %i case
  // expects 1 4 2 5 3 6, which shows that a matrix is walked column by column.
  Matrix twoByThree(2, 3);
  twoByThree << 1, 2, 3, 4, 5, 6;
  RowVector fileRow(5);
  // Under %g, 1e6 becomes 1e+06, and 123456789 is rounded to six significant digits as
  // 1.23457e+08.
  fileRow << 1, 2.5, 1e6, -0.000123456, 123456789;
  ColVector column(2);
  column << 7, 8;

  // The format is reused while arguments remain. So "%d and %d;" with 1, 2, 3 runs twice and stops
  // at the second %d, which has no data left, giving "1 and 2;3 and ".
  const std::vector<SprintfCase> cases = {
      // Formats of the group list, load reports and group descriptions.
      {"group list line",
       "%2.0i- File: %20s  %3.0i Specimens",
       {2, "gorf.txt", 30},
       " 2- File:             gorf.txt   30 Specimens"},
      {"group list line with size target",
       "%s \n%2.0i- File: %20s  %3.0i Specimens %2.4f =SizeT",
       {"1- File: a", 10, "b.txt", std::size_t{7}, 12.345678},
       "1- File: a \n10- File:                b.txt    7 Specimens 12.3457 =SizeT"},
      {"file name longer than its field",
       "%20s|",
       {"a_rather_long_file_name.txt"},
       "a_rather_long_file_name.txt|"},
      {"load report",
       "Successful load of File: %s \n %3.0f Specimens \n %3.0f Landmarks",
       {"a.txt", 12, 10.0},
       "Successful load of File: a.txt \n  12 Specimens \n  10 Landmarks"},
      {"group description",
       "File: %s \n  %3.0f Specimens  \n  %3.0f Landmarks",
       {"x", 5L, 10},
       "File: x \n    5 Specimens  \n   10 Landmarks"},
      {"report figures",
       "%2.4g|%1.5g|%2.4f|%2.8g|%5.4g|%3.5g|%1.4f",
       {0.0123456, 0.123456789, 3.14159, std::numbers::pi, 12345.6, 2.5, 0.5},
       "0.01235|0.12346|3.1416|3.1415927|1.235e+04|2.5|0.5000"},
      {"%i of a replicate count", "over the %4i bootstraps", {100}, "over the  100 bootstraps"},
      // Format reuse: a row per file line, a matrix column by column.
      {"%g over a row", "%g ", {fileRow}, "1 2.5 1e+06 -0.000123456 1.23457e+08 "},
      {"%i over a matrix, column by column", "%i ", {twoByThree}, "1 4 2 5 3 6 "},
      {"column vector then number", "%g,", {column, 9}, "7,8,9,"},
      {"text and numbers in turn", "%s=%d ", {"a", 1, "b", 2LL}, "a=1 b=2 "},
      {"reuse stops at a conversion with no data", "%d and %d;", {1, 2, 3}, "1 and 2;3 and "},
      {"no arguments: printed once, conversions empty", "a%db%5sc", {}, "abc"},
      {"arguments but no conversion: printed once", "hello", {1, 2}, "hello"},
      {"only an empty matrix counts as no data", "[%g]", {RowVector(0)}, "[]"},
      // Escapes and percent signs.
      {"two-character escapes", R"(a\nb\tc\\d\re\qf)", {}, "a\nb\tc\\d\re\\qf"},
      {"percent sign", "%d%% of 100%%", {5}, "5% of 100%"},
      {"malformed conversions stay as written", "%z %5 %*d|", {}, "%z %5 %*d|"},
      // Text and numbers meeting the other kind of conversion.
      {"text to %d gives character codes", "%d,", {"AB"}, "65,66,"},
      {"text to %f", "%.1f", {"a"}, "97.0"},
      {"%c takes one character, %s the rest", "%c-%s", {"abc"}, "a-bc"},
      {"empty text", "[%s][%3s]", {"", "x"}, "[][  x]"},
      {"whole numbers to %s and %c", "%s%3c", {72, 105}, "H  i"},
      {"non-whole number to %s", "%s", {2.5}, "2.500000e+00"},
      {"non-whole number to %i", "%i", {2.5}, "2.500000e+00"},
      {"non-whole number to %d keeps width", "%14d|", {-2.5}, " -2.500000e+00|"},
      // Inf and NaN under numeric conversions.
      {"Inf with width", "%5.1f", {kInf}, "  Inf"},
      {"-Inf left-aligned", "%-5d|", {-kInf}, "-Inf |"},
      {"NaN under %g and %i", "%g %3i", {kNaN, kNaN}, "NaN NaN"},
      {"sign flag ignored for Inf", "%+d", {kInf}, "Inf"},
      // Integer conversions follow C.
      {"large whole numbers exactly",
       "%d %d %i",
       {4611686018427387904.0, -9223372036854775808.0, 1e20},
       "4611686018427387904 -9223372036854775808 100000000000000000000"},
      {"negative zero under %d", "%d", {-0.0}, "0"},
      {"precision is a minimum digit count", "%.3d|%3.0i|", {7, 0}, "007|   |"},
      {"flags",
       "%+.2e|%08.3f|% d|%-4d|%05d",
       {12345, -3.14159, 5, 7, -42},
       "+1.23e+04|-003.142| 5|7   |-0042"},
      {"octal and hexadecimal", "%x %X %#o %#x", {255, 255, 8, 255}, "ff FF 010 0xff"},
      {"negative number to %x", "%x", {-1}, "-1.000000e+00"},
      {"%s precision and left alignment", "%.2s|%-6s|", {"abcdef", "ab"}, "ab|ab    |"},
  };
  for (const SprintfCase& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(sprintf(c.format, c.args), c.expected);
  }
}

TEST(Sprintf, InitializerListAndVectorOverloadsAgree) {
  // Both overloads must give the same text. The call with only a format checks that text with no
  // conversions is printed once, as written.
  EXPECT_EQ(sprintf("%d %s", {1, "a"}), sprintf("%d %s", std::vector<FormatArg>{1, "a"}));
  EXPECT_EQ(sprintf("\n\nNo grand mean currently active"), "\n\nNo grand mean currently active");
}

// Files written with "%g " are read back by the number parser: the values come
// back rounded to six significant digits.
TEST(Sprintf, GFormatRoundTripsThroughParser) {
  // Under %g, 0.1234567 prints as 0.123457 and -98765.4321 as -98765.4. -0.0 gets a zero
  // tolerance, but -0 compares equal to 0.
  RowVector row(6);
  row << 0.1234567, -98765.4321, 1e-7, 3, -0.0, 2.5e11;
  const std::optional<RowVector> back = parseNumbers(sprintf("%g ", {row}));
  ASSERT_TRUE(back.has_value());
  ASSERT_EQ(back->size(), row.size());
  for (Eigen::Index k = 0; k < row.size(); ++k) {
    // The tolerance is relative: six significant digits round by at most half a unit in the sixth
    // digit, which is at most 5e-6 of the value.
    EXPECT_NEAR((*back)(k), row(k), 5e-6 * std::fabs(row(k))) << "element " << k;
  }
}

// Why no decimal-comma locale could be set: what localedef said when the
// make_decimal_comma_locale step ran (it writes that into LOCPATH).
std::string whyNoDecimalCommaLocale() {
  // Builds the skip message from a fixed explanation plus either the contents of localedef.log
  // under LOCPATH or a note that LOCPATH is unset.
  std::string why =
      "no decimal-comma locale (de_DE or fr_FR, UTF-8) can be set. The test step "
      "make_decimal_comma_locale makes de_DE.UTF-8 in the build folder with localedef, from the "
      "locales package that scripts/install-deps.sh installs";
  const char* locpath = std::getenv("LOCPATH");
  if (locpath == nullptr) return why + "; LOCPATH is not set (run the test through ctest)";
  std::ifstream log(std::string(locpath) + "/localedef.log");
  // Reads the whole log. A file that cannot be opened yields nothing, so said stays empty and only
  // the explanation is returned.
  const std::string said((std::istreambuf_iterator<char>(log)), std::istreambuf_iterator<char>());
  return why + (said.empty() ? std::string() : "; localedef said:\n" + said);
}

// A window toolkit may switch the process to the user's locale; the texts must
// still use a decimal point.
TEST(Sprintf, IndependentOfDecimalCommaLocale) {
  // setlocale with nullptr only queries the locale. The name is copied because a later setlocale
  // call may overwrite the buffer it returns.
  const std::string saved = std::setlocale(LC_ALL, nullptr);
  const char* chosen = nullptr;
  // Systems spell the encoding part differently, so both spellings of each locale are tried. The
  // first one the C library accepts is kept.
  for (const char* name : {"de_DE.UTF-8", "de_DE.utf8", "fr_FR.UTF-8", "fr_FR.utf8"}) {
    if (std::setlocale(LC_ALL, name) != nullptr) {
      chosen = name;
      break;
    }
  }
  // Without a decimal-comma locale the test shows nothing, so the macro is given the reason.
  if (chosen == nullptr) MORVANE_SKIP_UNLESS_CI(whyNoDecimalCommaLocale());
  // All three results are made while the decimal-comma locale is active. The expectations run only
  // after the saved locale is restored, so the tests that follow see the locale they started with.
  const std::string text = sprintf("%2.4f %g", {3.14159, 2.5});
  const std::string number = num2str(1.5);
  const std::optional<double> parsed = parseNumber("1.5e400");
  std::setlocale(LC_ALL, saved.c_str());
  EXPECT_EQ(text, "3.1416 2.5");
  EXPECT_EQ(number, "1.5");
  // 1.5e400 is beyond the largest double, so the parser must give Inf, as with 1e400 in the
  // parseNumbers cases.
  EXPECT_EQ(parsed, kInf);
}

TEST(Strcat, DropsTrailingWhiteSpaceOfEachPiece) {
  struct Case {
    const char* name;
    std::vector<std::string> pieces;
    std::string expected;
  };
  // Each piece loses only its trailing white space before joining. So "A \n" becomes "A" and is
  // followed unchanged by "\n \nB", and a piece of blanks vanishes.
  const std::vector<Case> cases = {
      {"leading white space of a piece stays", {"a \n", "\n \n b  "}, "a\n \n b"},
      // A piece ending in " \n" followed by one starting with "\n \n": one
      // empty line holding a space between them, not two.
      {"report pieces", {"A \n", "\n \nB"}, "A\n \nB"},
      {"every kind of trailing white space", {"  x \t\r\v\f\n", "y"}, "  xy"},
      {"blank piece vanishes", {"   ", "z", "\n"}, "z"},
      {"no pieces", {}, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(strcat(c.pieces), c.expected);
  }
  // The initializer-list call: "p \n" trims to "p", while the leading space of " q " stays, giving
  // "p q".
  EXPECT_EQ(strcat({"p \n", " q "}), "p q");
}

TEST(Num2str, KnownAnswers) {
  // Non-whole numbers use "%.Ng" with N = max(floor(log10|x|), 0) + 5.
  struct Case {
    double value;
    std::string expected;
  };
  // Worked from the rule above. For pi, floor(log10 3.14) is 0, so N is 5 and the text is 3.1416.
  // For 12345.678 the floor is 4, so N is 9 and all eight digits show. For 0.001234567 the log is
  // negative, so N is 5 and the text is 0.0012346. Whole numbers such as 1e20 print in full.
  const std::vector<Case> cases = {
      {12, "12"},
      {-3, "-3"},
      {0, "0"},
      {-0.0, "0"},
      {1e10, "10000000000"},
      {1e20, "100000000000000000000"},
      {std::numbers::pi, "3.1416"},
      {123.456, "123.456"},
      {-2.5, "-2.5"},
      {0.001234567, "0.0012346"},
      {12345.678, "12345.678"},
      {1.5e-7, "1.5e-07"},
      {kInf, "Inf"},
      {-kInf, "-Inf"},
      {kNaN, "NaN"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.expected);
    EXPECT_EQ(num2str(c.value), c.expected);
  }
}

TEST(ParseNumbers, AcceptsPlainNumbersOnly) {
  struct Case {
    const char* text;
    std::optional<std::vector<double>> expected;  // no value: rejected
  };
  // Spaces, tabs, line ends and commas separate numbers. A trailing comma is allowed, but a
  // leading or doubled one is not. A single bad token rejects the whole text, and nothing is
  // evaluated, so 1-2 is not read as 1 and -2. Overflow gives a signed Inf and underflow gives 0.
  const std::vector<Case> cases = {
      {"1,2 3\t4", std::vector<double>{1, 2, 3, 4}},
      {"  -1.5e3 ,+2 ", std::vector<double>{-1500, 2}},
      {"1 2\r\n3 4\n", std::vector<double>{1, 2, 3, 4}},
      {".5 5. 1E-2 -0", std::vector<double>{0.5, 5, 0.01, -0.0}},
      {"1,", std::vector<double>{1}},
      {"1 -2", std::vector<double>{1, -2}},
      {"1e400 -1e400 1e-400", std::vector<double>{kInf, -kInf, 0}},
      {"", std::vector<double>{}},
      {" \t\r\n", std::vector<double>{}},
      {"1 2 x", std::nullopt},
      {"1e", std::nullopt},
      {"3;4", std::nullopt},
      {"0x10", std::nullopt},
      {"1..2", std::nullopt},
      {"2*3", std::nullopt},  // never evaluated
      {"1-2", std::nullopt},  // nor this
      {"1,,2", std::nullopt},
      {",1", std::nullopt},
      {"[1 2]", std::nullopt},
      {"Infinity", std::nullopt},
      {"-", std::nullopt},
      {".", std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    const std::optional<RowVector> got = parseNumbers(c.text);
    // Acceptance must match first; values are compared only when both sides hold numbers.
    ASSERT_EQ(got.has_value(), c.expected.has_value());
    if (!got) continue;
    ASSERT_EQ(got->size(), static_cast<Eigen::Index>(c.expected->size()));
    for (Eigen::Index k = 0; k < got->size(); ++k) {
      const double want = (*c.expected)[static_cast<std::size_t>(k)];
      EXPECT_EQ((*got)(k), want) << "element " << k;
      // EXPECT_EQ treats -0 and 0 as equal, so the sign bit is checked on its own for the -0 case.
      EXPECT_EQ(std::signbit((*got)(k)), std::signbit(want)) << "element " << k;
    }
  }
}

TEST(ParseNumbers, InfAndNanInAnyCase) {
  // Inf and NaN are taken in any letter case and with a sign, but only as those exact words:
  // "Infinity" is rejected in the cases above.
  const std::optional<RowVector> got = parseNumbers("inf NaN -INF +nAn iNf");
  ASSERT_TRUE(got.has_value());
  ASSERT_EQ(got->size(), 5);
  EXPECT_EQ((*got)(0), kInf);
  // NaN never equals itself, so isnan is checked instead.
  EXPECT_TRUE(std::isnan((*got)(1)));
  EXPECT_EQ((*got)(2), -kInf);
  EXPECT_TRUE(std::isnan((*got)(3)));
  EXPECT_EQ((*got)(4), kInf);
}

TEST(ParseNumber, ExactlyOneNumber) {
  struct Case {
    const char* text;
    std::optional<double> expected;
  };
  // Only exactly one number is accepted, with white space around it at most. Two numbers, none, a
  // word or an expression give no value.
  const std::vector<Case> cases = {
      {"42", 42.0},       {" -7.5 ", -7.5},      {"1e3\n", 1000.0},     {"1 2", std::nullopt},
      {"", std::nullopt}, {"abc", std::nullopt}, {"3+4", std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(parseNumber(c.text), c.expected);
  }
}

}  // namespace
}  // namespace morvane
