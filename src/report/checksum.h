// SPDX-License-Identifier: GPL-3.0-or-later
// SHA-256 checksums of the files a report names.
#pragma once

#include <cstdint>
#include <functional>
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

// The size and SHA-256 of what the open file fd holds from where it stands,
// reading no more than limit + 1 bytes: bytes is limit + 1 when it holds
// more than limit, and the checksum is then of those bytes alone. Each piece
// read is also handed to copy when given (which may throw). Nothing when a
// read fails (a read interrupted by a signal is tried again).
std::optional<FileChecksum> checksumOfOpenFile(
    int fd, std::uintmax_t limit, const std::function<void(std::string_view)>& copy = {});

}  // namespace morvane
