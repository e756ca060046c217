// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/text.h"

#include <algorithm>
#include <charconv>
#include <clocale>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <string>
#include <system_error>
#include <utility>

#if defined(__unix__) || defined(__APPLE__)
#include <locale.h>
#define MORVANE_HAVE_USELOCALE 1
#endif

namespace morvane {

// ---------------------------------------------------------------------------
// FormatArg

FormatArg::FormatArg(double v) : value_(v) {}
FormatArg::FormatArg(int v) : value_(static_cast<double>(v)) {}
FormatArg::FormatArg(long v) : value_(static_cast<double>(v)) {}
FormatArg::FormatArg(long long v) : value_(static_cast<double>(v)) {}
FormatArg::FormatArg(std::size_t v) : value_(static_cast<double>(v)) {}
FormatArg::FormatArg(const char* s) : value_(std::string(s == nullptr ? "" : s)) {}
FormatArg::FormatArg(std::string s) : value_(std::move(s)) {}
FormatArg::FormatArg(std::string_view s) : value_(std::string(s)) {}

// The runtime stores a matrix column by column; its elements are taken in
// that order, while ours is row-major.
FormatArg::FormatArg(const Matrix& m) {
  std::vector<double> elements;
  elements.reserve(static_cast<std::size_t>(m.size()));
  for (Eigen::Index c = 0; c < m.cols(); ++c) {
    for (Eigen::Index r = 0; r < m.rows(); ++r) elements.push_back(m(r, c));
  }
  value_ = std::move(elements);
}
FormatArg::FormatArg(const RowVector& m)
    : value_(std::vector<double>(m.data(), m.data() + m.size())) {}
FormatArg::FormatArg(const ColVector& m)
    : value_(std::vector<double>(m.data(), m.data() + m.size())) {}

namespace {

// ---------------------------------------------------------------------------
// Helpers shared by the formatting functions

// The C library's number conversions follow the process locale, which a
// window toolkit may set from the user's environment (a decimal comma). Our
// texts and files always use the C conventions, so the conversions run with
// the "C" locale for this thread while a scope object lives.
class CNumericScope {
 public:
  CNumericScope();
  ~CNumericScope();
  CNumericScope(const CNumericScope&) = delete;
  CNumericScope& operator=(const CNumericScope&) = delete;

