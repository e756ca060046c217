// SPDX-License-Identifier: GPL-3.0-or-later
#include "files/text_file.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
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
