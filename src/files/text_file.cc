// SPDX-License-Identifier: GPL-3.0-or-later
#include "files/text_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <memory>
#include <random>
#include <sstream>

#include "files/file_trail.h"
#include "platform/error.h"
#include "platform/outside_text.h"
#include "platform/text.h"

namespace morvane {
namespace fs = std::filesystem;

namespace {

std::string reason(int error) { return error != 0 ? std::strerror(error) : "unknown error"; }

// The file a save replaces for path: the end of its links, when it is one.
fs::path saveTarget(const fs::path& path) {
  std::error_code ec;
  if (!fs::is_symlink(fs::symlink_status(path, ec))) return path;
  const fs::path resolved = fs::weakly_canonical(path, ec);
  return ec ? path : resolved;
}

std::optional<std::string> notRegular(const fs::path& target) {
  struct stat st {};
  if (::stat(target.c_str(), &st) != 0) return std::nullopt;  // none, or open will say why
  if (S_ISREG(st.st_mode)) return std::nullopt;
  if (S_ISDIR(st.st_mode)) return "it is a folder";
  const char* kind = S_ISCHR(st.st_mode) || S_ISBLK(st.st_mode) ? "a device"
                     : S_ISFIFO(st.st_mode)                     ? "a named pipe"
                     : S_ISSOCK(st.st_mode)                     ? "a socket"
                                                                : "something";
  return std::string("it is ") + kind + ", not a regular file, and a save replaces only a " +
         "regular file";
}

// A new file in folder under a short name of its own, opened for writing;
// throws Error for path when none can be made.
int openTemporary(const fs::path& folder, const std::string& named, fs::path& temp) {
  static constexpr char kLetters[] =
      "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
  std::random_device rd;
  std::uniform_int_distribution<int> pick(0, static_cast<int>(sizeof kLetters) - 2);
  for (int attempt = 0; attempt < 100; ++attempt) {
    std::string name = ".morvane-";
    for (int i = 0; i < 6; ++i) name += kLetters[pick(rd)];
    temp = folder / name;
    // 0666 less the umask, as any new file of the user's.
    const int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd >= 0) return fd;
    if (errno != EEXIST) throw Error("Cannot write " + named + ": " + reason(errno));
  }
  throw Error("Cannot write " + named + ": no free temporary name in " + folder.string());
}

// Writes every byte of piece to fd; the error number when a write fails.
int writeAll(int fd, std::string_view piece) {
  while (!piece.empty()) {
    const ssize_t n = ::write(fd, piece.data(), piece.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      return errno;
    }
    if (n == 0) return EIO;
    piece.remove_prefix(static_cast<std::size_t>(n));
  }
  return 0;
}

// The file a save of path replaces, refused (Error, naming it named) when it
// is no regular file.
fs::path replaceable(const std::string& path, const std::string& named) {
  const fs::path target = saveTarget(pathToWrite(path));
  if (const std::optional<std::string> why = notRegular(target)) {
    throw Error("Cannot write " + named + ": " + *why);
  }
  return target;
}

// The pieces, one after the other, as the new content of target, the file a
// save replaces; messages name it named.
void replaceWith(const std::string& named, const fs::path& target,
                 std::initializer_list<std::string_view> pieces) {
  struct stat old {};
  const bool exists = ::stat(target.c_str(), &old) == 0;
  // Beside the target, so that the final rename stays on one disk.
  const fs::path folder = target.has_parent_path() ? target.parent_path() : fs::path(".");
  fs::path temp;
  const int fd = openTemporary(folder, named, temp);
  int error = 0;
  for (std::string_view piece : pieces) {
    if (error == 0) error = writeAll(fd, piece);
  }
  if (error == 0 && exists) {
    // The replaced file's owner where that may be given (as root), and its
    // permissions, after the owner, which would clear a set-group bit.
    if (::fchown(fd, old.st_uid, old.st_gid) != 0) errno = 0;
    if (::fchmod(fd, old.st_mode & 07777) != 0) error = errno;
  }
  // On the disk before it takes the old file's name, so that a crash leaves
  // the old file or the new one whole. A file system that cannot sync
  // (EINVAL) has nothing to wait for.
  if (error == 0 && ::fsync(fd) != 0 && errno != EINVAL) error = errno;
  if (::close(fd) != 0 && error == 0) error = errno;
  if (error == 0 && ::rename(temp.c_str(), target.c_str()) != 0) error = errno;
  if (error != 0) {
    ::unlink(temp.c_str());
    throw Error("Cannot write " + named + ": " + reason(error));
  }
  // The rename itself on the disk; where the folder cannot be synced, the
  // file is still whole under one name or the other.
  const int dir = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dir >= 0) {
    ::fsync(dir);
    ::close(dir);
  }
}

}  // namespace

std::optional<std::string> cannotReplace(const std::string& path) {
  return notRegular(saveTarget(path));
}

void replaceFile(const std::string& path, std::string_view bytes, const std::string& named) {
  const std::string& name = named.empty() ? path : named;
  replaceWith(name, replaceable(path, name), {bytes});
}

void writeTextFile(const std::string& path, std::string_view content, bool append) {
  // Checked before reading, so that a named pipe is never waited on.
  const fs::path target = replaceable(path, path);
  std::string old;
  if (append) {
    std::error_code ec;
    if (fs::exists(target, ec)) {
      errno = 0;
      std::ifstream in(target, std::ios::binary);
      if (!in) throw Error("Cannot append to " + path + ": " + reason(errno));
      std::ostringstream buffer;
      buffer << in.rdbuf();
      old = buffer.str();
    }
  }
  replaceWith(path, target, {old, content});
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
  // Only a regular file is read: a named pipe would wait for a writer (opened
  // without waiting, then refused), a device could give bytes without end.
  const int fd = ::open(pathToRead(path).c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
  if (fd < 0) return std::nullopt;
  struct stat st {};
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) ||
      ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK) != 0) {
    ::close(fd);
    return std::nullopt;
  }
  // Binary mode: the bytes as they are, line ends untranslated.
  const std::unique_ptr<std::FILE, Closer> file(::fdopen(fd, "rb"));
  if (!file) {
    ::close(fd);
    return std::nullopt;
  }

  std::string text;
  long long number = 1;       // the line being read
  std::size_t lineStart = 0;  // where it starts in text
  bool afterReturn = false;   // the last byte was a carriage return that ended a line
  char buffer[65536];
  for (;;) {
    const std::size_t got = std::fread(buffer, 1, sizeof buffer, file.get());
    const std::size_t from = text.size();
    text.append(buffer, got);
    // A UTF-8 byte-order mark in front is no part of the first line.
    if (number == 1 && from == 0 && withoutByteOrderMark(text).size() != text.size()) {
      text.erase(0, 3);
    }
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
  std::string whole = std::move(text).str();
  if (withoutByteOrderMark(whole).size() != whole.size()) whole.erase(0, 3);
  return whole;
}

}  // namespace morvane
