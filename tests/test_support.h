// SPDX-License-Identifier: GPL-3.0-or-later
// Helpers every test program may use: checking an error's message, the
// non-finite numbers, and the rule for a test whose tool or data is missing.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <limits>
#include <string>

#include "platform/error.h"

namespace morvane::testing {

inline constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
inline constexpr double kInf = std::numeric_limits<double>::infinity();

// call must throw morvane::Error whose message contains part (a whole message
// or the words that matter in it).
inline void expectError(const std::function<void()>& call, const std::string& part) {
  try {
    call();
    ADD_FAILURE() << "no error; expected one saying \"" << part << "\"";
  } catch (const Error& e) {
    EXPECT_NE(std::string(e.what()).find(part), std::string::npos)
        << "the error says \"" << e.what() << "\", not \"" << part << "\"";
  }
}

// CI sets CI (to true); there a test that cannot run is a failure.
inline bool underCi() {
  const char* ci = std::getenv("CI");
  return ci != nullptr && *ci != '\0' && std::string(ci) != "false" && std::string(ci) != "0";
}

}  // namespace morvane::testing

// Ends a test that cannot run (why: what is missing and how to get it): a
// failure under CI, a skip elsewhere.
#define MORVANE_SKIP_UNLESS_CI(why)                     \
  do {                                                  \
    if (::morvane::testing::underCi()) FAIL() << (why); \
    GTEST_SKIP() << (why);                              \
  } while (0)
