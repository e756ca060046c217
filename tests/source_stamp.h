// SPDX-License-Identifier: GPL-3.0-or-later
// Fingerprints of the source-tree data that the tests read by absolute path
// (the golden sessions, the test data, the examples, the window file). The
// build bakes them into every test program (source_stamp_tool.cc writes them,
// source_stamp_check.cc compares them at start), so a test program that is
// older than the data it reads says so instead of failing a comparison.
#pragma once

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace morvane::testing {

// What is not fingerprinted, by path relative to the fingerprinted folder:
// a folder "output" directly inside it (run.sh writes the example's results to
// examples/output/), and names beginning with a dot or ending with a tilde (an
// editor's files while a session is being edited; the .keep files that hold
// empty folders in git).
inline bool outsideStamp(const std::filesystem::path& relative) {
  bool first = true;
  for (const std::filesystem::path& part : relative) {
    const std::string name = part.string();
    if (first && name == "output") return true;
    if (!name.empty() && (name.front() == '.' || name.back() == '~')) return true;
    first = false;
  }
  return false;
}

inline std::uint64_t fnv1a(std::uint64_t h, const std::string& bytes) {
  for (const char c : bytes) {
    h ^= static_cast<unsigned char>(c);
    h *= 0x100000001b3ULL;
  }
  return h;
}

// FNV-1a over the relative names and the contents of the files under path,
// in name order (path itself when it is a file); 0 when there is nothing to
// read there.
inline std::uint64_t sourceStamp(const std::filesystem::path& path) {
  namespace fs = std::filesystem;
  std::error_code ec;
  std::vector<std::string> names;
  if (fs::is_regular_file(path, ec)) {
    names.push_back(std::string());
  } else if (fs::is_directory(path, ec)) {
    for (const fs::directory_entry& e : fs::recursive_directory_iterator(path, ec)) {
      if (!e.is_regular_file(ec)) continue;
      const fs::path relative = e.path().lexically_relative(path);
      if (!outsideStamp(relative)) names.push_back(relative.generic_string());
    }
  } else {
    return 0;
  }
  std::sort(names.begin(), names.end());
  std::uint64_t h = 0xcbf29ce484222325ULL;
  for (const std::string& name : names) {
    std::ifstream in(name.empty() ? path : path / name, std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    h = fnv1a(h, name + '\0' + std::to_string(bytes.size()) + '\0');
    h = fnv1a(h, bytes);
  }
  return h;
}

}  // namespace morvane::testing
