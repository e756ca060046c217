// SPDX-License-Identifier: GPL-3.0-or-later
// The numeric table reader.
//
// A table file is text with one row of numbers per line, separated by blanks,
// tabs or commas. The file is read as bytes. Reading stops at the end of the
// file or at the first line after the first whose length, counted with its
// line-end characters, is exactly one character (an empty line ended by a
// single line feed, or a lone last character with no line end); that line and
// everything after it are ignored. Every row must hold as many numbers as the
// first. Every number must be finite and no larger than 1e150 in magnitude
// (landmark_text::kMaxCoordinate), and no line longer than 16 MiB
// (kMaxLineBytes); a longer line is refused before it is read whole.
#pragma once

#include <optional>
#include <string>

#include "platform/types.h"

namespace morvane {

// Reads the table at path (absolute, or relative to the working folder).
// Returns no value when the file cannot be opened or holds no line at all (the
// caller's "cannot load" case). Throws Error, naming the file and the line
// number, for a line that is not a row of numbers, whose count differs from
// the first row's, that holds a number out of bounds, or that is too long.
std::optional<Matrix> dload(const std::string& path);

// The same rules applied to bytes already in memory; name is used in messages.
// Both drop a UTF-8 byte-order mark in front of the table.
std::optional<Matrix> dloadText(std::string_view bytes, const std::string& name);

}  // namespace morvane
