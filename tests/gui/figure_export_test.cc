// SPDX-License-Identifier: GPL-3.0-or-later
// Figure files are saved as text files are: written whole beside the old
// file and renamed over it, under a short temporary name, and only over a
// regular file.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include "display/plot.h"
#include "gui/figure_export.h"
#include "scratch_dir.h"
#include "test_support.h"

namespace morvane::gui {
namespace {

namespace fs = std::filesystem;

std::string fileBytes(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

std::vector<std::string> namesIn(const fs::path& dir) {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(dir)) names.push_back(entry.path().filename());
  std::sort(names.begin(), names.end());
  return names;
}

PlotAxes someMarkers() {
  PlotAxes axes;
  axes.plot({0, 1, 2, 3}, {0, 1, 0, 1}, "ro", 8.0);
  return axes;
}

struct Format {
  const char* name;
  std::function<void(const PlotAxes&, const std::string&)> write;
  std::string begins;  // the first bytes of such a file
};

std::vector<Format> formats() {
  return {
      {"svg", [](const PlotAxes& a, const std::string& p) { writeSvg(a, p); }, "<?xml"},
      {"png", [](const PlotAxes& a, const std::string& p) { writePng(a, p); }, "\x89PNG"},
      {"eps", [](const PlotAxes& a, const std::string& p) { writeEps(a, p); }, "%!PS"},
  };
}

// The old file is never written into: a second name of it (a hard link)
// keeps the old content, so the file under the saved name is at every
// moment either the old one or the new one whole, and a process killed
// while writing leaves the old one. A name as long as a folder entry may be
// is saved too.
TEST(FigureExport, ReplacesTheOldFileWholeAndTakesAnyLegalName) {
  const PlotAxes axes = someMarkers();
  for (const Format& f : formats()) {
    for (const std::string& name : {std::string("figure.") + f.name, std::string(255, 'f')}) {
      SCOPED_TRACE(std::string(f.name) + ", a name of " + std::to_string(name.size()) + " bytes");
      testing::ScratchDir dir;
      const fs::path path = dir.path() / name;
      std::ofstream(path) << "the old figure";
      fs::create_hard_link(path, dir.path() / "other");
      f.write(axes, path.string());
      EXPECT_EQ(fileBytes(path).rfind(f.begins, 0), 0u);
      EXPECT_EQ(fileBytes(dir.path() / "other"), "the old figure");
      std::vector<std::string> expected = {name, "other"};
      std::sort(expected.begin(), expected.end());
      EXPECT_EQ(namesIn(dir.path()), expected);
    }
  }
}

// A named pipe (or a device) at the name stays what it is: the export is
// refused, in the words of a text save.
TEST(FigureExport, RefusesWhatIsNoRegularFile) {
  const PlotAxes axes = someMarkers();
  for (const Format& f : formats()) {
    SCOPED_TRACE(f.name);
    testing::ScratchDir dir;
    const fs::path pipe = dir.path() / "pipe";
    ASSERT_EQ(mkfifo(pipe.c_str(), 0600), 0);
    morvane::testing::expectError([&] { f.write(axes, pipe.string()); },
                                  "Cannot write the file " + pipe.string() +
                                      ": it is a named pipe, not a regular file");
    EXPECT_TRUE(fs::is_fifo(pipe));
    EXPECT_EQ(namesIn(dir.path()), std::vector<std::string>{"pipe"});
  }
}

}  // namespace
}  // namespace morvane::gui
