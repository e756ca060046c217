// SPDX-License-Identifier: GPL-3.0-or-later
// Writing the program's text files.
#pragma once

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "platform/types.h"

namespace morvane {

// Replaces the file at path with bytes, as a whole: they go into a new file
// beside it (".morvane-" and six random letters, so that a name as long as
// the system allows still has room), which is flushed to the disk and then
// renamed over path. A failed write, a full disk or a crash therefore never
// leaves a half-written file at path: it holds either the old content or
// the new. A symbolic link is written through: the file it points to is
// replaced, the link stays. Only a regular file is replaced: a folder, a
// device, a named pipe or a socket at path (or at the link's end) is refused.
// A replaced file keeps its permissions. Throws Error "Cannot write NAMED:
// REASON" (named: how the message names the file, path when empty; REASON:
// the system's words for a failed call) when it cannot be done; any existing
// file is then left as it was, and nothing is left beside it.
void replaceFile(const std::string& path, std::string_view bytes, const std::string& named = {});

// Writes content to path as replaceFile does. With append, the file's old
// content is kept in front of the new.
void writeTextFile(const std::string& path, std::string_view content, bool append = false);

// Why a save cannot replace what is at path ("it is a folder", "it is a
// device, not a regular file", ...; a link judged by what it points to), or
// nothing when path is a regular file or does not exist. path is taken as
// given (not through the file trail).
std::optional<std::string> cannotReplace(const std::string& path);

// The whole of a regular file as it is (no line-end translation), without a
// UTF-8 byte-order mark in front (withoutByteOrderMark); nothing when it is no
// regular file or cannot be read.
std::optional<std::string> readTextFile(const std::string& path);

// The longest line the readers of data files take, in bytes, its line end not
// counted. A landmark or table line is a few dozen bytes, but NTS and MorphoJ
// files may hold a whole specimen on one line (10,000 landmarks of two
// 25-character numbers are half a megabyte), and an NTS file may hold its
// whole matrix on one; 16 MiB leaves room for all of these while no line of
// a hostile file can take more memory than that before it is refused.
constexpr std::size_t kMaxLineBytes = std::size_t{16} << 20;

// Which characters end a line: only a line feed (the table and chain files,
// read as the runtime's fgets reads them), or also a lone carriage return (the
// landmark formats; a carriage return + line feed pair is one line end).
enum class LineEnds { kLineFeed, kAll };

// A data file read whole, a line at a time, so that no line longer than
// maxLine bytes is ever held: such a line is refused, with an Error
// "<name> line <n>: expected a line of at most 16 MiB, found a longer one",
// as soon as the 64 KiB piece of the file that takes it beyond maxLine is
// read. lastLine, when given, is
// called with each line (its line end removed, a carriage return before a
// line feed kept) and its 1-based number; when it returns true, the text
// ends after that line and the rest of the file is never read. Returns no
// value when the file cannot be opened or read, or is no regular file (a
// folder, a named pipe, a device: none is read, nor waited for).
std::optional<std::string> readDataFile(
    const std::string& path, const std::string& name, LineEnds ends,
    std::size_t maxLine = kMaxLineBytes,
    const std::function<bool(std::string_view line, long long number)>& lastLine = {});

// Throws the Error readDataFile throws for line number of name, longer than
// maxLine bytes; for the readers that take a text already in memory.
[[noreturn]] void refuseLongLine(const std::string& name, long long number, std::size_t maxLine);

// The rows of a table as the program writes them: every value with "%g "
// (six significant digits and a blank), then a blank, a line end and one more
// blank after each row. Read back, the final one-character line ends reading.
std::string formatTableRows(const MatrixRef& rows);

}  // namespace morvane