 private:
#ifdef MORVANE_HAVE_USELOCALE
  locale_t previous_ = static_cast<locale_t>(0);
#endif
};

#ifdef MORVANE_HAVE_USELOCALE
CNumericScope::CNumericScope() {
  static const locale_t cLocale = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(0));
  if (cLocale != static_cast<locale_t>(0)) previous_ = uselocale(cLocale);
}
CNumericScope::~CNumericScope() {
  if (previous_ != static_cast<locale_t>(0)) uselocale(previous_);
}
#else
CNumericScope::CNumericScope() = default;
CNumericScope::~CNumericScope() = default;
#endif

constexpr double kTwoPow63 = 9223372036854775808.0;
constexpr double kTwoPow64 = 18446744073709551616.0;

bool isWhole(double v) { return std::isfinite(v) && v == std::floor(v); }

// Appends the output of snprintf(cfmt, value), however long it is.
template <typename T>
void appendC(std::string& out, const char* cfmt, T value) {
  char buffer[128];
  const int n = std::snprintf(buffer, sizeof buffer, cfmt, value);
  if (n <= 0) return;
  if (static_cast<std::size_t>(n) < sizeof buffer) {
    out.append(buffer, static_cast<std::size_t>(n));
    return;
  }
  const std::size_t old = out.size();
  out.resize(old + static_cast<std::size_t>(n) + 1);
  std::snprintf(out.data() + old, static_cast<std::size_t>(n) + 1, cfmt, value);
  out.resize(old + static_cast<std::size_t>(n));
}

// ---------------------------------------------------------------------------
// sprintf

// One conversion of a format: %[flags][width][.precision]conversion.
struct Conversion {
  bool minus = false;
  bool plus = false;
  bool space = false;
  bool zero = false;
  bool hash = false;
  int width = -1;      // -1: none
  int precision = -1;  // -1: none
  char type = 0;
};

// Widths and precisions beyond this make a conversion malformed; no report
// needs them, and they keep the C conversion format within its int arguments.
constexpr int kMaxField = 10000;

// Reads a conversion from format[pos] on (pos is just past the '%'). Returns
// the number of characters read, or 0 when the text there is no conversion
// this formatter knows.
std::size_t parseConversion(std::string_view format, std::size_t pos, Conversion& conv) {
  const std::size_t start = pos;
  const std::size_t n = format.size();
  for (; pos < n; ++pos) {
    const char c = format[pos];
    if (c == '-') conv.minus = true;
    else if (c == '+') conv.plus = true;
    else if (c == ' ') conv.space = true;
    else if (c == '0') conv.zero = true;
    else if (c == '#') conv.hash = true;
    else break;
  }
  auto readNumber = [&](int& field) {
    field = 0;
    for (; pos < n && format[pos] >= '0' && format[pos] <= '9'; ++pos) {
      field = field * 10 + (format[pos] - '0');
      if (field > kMaxField) return false;
    }
    return true;
  };
  if (pos < n && format[pos] >= '1' && format[pos] <= '9' && !readNumber(conv.width)) return 0;
  if (pos < n && format[pos] == '.') {
    ++pos;
    if (!readNumber(conv.precision)) return 0;
  }
  if (pos >= n) return 0;
  switch (format[pos]) {
    case 'd':
    case 'i':
    case 'u':
    case 'o':
    case 'x':
    case 'X':
    case 'c':
    case 's':
    case 'f':
    case 'e':
    case 'E':
    case 'g':
    case 'G': conv.type = format[pos]; return pos + 1 - start;
    default: return 0;
  }
}

// A C conversion format built from a parsed conversion, e.g. "%-8.3lld".
class CSpec {
 public:
  // precision: -1 for none. hash: whether '#' may be passed on (it is
  // undefined for d, i and u in C).
  CSpec(const Conversion& conv, bool hash, int precision, const char* length, char type) {
    put('%');
    if (conv.minus) put('-');
    if (conv.plus) put('+');
    if (conv.space) put(' ');
    if (conv.zero) put('0');
    if (hash && conv.hash) put('#');
    if (conv.width >= 0) putNumber(conv.width);
    if (precision >= 0) {
      put('.');
      putNumber(precision);
    }
    for (; *length != '\0'; ++length) put(*length);
    put(type);
    text_[size_] = '\0';
  }
  const char* c_str() const { return text_; }

 private:
  void put(char c) { text_[size_++] = c; }
  void putNumber(int v) {
    char digits[12];
    int count = 0;
    do {
      digits[count++] = static_cast<char>('0' + v % 10);
      v /= 10;
    } while (v > 0);
    while (count > 0) put(digits[--count]);
  }

