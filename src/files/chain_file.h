// SPDX-License-Identifier: GPL-3.0-or-later
// The chain file: the names of table files to load, one a line.
//
// A line feed ends a line, and a carriage return before it is dropped (a file
// written with text-mode line ends). Reading stops at the end of the file or
// at the first empty line; that line and everything after it are ignored. A
// name is used as written (a path relative to the working folder, or
// absolute).
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace morvane {

// The table file names of the chain file at path, in order. Returns no value
// when the file cannot be opened. Throws Error, naming the file and the line,
// for a line longer than kMaxLineBytes, before reading it whole.
std::optional<std::vector<std::string>> readChainFile(const std::string& path);

// The table file names of a chain file's text, by the same rules.
std::vector<std::string> chainFileNames(std::string_view text);

}  // namespace morvane
