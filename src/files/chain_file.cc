// SPDX-License-Identifier: GPL-3.0-or-later
#include "files/chain_file.h"

#include <fstream>
#include <sstream>

#include "files/file_trail.h"
#include "platform/text.h"

namespace morvane {

std::optional<std::vector<std::string>> readChainFile(const std::string& path) {
  std::ifstream chain(pathToRead(path), std::ios::binary);
  if (!chain) return std::nullopt;
  std::ostringstream text;
  text << chain.rdbuf();
  return chainFileNames(text.str());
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
