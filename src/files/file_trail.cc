// SPDX-License-Identifier: GPL-3.0-or-later
#include "files/file_trail.h"

namespace morvane {

namespace {
// The trail in force on this thread, null when none is set; each thread has its own.
thread_local FileTrail* current = nullptr;
}  // namespace

std::string pathToRead(const std::string& path) {
  return current != nullptr ? current->reading(path) : path;
}

std::string pathToWrite(const std::string& path) {
  return current != nullptr ? current->writing(path) : path;
}

std::string folderToEnter(const std::string& folder, bool forWriting) {
  return current != nullptr ? current->folder(folder, forWriting) : folder;
}

// The trail in force before is kept, so nested scopes put each one back in reverse order as they
// end.
ScopedFileTrail::ScopedFileTrail(FileTrail& trail) : before_(current) { current = &trail; }

ScopedFileTrail::~ScopedFileTrail() { current = before_; }

}  // namespace morvane
