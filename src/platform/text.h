// SPDX-License-Identifier: GPL-3.0-or-later
// Text formatting with the numeric runtime's rules.
//
// Reports are built from sprintf pieces joined by strcat; the files the
// program writes use the same formatting. These functions follow the rules of
// the runtime the report formats were written for, which differ from C's in a
// few places (noted below).
//
// None of these functions throws: a malformed format is printed as written and
// the parsers return no value for text they cannot read.
#pragma once

#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "platform/types.h"

namespace morvane {

// One argument of sprintf: a number, a text, or a matrix whose elements are
// taken one by one (column by column, as the runtime stores them).
class FormatArg {
 public:
  FormatArg(double v);            // NOLINT(google-explicit-constructor)
  FormatArg(int v);               // NOLINT(google-explicit-constructor)
  FormatArg(long v);              // NOLINT(google-explicit-constructor)
  FormatArg(long long v);         // NOLINT(google-explicit-constructor)
  FormatArg(std::size_t v);       // NOLINT(google-explicit-constructor)
  FormatArg(const char* s);       // NOLINT(google-explicit-constructor)
  FormatArg(std::string s);       // NOLINT(google-explicit-constructor)
  FormatArg(std::string_view s);  // NOLINT(google-explicit-constructor)
  FormatArg(const Matrix& m);     // NOLINT(google-explicit-constructor)
  FormatArg(const RowVector& m);  // NOLINT(google-explicit-constructor)
  FormatArg(const ColVector& m);  // NOLINT(google-explicit-constructor)

  using Value = std::variant<double, std::string, std::vector<double>>;
  const Value& value() const { return value_; }

 private:
  Value value_;
};

// printf-style formatting with the runtime's rules:
// - conversions d i u o x X c s f e E g G with flags (- + space 0 #), width and
//   precision, as in C (the precision of d i u o x X is a minimum digit count,
//   so "%3.0i" prints 0 as three blanks); "%%" is a percent sign; anything else
//   after a '%' (a '*' width, an unknown letter, a width or precision above
//   10000) is printed as written;
// - the escapes \n \t \\ \r \a \b \f \v written as two characters in the
//   format are turned into their control characters as well; a backslash
//   before any other character is kept;
// - numbers are taken one element at a time from the arguments and the format
//   is reused from its start while elements remain; output stops at the first
//   conversion that finds no element left (a format with no arguments at all,
//   or only empty matrices, is printed once, its conversions empty; one with
//   no conversion is printed once whatever the arguments);
// - a text argument given to %s is consumed whole (its rest, after %c took
//   characters of it); a text given to %c or a numeric conversion contributes
//   its character codes, one element each; an empty text is one element that
//   prints as nothing (padded to the width);
// - d/i/u/o/x/X given a number that is not whole (u/o/x/X also a negative one)
//   print it with %e instead (same flags and width, default precision); whole
//   numbers print exactly however large; a whole number from 0 to 255 given to
//   %s or %c prints as the character with that code, any other number given to
//   %s or %c as with %e;
// - Inf, -Inf and NaN print as "Inf", "-Inf" and "NaN" under every numeric
//   conversion, right-aligned in the given width ('-' aligns them left; the
//   sign flags, '0' and the precision do not apply);
// - numbers always use a decimal point, whatever the process locale.
std::string sprintf(std::string_view format, const std::vector<FormatArg>& args);
std::string sprintf(std::string_view format, std::initializer_list<FormatArg> args = {});

// Joins texts after dropping the trailing white space (blank, tab, line feed,
// carriage return, vertical tab, form feed) of each; leading white space stays.
std::string strcat(std::initializer_list<std::string_view> pieces);
std::string strcat(const std::vector<std::string>& pieces);

// A number as text: whole numbers as plain digits ("12", "-3", 1e10 as
// "10000000000", -0 as "0"); others with "%.Ng", N = max(floor(log10|x|), 0) + 5,
// the runtime's default of about five significant digits that keeps every
// digit before the point ("3.1416", "123.456"); "Inf", "-Inf", "NaN".
std::string num2str(double value);

// Reads a row of numbers from plain text: numbers in decimal or exponent
// notation (optional sign; "Inf", "NaN" in any letter case) separated by
// blanks, tabs, carriage returns or line feeds, with at most one comma between
// two numbers (a comma before the first number is refused, one after the last
// is allowed). Returns no value for a text that holds anything else; an empty
// or blank text gives an empty row (1 x 0). A number too large for a double
// reads as Inf, one too small as 0. The text is never evaluated.
std::optional<RowVector> parseNumbers(std::string_view text);

// Reads exactly one number from a text (a control's String): no value when the
// text holds no number, several numbers, or anything but a number.
std::optional<double> parseNumber(std::string_view text);

}  // namespace morvane
