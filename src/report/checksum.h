// SPDX-License-Identifier: GPL-3.0-or-later
// SHA-256 checksums of the files a report names.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace morvane {

// The SHA-256 of bytes, as 64 lower-case hex digits.
std::string sha256Hex(std::string_view bytes);

// The size and SHA-256 of a regular file; nothing when it cannot be read.
struct FileChecksum {
  std::uintmax_t bytes = 0;
  std::string sha256;
};
std::optional<FileChecksum> checksumOfFile(const std::string& path);

}  // namespace morvane
