// SPDX-License-Identifier: GPL-3.0-or-later
// Writes the header that bakes the fingerprints of source_stamp.h into the
// test programs. The build runs it every time; it rewrites the header only
// when a fingerprint changed, so that nothing is recompiled otherwise.
//
// Usage: source_stamp_tool HEADER SOURCE_DIR PATH...
// (each PATH a file or folder relative to SOURCE_DIR)
#include <cstdio>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>

#include "source_stamp.h"

int main(int argc, char** argv) {
  if (argc < 4) {
    std::fprintf(stderr, "usage: %s HEADER SOURCE_DIR PATH...\n", argv[0]);
    return 2;
  }
  const std::string header = argv[1];
  const std::filesystem::path source = argv[2];
  std::ostringstream out;
  out << "// Written by source_stamp_tool at build time; see source_stamp.h.\n"
      << "#pragma once\n\n"
      << "#include <cstdint>\n\n"
      << "namespace morvane::testing {\n\n"
      << "struct BakedStamp {\n"
      << "  const char* path;  // relative to kStampedSourceDir\n"
      << "  std::uint64_t stamp;\n"
      << "};\n\n"
      << "inline constexpr const char* kStampedSourceDir = \"" << source.generic_string() << "\";\n"
      << "inline constexpr BakedStamp kBakedStamps[] = {\n";
  for (int i = 3; i < argc; ++i) {
    out << "    {\"" << argv[i] << "\", 0x" << std::hex
        << morvane::testing::sourceStamp(source / argv[i]) << std::dec << "ULL},\n";
  }
  out << "};\n\n}  // namespace morvane::testing\n";

  std::ifstream old(header, std::ios::binary);
  const std::string before((std::istreambuf_iterator<char>(old)), std::istreambuf_iterator<char>());
  if (before == out.str()) return 0;
  old.close();
  std::ofstream file(header, std::ios::binary | std::ios::trunc);
  file << out.str();
  file.close();
  if (!file) {
    std::fprintf(stderr, "cannot write %s\n", header.c_str());
    return 1;
  }
  return 0;
}
