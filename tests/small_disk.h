// SPDX-License-Identifier: GPL-3.0-or-later
// A full disk for a test: a tmpfs of a few kilobytes, mounted in a child
// process of its own (in a user and mount namespace of its own, so that no
// privilege is needed where the system allows such namespaces, and nothing
// of it is seen outside the child).
#pragma once

#include <fcntl.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <functional>
#include <string>

namespace morvane::testing {

struct SmallDiskRun {
  bool mounted = false;
  bool failed = false;  // the child ended without a word (a crash): a failure
  std::string why;      // when not mounted: why not
  std::string result;   // what the body returned
};

namespace small_disk_detail {

inline bool writeText(const char* file, const std::string& text) {
  const int fd = ::open(file, O_WRONLY | O_CLOEXEC);
  if (fd < 0) return false;
  const bool ok = ::write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size());
  return ::close(fd) == 0 && ok;
}

inline void sendAll(int fd, const std::string& text) {
  std::size_t done = 0;
  while (done < text.size()) {
    const ssize_t n = ::write(fd, text.data() + done, text.size() - done);
    if (n <= 0 && errno != EINTR) return;
    if (n > 0) done += static_cast<std::size_t>(n);
  }
}

// In the child: a mount namespace of its own, with a tmpfs of kilobytes on
// folder; an empty text, or why it cannot be had.
inline std::string mountSmallDisk(const std::filesystem::path& folder, int kilobytes) {
  const uid_t uid = ::getuid();
  const gid_t gid = ::getgid();
  if (::unshare(CLONE_NEWUSER | CLONE_NEWNS) == 0) {
    // Root inside the namespace, so that it may mount.
    writeText("/proc/self/setgroups", "deny");
    if (!writeText("/proc/self/uid_map", "0 " + std::to_string(uid) + " 1") ||
        !writeText("/proc/self/gid_map", "0 " + std::to_string(gid) + " 1")) {
      return std::string("cannot map the user in a user namespace: ") + std::strerror(errno);
    }
  } else if (::unshare(CLONE_NEWNS) != 0) {
    return std::string("no mount namespace can be made (unshare): ") + std::strerror(errno);
  }
  // Nothing mounted here reaches the rest of the machine.
  if (::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0) {
    return std::string("cannot make the mounts private: ") + std::strerror(errno);
  }
  const std::string options = "size=" + std::to_string(kilobytes) + "k";
  if (::mount("tmpfs", folder.c_str(), "tmpfs", 0, options.c_str()) != 0) {
    return std::string("cannot mount a tmpfs (mount -t tmpfs): ") + std::strerror(errno);
  }
  return {};
}

}  // namespace small_disk_detail

// Fills the disk that folder is on with a file named name, until no byte
// more fits.
inline void fillDisk(const std::filesystem::path& folder, const std::string& name = "filler") {
  const int fd = ::open((folder / name).c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd < 0) return;
  const std::string block(4096, 'f');
  while (::write(fd, block.data(), block.size()) > 0) {
  }
  while (::write(fd, block.data(), 1) > 0) {
  }
  ::close(fd);
}

// Runs body in a child process, with a tmpfs of kilobytes mounted on folder
// (an empty folder that exists) for it alone; returns what body returned.
// Not mounted (and body not run) where the system allows no mount namespace
// or no tmpfs in it. The child ends with body, so body reports by its text,
// not with the test's assertions; it must not use threads the test started.
inline SmallDiskRun onSmallDisk(
    const std::filesystem::path& folder, int kilobytes,
    const std::function<std::string(const std::filesystem::path&)>& body) {
  SmallDiskRun run;
  int pipeFds[2];
  if (::pipe2(pipeFds, O_CLOEXEC) != 0) {
    run.why = std::string("pipe: ") + std::strerror(errno);
    run.failed = true;
    return run;
  }
  const pid_t child = ::fork();
  if (child < 0) {
    run.why = std::string("fork: ") + std::strerror(errno);
    run.failed = true;
    ::close(pipeFds[0]);
    ::close(pipeFds[1]);
    return run;
  }
  if (child == 0) {
    ::close(pipeFds[0]);
    const std::string why = small_disk_detail::mountSmallDisk(folder, kilobytes);
    if (!why.empty()) {
      small_disk_detail::sendAll(pipeFds[1], "N" + why);
    } else {
      std::string result;
      try {
        result = body(folder);
      } catch (const std::exception& e) {
        result = std::string("the body threw: ") + e.what();
      }
      small_disk_detail::sendAll(pipeFds[1], "M" + result);
    }
    ::_exit(0);
  }
  ::close(pipeFds[1]);
  std::string got;
  char buffer[4096];
  for (;;) {
    const ssize_t n = ::read(pipeFds[0], buffer, sizeof buffer);
    if (n > 0) got.append(buffer, static_cast<std::size_t>(n));
    else if (n == 0 || errno != EINTR) break;
  }
  ::close(pipeFds[0]);
  int status = 0;
  ::waitpid(child, &status, 0);
  if (got.empty()) {
    run.why = "the child process said nothing (status " + std::to_string(status) + ")";
    run.failed = true;
    return run;
  }
  run.mounted = got[0] == 'M';
  (run.mounted ? run.result : run.why) = got.substr(1);
  return run;
}

}  // namespace morvane::testing