  // '%', five flags, two numbers of at most five digits, '.', "ll", the
  // type and the terminator fit with room to spare.
  char text_[32] = {};
  std::size_t size_ = 0;
};

// A text right-aligned in the conversion's width (left-aligned with '-').
void appendPadded(std::string& out, std::string_view text, const Conversion& conv) {
  const std::size_t width = conv.width > 0 ? static_cast<std::size_t>(conv.width) : 0;
  const std::size_t pad = width > text.size() ? width - text.size() : 0;
  if (!conv.minus) out.append(pad, ' ');
  out.append(text);
  if (conv.minus) out.append(pad, ' ');
}

// A finite number in exponent notation with the conversion's flags and width;
// the runtime's fallback for numbers a conversion cannot show.
void appendAsExponent(std::string& out, double v, const Conversion& conv) {
  appendC(out, CSpec(conv, true, -1, "", 'e').c_str(), v);
}

// A number under a numeric conversion (d i u o x X f e E g G).
void appendNumber(std::string& out, double v, const Conversion& conv) {
  if (std::isnan(v)) return appendPadded(out, "NaN", conv);
  if (std::isinf(v)) return appendPadded(out, v < 0 ? "-Inf" : "Inf", conv);
  switch (conv.type) {
    case 'd':
    case 'i':
      if (!isWhole(v)) return appendAsExponent(out, v, conv);
      if (v >= -kTwoPow63 && v < kTwoPow63) {
        return appendC(out, CSpec(conv, false, conv.precision, "ll", 'd').c_str(),
                       static_cast<long long>(v));
      }
      // Beyond long long a whole double still prints exactly with %.0f.
      return appendC(out, CSpec(conv, false, 0, "", 'f').c_str(), v);
    case 'u':
      if (!isWhole(v) || v < 0) return appendAsExponent(out, v, conv);
      if (v < kTwoPow64) {
        return appendC(out, CSpec(conv, false, conv.precision, "ll", 'u').c_str(),
                       static_cast<unsigned long long>(v));
      }
      return appendC(out, CSpec(conv, false, 0, "", 'f').c_str(), v);
    case 'o':
    case 'x':
    case 'X':
      if (!isWhole(v) || v < 0 || v >= kTwoPow64) return appendAsExponent(out, v, conv);
      return appendC(out, CSpec(conv, true, conv.precision, "ll", conv.type).c_str(),
                     static_cast<unsigned long long>(v));
    default:  // f e E g G
      return appendC(out, CSpec(conv, true, conv.precision, "", conv.type).c_str(), v);
  }
}

// A number under %s or %c: the character with that code when it is a whole
// number from 0 to 255, otherwise exponent notation.
void appendNumberAsText(std::string& out, double v, const Conversion& conv) {
  if (isWhole(v) && v >= 0 && v <= 255) {
    const char c = static_cast<char>(static_cast<unsigned char>(v));
    std::string_view text(&c, 1);
    if (conv.type == 's' && conv.precision >= 0) text = text.substr(0, conv.precision);
    return appendPadded(out, text, conv);
  }
  if (!std::isfinite(v)) return appendNumber(out, v, conv);
  appendAsExponent(out, v, conv);
}

// Walks the elements of the arguments in order: a number is one element, a
// matrix one per value, a text one per character for %c and the numeric
// conversions, or its whole rest for %s. An empty text is a single element
// that prints as nothing; an empty matrix has no elements.
class ArgCursor {
 public:
  ArgCursor(const FormatArg* args, std::size_t count) : args_(args), count_(count) { skipSpent(); }

  bool done() const { return index_ == count_; }

  // The current element belongs to a text (precondition: !done()).
  const std::string* text() const { return std::get_if<std::string>(&args_[index_].value()); }

  // The rest of the current text.
  std::string_view takeRestOfText() {
    const std::string& t = *text();
    std::string_view rest = std::string_view(t).substr(std::min(position_, t.size()));
    position_ = t.size() + 1;
    skipSpent();
    return rest;
  }

  // The next character of the current text (none for an empty text).
  std::string_view takeCharacter() {
    const std::string& t = *text();
    std::string_view c = position_ < t.size() ? std::string_view(t).substr(position_, 1)
                                              : std::string_view();
    ++position_;
    skipSpent();
    return c;
  }

  // The next number (precondition: !done() and the element is no text).
  double takeNumber() {
    const FormatArg::Value& v = args_[index_].value();
    double result = 0;
    if (const double* d = std::get_if<double>(&v)) {
      result = *d;
    } else {
      result = std::get<std::vector<double>>(v)[position_];
    }
    ++position_;
    skipSpent();
    return result;
  }

 private:
  void skipSpent() {
    for (; index_ < count_; ++index_, position_ = 0) {
      const FormatArg::Value& v = args_[index_].value();
      std::size_t elements = 1;
      if (const std::string* s = std::get_if<std::string>(&v)) {
        elements = std::max<std::size_t>(s->size(), 1);
      } else if (const auto* m = std::get_if<std::vector<double>>(&v)) {
        elements = m->size();
      }
      if (position_ < elements) return;
    }
  }

