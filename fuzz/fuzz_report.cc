// SPDX-License-Identifier: GPL-3.0-or-later
// libFuzzer's entry for the target report (fuzz/targets.h).
#include "fuzz/targets.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  morvane::fuzz::run(morvane::fuzz::report, data, size);
  return 0;
}
