// SPDX-License-Identifier: GPL-3.0-or-later
#include "files/chain_file.h"

#include <filesystem>

#include "files/file_trail.h"
#include "files/text_file.h"
#include "platform/outside_text.h"

namespace morvane {

std::optional<std::vector<std::string>> readChainFile(const std::string& path) {
  // Nothing after the empty line that ends the list is read.
  const std::optional<std::string> text = readDataFile(
      path, std::filesystem::path(path).filename().string(), LineEnds::kLineFeed, kMaxLineBytes,
      [](std::string_view line, long long) { return line.empty() || line == "\r"; });
  if (!text) {
    // A folder opens but holds no line: a list of no names.
    std::error_code ec;
    if (std::filesystem::is_directory(pathToRead(path), ec)) return std::vector<std::string>();
    return std::nullopt;
  }
  return chainFileNames(*text);
}

std::vector<std::string> chainFileNames(std::string_view bytes) {
  const std::string_view text = withoutByteOrderMark(bytes);
  std::vector<std::string> names;
  std::size_t pos = 0;
  while (pos < text.size()) {
    const std::size_t lf = text.find('\n', pos);
    const std::size_t end = lf == std::string_view::npos ? text.size() : lf;
    std::string_view line = text.substr(pos, end - pos);
    pos = end + 1;
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    if (line.empty()) break;
    names.emplace_back(line);
  }
  return names;
}

}  // namespace morvane
