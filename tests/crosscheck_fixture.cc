// SPDX-License-Identifier: GPL-3.0-or-later
#include "crosscheck_fixture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <sstream>

namespace morvane::test_data {
namespace {

// word as a number when the whole of it reads as one.
bool readNumber(const std::string& word, double& value) {
  // The word counts as a number only if extraction succeeds and reaches the end: "2x" reads 2 but
  // leaves "x", so it stays a word.
  std::istringstream in(word);
  return static_cast<bool>(in >> value) && in.eof();
}

}  // namespace

std::vector<int> FixtureLine::wholeNumbers() const {
  std::vector<int> out;
  out.reserve(numbers.size());
  for (const double v : numbers) {
    if (v != std::round(v)) {
      ADD_FAILURE() << "line " << lineNumber << " (" << key << "): " << v
                    << " is not a whole number";
      // A 0 stands in for 2.5, so the result keeps one entry per number, in the same order.
      out.push_back(0);
    } else {
      out.push_back(static_cast<int>(v));
    }
  }
  return out;
}

RowVector FixtureLine::row() const {
  // The map views the stored doubles directly, without a copy loop.
  return Eigen::Map<const RowVector>(numbers.data(), static_cast<Eigen::Index>(numbers.size()));
}

std::vector<FixtureLine> fixtureLines(const std::string& fileName) {
  const std::string path = std::string(MORVANE_TEST_DATA_DIR) + "/" + fileName;
  std::ifstream file(path);
  if (!file) {
    ADD_FAILURE() << "cannot read the fixture " << path;
    return {};
  }
  std::vector<FixtureLine> lines;
  int number = 0;
  // The count includes blank and comment lines, so lineNumber matches the file's own numbering.
  for (std::string text; std::getline(file, text);) {
    ++number;
    // Only a '#' in the first column marks a comment; " # x" is parsed as a line.
    if (text.empty() || text[0] == '#') continue;
    std::istringstream in(text);
    FixtureLine line;
    line.lineNumber = number;
    in >> line.key;
    for (std::string word; in >> word;) {
      double v = 0;
      if (readNumber(word, v)) {
        line.numbers.push_back(v);
      } else if (line.numbers.empty()) {
        line.words.push_back(word);
      } else {
        // The stray word is reported and dropped, but the line is still kept.
        ADD_FAILURE() << fileName << " line " << number << " (" << line.key
                      << "): a word after the numbers: " << word;
      }
    }
    lines.push_back(std::move(line));
  }
  if (lines.empty()) ADD_FAILURE() << "the fixture " << path << " holds no line";
  return lines;
}

}  // namespace morvane::test_data
