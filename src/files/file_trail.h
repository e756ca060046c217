// SPDX-License-Identifier: GPL-3.0-or-later
// The trail of the files a session reads and writes. Every file the program
// reads or writes for an action passes its path through here first, so that
// a run can list the files it read (a report names and checksums them), and a
// replay can take its inputs from wherever they were found and keep what it
// writes out of the user's folders.
//
// With no trail set (the window, the tests), paths are used as given. A trail
// is set for the span of a run by ScopedFileTrail, on the thread that runs the
// actions.
#pragma once

#include <string>

namespace morvane {

class FileTrail {
 public:
  virtual ~FileTrail() = default;
  // The file to read for path, as the action named it.
  virtual std::string reading(const std::string& path) = 0;
  // The file to write for path.
  virtual std::string writing(const std::string& path) = 0;
  // The folder to enter for a file chosen in a dialog, to read from or to
  // write to.
  virtual std::string folder(const std::string& path, bool forWriting) = 0;
};

// The path to open for reading or writing: path itself unless a trail is set.
std::string pathToRead(const std::string& path);
std::string pathToWrite(const std::string& path);
std::string folderToEnter(const std::string& folder, bool forWriting);

// Sets trail for its lifetime (restoring the one before).
class ScopedFileTrail {
 public:
  explicit ScopedFileTrail(FileTrail& trail);
  ~ScopedFileTrail();
  ScopedFileTrail(const ScopedFileTrail&) = delete;
  ScopedFileTrail& operator=(const ScopedFileTrail&) = delete;

 private:
  FileTrail* before_;
};

}  // namespace morvane