  const FormatArg* args_;
  std::size_t count_;
  std::size_t index_ = 0;
  std::size_t position_ = 0;
};

void appendConversion(std::string& out, const Conversion& conv, ArgCursor& cursor) {
  if (cursor.text() != nullptr) {
    if (conv.type == 's') {
      std::string_view t = cursor.takeRestOfText();
      if (conv.precision >= 0) t = t.substr(0, static_cast<std::size_t>(conv.precision));
      return appendPadded(out, t, conv);
    }
    const std::string_view c = cursor.takeCharacter();
    if (conv.type == 'c' || c.empty()) return appendPadded(out, c, conv);
    return appendNumber(out, static_cast<unsigned char>(c[0]), conv);
  }
  const double v = cursor.takeNumber();
  if (conv.type == 's' || conv.type == 'c') return appendNumberAsText(out, v, conv);
  appendNumber(out, v, conv);
}

char escapedCharacter(char c) {
  switch (c) {
    case 'n': return '\n';
    case 't': return '\t';
    case '\\': return '\\';
    case 'r': return '\r';
    case 'a': return '\a';
    case 'b': return '\b';
    case 'f': return '\f';
    case 'v': return '\v';
    default: return 0;
  }
}

std::string formatWith(std::string_view format, const FormatArg* args, std::size_t count) {
  CNumericScope cLocale;
  ArgCursor cursor(args, count);
  const bool noData = cursor.done();

  std::string out;
  std::size_t expected = format.size();
  for (std::size_t a = 0; a < count; ++a) {
    const FormatArg::Value& v = args[a].value();
    if (const std::string* s = std::get_if<std::string>(&v)) expected += s->size();
    else if (const auto* m = std::get_if<std::vector<double>>(&v)) expected += 12 * m->size();
    else expected += 12;
  }
  out.reserve(expected);

  const std::size_t n = format.size();
  for (;;) {
    bool converted = false;
    std::size_t i = 0;
    while (i < n) {
      const std::size_t special = format.find_first_of("%\\", i);
      if (special == std::string_view::npos) {
        out.append(format.substr(i));
        break;
      }
      out.append(format.substr(i, special - i));
      i = special;
      if (format[i] == '\\') {
        const char e = i + 1 < n ? escapedCharacter(format[i + 1]) : 0;
        if (e != 0) {
          out.push_back(e);
          i += 2;
        } else {
          out.push_back('\\');  // not an escape: kept as written
          ++i;
        }
        continue;
      }
      if (i + 1 < n && format[i + 1] == '%') {
        out.push_back('%');
        i += 2;
        continue;
      }
      Conversion conv;
      const std::size_t length = parseConversion(format, i + 1, conv);
      if (length == 0) {
        out.push_back('%');  // not a conversion: kept as written
        ++i;
        continue;
      }
      i += 1 + length;
      if (noData) continue;
      if (cursor.done()) return out;
      appendConversion(out, conv, cursor);
      converted = true;
    }
    if (noData || !converted || cursor.done()) return out;
  }
}

// ---------------------------------------------------------------------------
// strcat

std::string_view withoutTrailingWhiteSpace(std::string_view s) {
  const std::size_t last = s.find_last_not_of(" \t\n\r\v\f");
  return last == std::string_view::npos ? std::string_view() : s.substr(0, last + 1);
}

template <typename Pieces>
std::string join(const Pieces& pieces) {
  std::size_t size = 0;
  for (std::string_view p : pieces) size += withoutTrailingWhiteSpace(p).size();
  std::string out;
  out.reserve(size);
  for (std::string_view p : pieces) out.append(withoutTrailingWhiteSpace(p));
  return out;
}

// ---------------------------------------------------------------------------
// Number parsing

bool isBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }
bool isDigit(char c) { return c >= '0' && c <= '9'; }

bool startsWithNoCase(std::string_view text, std::size_t pos, std::string_view word) {
  if (text.size() - pos < word.size()) return false;
  for (std::size_t k = 0; k < word.size(); ++k) {
    char c = text[pos + k];
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    if (c != word[k]) return false;
  }
  return true;
}

