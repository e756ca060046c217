// SPDX-License-Identifier: GPL-3.0-or-later
#include "report/methods_words.h"

#include <algorithm>
#include <cstdlib>

namespace morvane::methods {

std::string listed(const std::vector<std::string>& items, const char* conjunction) {
  // If any item holds a comma, items are separated with semicolons instead, so {"a","b","c"} gives
  // "a, b and c", while {"x, y","z"} gives "x, y; and z".
  const bool commas = std::any_of(items.begin(), items.end(), [](const std::string& item) {
    return item.find(',') != std::string::npos;
  });
  std::string out;
  for (std::size_t i = 0; i < items.size(); ++i) {
    if (i > 0 && i + 1 == items.size()) {
      out += (commas ? std::string("; ") : std::string(" ")) + conjunction + " ";
    } else if (i > 0) {
      out += commas ? "; " : ", ";
    }
    out += items[i];
  }
  return out;
}

std::string number(long long n) {
  std::string digits = std::to_string(std::llabs(n));
  // Four-digit numbers stay ungrouped: 1000 stays "1000", while 10000 becomes "10,000" with a
  // comma inserted at position 2.
  if (digits.size() > 4) {
    for (int at = static_cast<int>(digits.size()) - 3; at > 0; at -= 3) {
      digits.insert(static_cast<std::size_t>(at), ",");
    }
  }
  return (n < 0 ? "-" : "") + digits;
}

std::string numbers(std::vector<int> counts) {
  // Sorts its own copy, so counts {1000, 100} read as "100 and 1000".
  std::sort(counts.begin(), counts.end());
  std::vector<std::string> out;
  for (const int n : counts) out.push_back(number(n));
  return listed(out);
}

std::string ordinal(int n) {
  const int tens = n % 100, units = n % 10;
  const char* suffix = "th";
  // Teens take "th": 112 has tens 12, giving "112th", while 21 gives "21st".
  if (tens < 11 || tens > 13) {
    if (units == 1) suffix = "st";
    if (units == 2) suffix = "nd";
    if (units == 3) suffix = "rd";
  }
  return number(n) + suffix;
}

std::string rangePositions(const std::vector<int>& counts, int (*lower)(int), int (*upper)(int)) {
  std::vector<std::string> out;
  for (const int n : counts) {
    // Each count gives one phrase, "from the <lower> to the <upper> of <count>", with both
    // positions computed from that count by the caller's functions.
    out.push_back("from the " + ordinal(lower(n)) + " to the " + ordinal(upper(n)) + " of " +
                  number(n));
  }
  return listed(out);
}

bool exactPercentiles(const std::vector<int>& counts) {
  // True only when every count is a multiple of 40, so 1000 passes and 999 fails. An empty list is
  // true.
  return std::all_of(counts.begin(), counts.end(), [](int n) { return n % 40 == 0; });
}

std::string joined(const std::vector<std::string>& sentences) {
  std::string out;
  // Sentences are joined with single spaces and no trailing space.
  for (const std::string& s : sentences) out += (out.empty() ? "" : " ") + s;
  return out;
}

std::string replicatesText(const std::vector<int>& counts, const char* what) {
  // With no counts, only the noun appears, with no number before it.
  return counts.empty() ? std::string(what) : numbers(counts) + " " + what;
}

}  // namespace morvane::methods
