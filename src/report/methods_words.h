// SPDX-License-Identifier: GPL-3.0-or-later
// Words of the methods paragraph: lists, counts, ordinals and the positions
// of ranges among ordered values, written as a paper writes them.
#pragma once

#include <string>
#include <vector>

namespace morvane::methods {

// items joined as a sentence lists them: "a", "a and b", "a, b and c", with
// conjunction ("and", "or", ...) before the last. When any item holds a comma
// itself, the items are separated by semicolons ("a, x; b, y; and c").
std::string listed(const std::vector<std::string>& items, const char* conjunction = "and");

// A count as a paper writes it: 1000, 10,000 (thousands grouped by commas
// from five digits on), with a leading "-" when negative.
std::string number(long long n);

// counts in ascending order, written as number() does and listed: "200 and
// 1000".
std::string numbers(std::vector<int> counts);

// n as an ordinal: 1st, 2nd, 3rd, 4th, 11th, 22nd, 1000th.
std::string ordinal(int n);

// The positions of a range among n ordered values for each n of counts, in
// the order given and listed: "from the 25th to the 975th of 1000". lower
// and upper give the 1-based positions of the range's ends for n.
std::string rangePositions(const std::vector<int>& counts, int (*lower)(int), int (*upper)(int));

// Whether the 95 percent positions of every n of counts are percentiles
// exactly, that is whether 0.025 n is whole.
bool exactPercentiles(const std::vector<int>& counts);

// sentences joined into one paragraph, separated by single spaces.
std::string joined(const std::vector<std::string>& sentences);

// "200 and 1000 replicates" for counts {1000, 200}, or what alone ("replicates")
// when counts is empty; what names the things counted.
std::string replicatesText(const std::vector<int>& counts, const char* what = "replicates");

}  // namespace morvane::methods
