// SPDX-License-Identifier: GPL-3.0-or-later
// The cross-check fixtures in tests/data, as scripts/*_fixture.R write them:
// comment lines (#), blank lines, and lines of a key word, then the words
// that name what the line holds (a group, a metric, a method), then its
// numbers. One reader for all of them, so that every cross-check test reads
// its reference values with the same checks.
#pragma once

#include <string>
#include <vector>

#include "platform/types.h"

namespace morvane::test_data {

// One line of a fixture: "between_summary 0.05 0.06" has key between_summary,
// no words, two numbers; "subclade split 2 0.1 0.2 0.3" has key subclade,
// words {split} and four numbers. The first word that reads whole as a
// number ends the words.
struct FixtureLine {
  std::string key;
  std::vector<std::string> words;
  std::vector<double> numbers;
  int lineNumber = 0;  // 1-based, in its file

  // The numbers, each a whole number (counts, rows, group numbers); a number
  // that is not one fails the test and reads as 0.
  std::vector<int> wholeNumbers() const;
  // The numbers as a row vector (a specimen, a mean).
  RowVector row() const;
};

// Every line of tests/data/fileName that is neither blank nor a comment, in
// the file's order. A file that cannot be read or holds no such line, and a
// line with a word after its numbers, fail the test (naming the file and the
// line); what could be read is returned.
std::vector<FixtureLine> fixtureLines(const std::string& fileName);

}  // namespace morvane::test_data
