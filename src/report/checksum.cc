// SPDX-License-Identifier: GPL-3.0-or-later
#include "report/checksum.h"

#include <nettle/sha2.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <memory>

namespace morvane {

namespace {

// Writes each byte as two lower-case hex digits, high half first, so a 32-byte SHA-256 digest
// becomes 64 characters; for example, byte 0xa5 (165) gives digits[10] = 'a', then digits[5] =
// '5'.
std::string hex(const std::array<std::uint8_t, SHA256_DIGEST_SIZE>& digest) {
  static const char* const digits = "0123456789abcdef";
  std::string out;
  out.reserve(2 * digest.size());
  for (std::uint8_t b : digest) {
    out += digits[b >> 4];
    out += digits[b & 15];
  }
  return out;
}

}  // namespace

std::string sha256Hex(std::string_view bytes) {
  sha256_ctx ctx;
  sha256_init(&ctx);
  // The whole view goes into one update. An empty view adds nothing and still yields the digest of
  // empty input.
  sha256_update(&ctx, bytes.size(), reinterpret_cast<const std::uint8_t*>(bytes.data()));
  std::array<std::uint8_t, SHA256_DIGEST_SIZE> digest{};
  sha256_digest(&ctx, digest.size(), digest.data());
  return hex(digest);
}

std::optional<FileChecksum> checksumOfFile(const std::string& path) {
  std::error_code ec;
  // A directory or a missing path gives no value. Passing ec keeps is_regular_file from throwing.
  if (!std::filesystem::is_regular_file(path, ec)) return std::nullopt;
  struct Closer {
    void operator()(std::FILE* f) const { std::fclose(f); }
  };
  // Closer closes the file on every return below, including the one after a read error.
  const std::unique_ptr<std::FILE, Closer> file(std::fopen(path.c_str(), "rb"));
  if (!file) return std::nullopt;
  sha256_ctx ctx;
  sha256_init(&ctx);
  FileChecksum sum;
  std::array<std::uint8_t, 65536> buffer{};
  for (;;) {
    const std::size_t got = std::fread(buffer.data(), 1, buffer.size(), file.get());
    sha256_update(&ctx, got, buffer.data());
    sum.bytes += got;
    // A short read means end of file or an error. A file whose size is an exact multiple of the
    // buffer ends with a zero-byte read, which adds nothing to the hash. ferror then tells an
    // error from a normal end.
    if (got < buffer.size()) break;
  }
  if (std::ferror(file.get())) return std::nullopt;
  std::array<std::uint8_t, SHA256_DIGEST_SIZE> digest{};
  sha256_digest(&ctx, digest.size(), digest.data());
  sum.sha256 = hex(digest);
  return sum;
}

std::optional<FileChecksum> checksumOfOpenFile(int fd, std::uintmax_t limit,
                                               const std::function<void(std::string_view)>& copy) {
  sha256_ctx ctx;
  sha256_init(&ctx);
  FileChecksum sum;
  std::array<std::uint8_t, 65536> buffer{};
  // Reading one byte past limit is how over-long input shows: bytes reaching limit + 1 tells the
  // caller the limit was passed. UINTMAX_MAX is kept as it is, so limit + 1 cannot wrap to 0 and
  // read nothing.
  const std::uintmax_t most = limit == UINTMAX_MAX ? limit : limit + 1;
  while (sum.bytes < most) {
    // With limit 100, most is 101 and the first read asks for min(65536, 101) = 101 bytes, so the
    // count never passes most.
    const std::size_t want =
        static_cast<std::size_t>(std::min<std::uintmax_t>(buffer.size(), most - sum.bytes));
    const ssize_t got = ::read(fd, buffer.data(), want);
    // An interrupted read returned no bytes, so it is retried without counting anything.
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) return std::nullopt;
    if (got == 0) break;
    const auto n = static_cast<std::size_t>(got);
    sha256_update(&ctx, n, buffer.data());
    // copy sees the same bytes as the hash, in the same order. An exception from copy leaves this
    // function with no result.
    if (copy) copy(std::string_view(reinterpret_cast<const char*>(buffer.data()), n));
    sum.bytes += n;
  }
  std::array<std::uint8_t, SHA256_DIGEST_SIZE> digest{};
  sha256_digest(&ctx, digest.size(), digest.data());
  sum.sha256 = hex(digest);
  return sum;
}

}  // namespace morvane
