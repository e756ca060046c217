// SPDX-License-Identifier: GPL-3.0-or-later
// Callback strings: the text that every control and menu entry of the window
// carries, such as
//   MorvaneSwitch('LoadData')
//   setsymbolfill(gca, 1)
//   Morvane('BootBox_Callback', gcbo, [], guidata(gcbo))
// A callback string is one call: a function name, optionally followed by
// arguments in parentheses. An argument is a number, a quoted text ('' inside
// quotes is one quote), [], a name that stands for a handle (gca, gcf, gcbo),
// or a nested call. A trailing semicolon is allowed. Nothing else is accepted:
// the text is parsed, never evaluated.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "app/value.h"

namespace morvane {

struct CallExpr;

// One argument: a literal value, a handle name (gca, gcf, gcbo), or a call.
struct Argument {
  enum class Kind { Literal, Name, Call };
  Kind kind = Kind::Literal;
  Value literal;                   // Kind::Literal
  std::string name;                // Kind::Name
  std::shared_ptr<CallExpr> call;  // Kind::Call
};

struct CallExpr {
  std::string function;
  std::vector<Argument> args;
};

// Parses a callback string; throws Error naming the position of the first
// thing it cannot read.
CallExpr parseCallback(std::string_view text);

}  // namespace morvane
