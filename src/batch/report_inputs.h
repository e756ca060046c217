// SPDX-License-Identifier: GPL-3.0-or-later
// The input files of a report being verified: found where a recipient would
// put them, each checked (a regular file inside the folder it was looked for
// in, none of the system's, its size and SHA-256 those the report gives) and
// read no further than the report's size, then copied into the replay's
// folder.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "platform/error.h"
#include "report/session_report.h"

namespace morvane {

// An open file, closed with it.
class OpenFile {
 public:
  OpenFile() = default;
  explicit OpenFile(int fd) : fd_(fd) {}
  OpenFile(OpenFile&& o) noexcept : fd_(std::exchange(o.fd_, -1)) {}
  OpenFile& operator=(OpenFile&& o) noexcept {
    std::swap(fd_, o.fd_);
    return *this;
  }
  ~OpenFile();
  int fd() const { return fd_; }

 private:
  int fd_ = -1;
};

// Where a report's input was looked for, and what was found there.
struct Located {
  std::filesystem::path path;            // where it is, or the file refused; empty when missing
  OpenFile file;                         // open at its start when found with its checksum
  std::string problem;                   // empty when found with its checksum
  std::filesystem::path folder, within;  // path is folder/within, found inside folder
};

// Whether the open file fd is one of the system's (/proc, /sys and the like):
// their files say they are empty and may never end, or wait.
bool ofTheSystem(int fd);

// The checks of one place an input may be at: folder/within, which must be a
// regular file inside folder (a link is followed only when it leads to one
// there), not one of the system's files, and no larger than the report says;
// it is read no further than that. Nothing when there is no file there; a
// Located with its problem when the file there is refused or changed, else
// one with the file open at its start.
std::optional<Located> lookAt(const ReportInput& input, const std::filesystem::path& folder,
                              const std::filesystem::path& within);

// Where the input for key is: the first of the places a recipient would put
// it that holds a file, inside the data folder or the report's (a key that is
// an absolute path below the data folder as it is, then there and beside the
// report by its name alone; with atAbsolutePaths, first at that path). The
// file found there is not left open, and its problem is lookAt's; when no
// place holds a file, the problem is "is missing (looked for PLACES)".
Located locate(const ReportInput& input, const std::filesystem::path& dataDir,
               const std::filesystem::path& reportDir, bool atAbsolutePaths);

// Writes all of bytes to fd; false when it cannot.
bool writeAll(int fd, std::string_view bytes);

// An input file that is no longer the one its checksum was taken of.
struct InputChanged : Error {
  using Error::Error;
};

// Copies the input found open at from to place, reading no more than the
// report's size; throws InputChanged when what it copied is not what the
// report names, and Error when the copy cannot be written.
void copyInput(const ReportInput& input, const OpenFile& from, const std::filesystem::path& place);

}  // namespace morvane
