// SPDX-License-Identifier: GPL-3.0-or-later
// Runs a piece of a test in a child process whose address space may grow by
// at most a given number of megabytes over what the test program holds: a
// hard cap, so a test of a memory bound depends on no machine's speed. The
// sanitizers reserve terabytes of address space, so under them the cap
// cannot be set and the piece runs without it (its other checks still hold).
#pragma once

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <exception>
#include <fstream>
#include <functional>
#include <string>

namespace morvane::testing {

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
inline constexpr bool kAddressSpaceCapped = false;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer) || \
    __has_feature(memory_sanitizer)
inline constexpr bool kAddressSpaceCapped = false;
#else
inline constexpr bool kAddressSpaceCapped = true;
#endif
#else
inline constexpr bool kAddressSpaceCapped = true;
#endif

// How the piece ended in its child.
enum class CappedEnd { kReturned, kThrew, kOutOfMemory, kCrashed };

// Runs piece in a child whose address space may grow by at most megabytes:
// kReturned when it returned, kThrew when it threw anything but
// std::bad_alloc, kOutOfMemory when it ran out of the allowed memory, kCrashed
// when the child died otherwise. Without the cap (kAddressSpaceCapped false)
// the piece runs in this process.
inline CappedEnd runCapped(std::size_t megabytes, const std::function<void()>& piece) {
  if (!kAddressSpaceCapped) {
    try {
      piece();
      return CappedEnd::kReturned;
    } catch (const std::bad_alloc&) {
      return CappedEnd::kOutOfMemory;
    } catch (...) {
      return CappedEnd::kThrew;
    }
  }
  std::fflush(nullptr);
  const pid_t child = fork();
  if (child == 0) {
    // The program's address space now (pages of /proc/self/statm), and the cap above it.
    std::size_t pages = 0;
    std::ifstream("/proc/self/statm") >> pages;
    const rlim_t cap = static_cast<rlim_t>(pages) * static_cast<rlim_t>(sysconf(_SC_PAGESIZE)) +
                       (static_cast<rlim_t>(megabytes) << 20);
    const rlimit limit{cap, cap};
    if (setrlimit(RLIMIT_AS, &limit) != 0) _exit(4);
    int status = 0;
    try {
      piece();
    } catch (const std::bad_alloc&) {
      status = 2;
    } catch (...) {
      status = 1;
    }
    _exit(status);
  }
  int status = 0;
  if (child < 0 || waitpid(child, &status, 0) != child) return CappedEnd::kCrashed;
  if (!WIFEXITED(status)) return CappedEnd::kCrashed;
  switch (WEXITSTATUS(status)) {
    case 0: return CappedEnd::kReturned;
    case 1: return CappedEnd::kThrew;
    case 2: return CappedEnd::kOutOfMemory;
    default: return CappedEnd::kCrashed;
  }
}

}  // namespace morvane::testing
