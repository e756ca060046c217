// SPDX-License-Identifier: GPL-3.0-or-later
// The named-function table: every function of the program that a callback
// string, the dispatcher Morvane or a session script can call by name, with
// its declared numbers of inputs and outputs.
#pragma once

#include <functional>
#include <map>
#include <span>
#include <string>
#include <vector>

#include "app/value.h"

namespace morvane {

class Session;

struct FunctionEntry {
  static constexpr int kAny = -1;
  std::string name;
  int inputs = 0;   // kAny: any number
  int outputs = 0;  // kAny: any number
  // Runs the function; nargout is how many outputs the caller asked for. The
  // arguments are a view of the caller's: a function that passes its last
  // arguments on (Morvane) passes a narrower view, never a copy.
  std::function<std::vector<Value>(Session&, std::span<const Value> args, int nargout)> run;
};

class FunctionTable {
 public:
  // The program's table, with every entry in place.
  static FunctionTable standard();

  void add(FunctionEntry entry);
  // No entry of that name: nullptr.
  const FunctionEntry* find(const std::string& name) const;
  std::vector<std::string> names() const;

  // Calls a function by name. Throws Error for an unknown name, or for more
  // inputs or outputs than the entry declares.
  std::vector<Value> call(Session& session, const std::string& name, std::span<const Value> args,
                          int nargout) const;

 private:
  std::map<std::string, FunctionEntry> entries_;
};

}  // namespace morvane
