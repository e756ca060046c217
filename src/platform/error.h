// SPDX-License-Identifier: GPL-3.0-or-later
// The one exception type of the program.
//
// Bad data and user errors (a malformed file, too few specimens, a group number
// that names no group) throw morvane::Error. The action boundary catches it and
// writes what() to the console; the program goes on.
#pragma once

#include <stdexcept>
#include <string>

namespace morvane {

class Error : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

}  // namespace morvane