// Reads one number starting at text[pos]: [sign] (digits [. digits] | . digits)
// [(e|E) [sign] digits], or [sign] Inf / NaN in any letter case. Returns the
// position after it, or pos when no number starts there.
std::size_t scanNumber(std::string_view text, std::size_t pos, double& value) {
  const std::size_t n = text.size();
  std::size_t p = pos;
  bool negative = false;
  if (p < n && (text[p] == '+' || text[p] == '-')) {
    negative = text[p] == '-';
    ++p;
  }
  if (startsWithNoCase(text, p, "inf")) {
    const double inf = std::numeric_limits<double>::infinity();
    value = negative ? -inf : inf;
    return p + 3;
  }
  if (startsWithNoCase(text, p, "nan")) {
    value = std::numeric_limits<double>::quiet_NaN();
    return p + 3;
  }
  const std::size_t start = p;
  std::size_t digits = 0;
  for (; p < n && isDigit(text[p]); ++p) ++digits;
  if (p < n && text[p] == '.') {
    ++p;
    for (; p < n && isDigit(text[p]); ++p) ++digits;
  }
  if (digits == 0) return pos;
  if (p < n && (text[p] == 'e' || text[p] == 'E')) {
    std::size_t q = p + 1;
    if (q < n && (text[q] == '+' || text[q] == '-')) ++q;
    const std::size_t exponentStart = q;
    for (; q < n && isDigit(text[q]); ++q) {
    }
    if (q == exponentStart) return pos;  // "1e" is no number
    p = q;
  }
  double magnitude = 0;
  const auto [end, error] = std::from_chars(text.data() + start, text.data() + p, magnitude);
  if (error == std::errc::result_out_of_range) {
    // Overflow becomes Inf and underflow 0, as strtod rounds them.
    CNumericScope cLocale;
    const std::string token(text.substr(start, p - start));
    magnitude = std::strtod(token.c_str(), nullptr);
  } else if (error != std::errc() || end != text.data() + p) {
    return pos;
  }
  value = negative ? -magnitude : magnitude;
  return p;
}

std::size_t skipBlanks(std::string_view text, std::size_t pos) {
  while (pos < text.size() && isBlank(text[pos])) ++pos;
  return pos;
}

}  // namespace

// ---------------------------------------------------------------------------
// Public functions

std::string sprintf(std::string_view format, const std::vector<FormatArg>& args) {
  return formatWith(format, args.data(), args.size());
}

std::string sprintf(std::string_view format, std::initializer_list<FormatArg> args) {
  return formatWith(format, args.begin(), args.size());
}

std::string strcat(std::initializer_list<std::string_view> pieces) { return join(pieces); }

std::string strcat(const std::vector<std::string>& pieces) { return join(pieces); }

std::string num2str(double value) {
  if (std::isnan(value)) return "NaN";
  if (std::isinf(value)) return value < 0 ? "-Inf" : "Inf";
  CNumericScope cLocale;
  std::string out;
  if (value == std::floor(value)) {
    if (value >= -kTwoPow63 && value < kTwoPow63) {
      appendC(out, "%lld", static_cast<long long>(value));  // -0 prints as 0
    } else {
      appendC(out, "%.0f", value);
    }
    return out;
  }
  // About five significant digits, and every digit before the point.
  const int digits = std::max(static_cast<int>(std::floor(std::log10(std::fabs(value)))), 0) + 5;
  char buffer[64];  // at most 20 significant digits, a sign, a point and an exponent
  const int n = std::snprintf(buffer, sizeof buffer, "%.*g", digits, value);
  if (n > 0) {
    out.assign(buffer, std::min<std::size_t>(static_cast<std::size_t>(n), sizeof buffer - 1));
  }
  return out;
}

std::optional<RowVector> parseNumbers(std::string_view text) {
  std::vector<double> values;
  const std::size_t n = text.size();
  std::size_t i = skipBlanks(text, 0);
  if (i < n && text[i] == ',') return std::nullopt;  // an empty field before the first comma
  while (i < n) {
    double value = 0;
    const std::size_t end = scanNumber(text, i, value);
    if (end == i) return std::nullopt;
    values.push_back(value);
    if (end == n) break;
    // A separator: blanks, with at most one comma among them.
    std::size_t next = skipBlanks(text, end);
    if (next < n && text[next] == ',') next = skipBlanks(text, next + 1);
    if (next == end) return std::nullopt;                    // "1x", "1-2", "1..2"
    if (next < n && text[next] == ',') return std::nullopt;  // "1,,2"
    i = next;
  }
  RowVector row(static_cast<Eigen::Index>(values.size()));
  for (std::size_t k = 0; k < values.size(); ++k) row(static_cast<Eigen::Index>(k)) = values[k];
  return row;
}

std::optional<double> parseNumber(std::string_view text) {
  const std::optional<RowVector> row = parseNumbers(text);
  if (!row || row->size() != 1) return std::nullopt;
  return (*row)(0);
}

}  // namespace morvane
