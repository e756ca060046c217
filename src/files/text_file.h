// SPDX-License-Identifier: GPL-3.0-or-later
// Writing the program's text files.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "platform/types.h"

namespace morvane {

// Writes content to path as a whole: into a temporary file beside it, which
// then replaces it, so a failed write never leaves a half-written file. With
// append, the file's old content is kept in front of the new. Throws Error,
// naming the file and the reason, when it cannot be done; any existing file is
// then left as it was.
void writeTextFile(const std::string& path, std::string_view content, bool append = false);

// The whole of a regular file as it is (no line-end translation), without a
// UTF-8 byte-order mark in front (withoutByteOrderMark); nothing when it is no
// regular file or cannot be read.
std::optional<std::string> readTextFile(const std::string& path);

// The rows of a table as the program writes them: every value with "%g "
// (six significant digits and a blank), then a blank, a line end and one more
// blank after each row. Read back, the final one-character line ends reading.
std::string formatTableRows(const MatrixRef& rows);

}  // namespace morvane
