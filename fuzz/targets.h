// SPDX-License-Identifier: GPL-3.0-or-later
// The fuzz targets: each reader of outside input, and sequences of actions,
// given arbitrary bytes and checked against what they promise.
//
// A target returns when the input was read (or refused) as promised. It
// throws BrokenPromise when it was not: a file that reads but gives numbers
// that are not finite or rows of different widths, a refusal that is not an
// Error or that does not name the file and a line of it, state that an action
// left inconsistent. Any other exception escaping a target is a fault too.
// libFuzzer's entries (fuzz_NAME.cc) call a target and nothing else; the
// replay test calls every target on its corpus and its regressions.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace morvane::fuzz {

class BrokenPromise : public std::logic_error {
 public:
  using std::logic_error::logic_error;
};

using TargetFunction = void (*)(std::string_view bytes);

struct Target {
  const char* name = nullptr;  // the folder of its corpus and regressions
  TargetFunction run = nullptr;
};

// Every target, readers first, in a fixed order.
const std::vector<Target>& targets();

// The numeric table (dloadText).
void table(std::string_view bytes);
// The chain file's list of table names.
void chain(std::string_view bytes);
// A reference grand mean: a table of one row, fitted against groups of its
// width.
void reference(std::string_view bytes);
// The subclade file, then its listing against three loaded groups.
void subclades(std::string_view bytes);
// A length protocol against data of eight landmarks, then its lengths.
void protocol(std::string_view bytes);
// A table of target sizes, for every count of groups up to its rows and one
// more.
void targetSizes(std::string_view bytes);
// The landmark formats, each read by all of its readers; what reads is
// written as TPS and read back to the same numbers.
void tps(std::string_view bytes);
void nts(std::string_view bytes);
void morphoj(std::string_view bytes);
// The classifier of an import (ID,group lines).
void classifier(std::string_view bytes);
// A session script as the runner reads it; each of the runner's own lines
// that parses is written again and parses to the same request.
void script(std::string_view bytes);
// A report's page as --verify-report reads it: refused with a message, or
// read into no more text than the page holds.
void report(std::string_view bytes);
// A sequence of actions chosen by the bytes, run through a session over the
// ape data, with the analysis state checked after each.
void actions(std::string_view bytes);

// The input that bytes asks for: the text between "<!--repeat N-->" and the
// next "<!--end-->" (or the end) stands N times in place of both marks, as
// often as fits in most bytes; nothing without the mark. The script and
// report targets read it beside the input itself, so that a corpus of small
// files holds hostile pages and scripts of a megabyte.
std::optional<std::string> expanded(std::string_view bytes, std::size_t most);

// The same, for libFuzzer's arguments.
inline void run(TargetFunction f, const std::uint8_t* data, std::size_t size) {
  f(std::string_view(reinterpret_cast<const char*>(data), size));
}

}  // namespace morvane::fuzz
