// SPDX-License-Identifier: GPL-3.0-or-later
#include "files/text_file.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <random>
#include <sstream>

#include "files/file_trail.h"
#include "platform/error.h"
#include "platform/text.h"

namespace morvane {
namespace fs = std::filesystem;

namespace {

std::string reason() { return errno != 0 ? std::strerror(errno) : "unknown error"; }

}  // namespace

void writeTextFile(const std::string& path, std::string_view content, bool append) {
  std::error_code ec;
  // A link is written through: the file it points to is replaced, not the link.
  fs::path target(pathToWrite(path));
  if (fs::is_symlink(fs::symlink_status(target, ec))) {
    const fs::path resolved = fs::weakly_canonical(target, ec);
    if (!ec) target = resolved;
  }
  std::string old;
  const bool exists = fs::exists(target, ec);
  if (exists && fs::is_directory(target, ec)) {
    throw Error("Cannot write " + path + ": it is a folder");
  }
  if (append && exists) {
    std::ifstream in(target, std::ios::binary);
    if (!in) throw Error("Cannot append to " + path + ": " + reason());
    std::ostringstream buffer;
    buffer << in.rdbuf();
    old = buffer.str();
  }

  // A temporary name beside the target, so the final rename stays on one disk.
  std::random_device rd;
  fs::path temp = target;
  temp += ".morvane-" + std::to_string(rd()) + ".tmp";
  errno = 0;
  std::FILE* f = std::fopen(temp.c_str(), "wb");
  if (f == nullptr) throw Error("Cannot write " + path + ": " + reason());
  bool ok = std::fwrite(old.data(), 1, old.size(), f) == old.size();
  ok = ok && std::fwrite(content.data(), 1, content.size(), f) == content.size();
  ok = (std::fflush(f) == 0) && ok;
  const std::string why = reason();
  ok = (std::fclose(f) == 0) && ok;
  if (!ok) {
    fs::remove(temp, ec);
    throw Error("Cannot write " + path + ": " + why);
  }
  if (exists) {
    // Keep the permissions of the file being replaced.
    const fs::perms perms = fs::status(target, ec).permissions();
    if (!ec) fs::permissions(temp, perms, ec);
  }
  fs::rename(temp, target, ec);
  if (ec) {
    fs::remove(temp, ec);
    throw Error("Cannot write " + path + ": " + ec.message());
  }
}

std::string formatTableRows(const MatrixRef& rows) {
  std::string out;
  RowVector row;
  for (Eigen::Index i = 0; i < rows.rows(); ++i) {
    row = rows.row(i);
    out += sprintf("%g ", {row});
    out += " \n ";
  }
  return out;
}

namespace {

// "16 MiB", "1 KiB", or a count of bytes for a limit that is not a whole
// number of either.
std::string limitText(std::size_t bytes) {
  if (bytes >= (std::size_t{1} << 20) && bytes % (std::size_t{1} << 20) == 0) {
    return std::to_string(bytes >> 20) + " MiB";
  }
  if (bytes >= 1024 && bytes % 1024 == 0) return std::to_string(bytes >> 10) + " KiB";
  return std::to_string(bytes) + (bytes == 1 ? " byte" : " bytes");
}

}  // namespace

void refuseLongLine(const std::string& name, long long number, std::size_t maxLine) {
  throw Error(name + " line " + std::to_string(number) + ": expected a line of at most " +
              limitText(maxLine) + ", found a longer one");
}

std::optional<std::string> readDataFile(
    const std::string& path, const std::string& name, LineEnds ends, std::size_t maxLine,
    const std::function<bool(std::string_view line, long long number)>& lastLine) {
  struct Closer {
    void operator()(std::FILE* f) const { std::fclose(f); }
  };
  // Binary mode: the bytes as they are, line ends untranslated.
  const std::unique_ptr<std::FILE, Closer> file(std::fopen(pathToRead(path).c_str(), "rb"));
  if (!file) return std::nullopt;

  std::string text;
  long long number = 1;       // the line being read
  std::size_t lineStart = 0;  // where it starts in text
  bool afterReturn = false;   // the last byte was a carriage return that ended a line
  char buffer[65536];
  for (;;) {
    const std::size_t got = std::fread(buffer, 1, sizeof buffer, file.get());
    const std::size_t from = text.size();
    text.append(buffer, got);
    for (std::size_t i = from; i < text.size(); ++i) {
      const char c = text[i];
      if (c != '\n' && (c != '\r' || ends == LineEnds::kLineFeed)) {
        afterReturn = false;
        continue;
      }
      if (c == '\n' && afterReturn) {
        // The line feed of a carriage return + line feed pair: the line ended
        // at the carriage return.
        afterReturn = false;
        lineStart = i + 1;
        continue;
      }
      afterReturn = c == '\r';
      if (i - lineStart > maxLine) refuseLongLine(name, number, maxLine);
      if (lastLine && lastLine(std::string_view(text).substr(lineStart, i - lineStart), number)) {
        text.resize(i + 1);
        return text;
      }
      ++number;
      lineStart = i + 1;
    }
    if (text.size() - lineStart > maxLine) refuseLongLine(name, number, maxLine);
    if (got < sizeof buffer) break;
  }
  // A folder opens but cannot be read: treat it as a file that cannot be opened.
  if (std::ferror(file.get())) return std::nullopt;
  return text;
}

std::optional<std::string> readTextFile(const std::string& named) {
  const std::string path = pathToRead(named);
  std::error_code ec;
  if (!std::filesystem::is_regular_file(path, ec)) return std::nullopt;
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::nullopt;
  std::ostringstream text;
  text << in.rdbuf();
  if (in.bad()) return std::nullopt;
  return text.str();
}

}  // namespace morvane
