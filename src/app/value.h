// SPDX-License-Identifier: GPL-3.0-or-later
// Values that pass through the named-function table: what a callback string
// or a session script can hand to a function, and what functions return.
#pragma once

#include <cstddef>
#include <span>
#include <string>
#include <variant>
#include <vector>

#include "platform/types.h"

namespace morvane {

// A handle to an object of the window: the current axes (gca), the current
// window (gcf), a control by its tag (gcbo, the control whose callback runs),
// or the window's table of tagged controls (guidata).
struct Handle {
  enum class Kind { Axes, Figure, Control, ControlTable };
  Kind kind = Kind::Axes;
  std::string tag;  // for Control
  bool operator==(const Handle&) const = default;
};

// [] (empty), a number, a text, a matrix, or a handle.
struct Empty {
  bool operator==(const Empty&) const = default;
};
using Value = std::variant<Empty, double, std::string, Matrix, Handle>;

// Readable names for messages ("a number", "a text", ...).
std::string describe(const Value& v);

// Conversions that throw Error with a clear message when the value has
// another kind. asMatrix takes a number as a 1 x 1 matrix.
double asNumber(const Value& v, const std::string& what);
const std::string& asText(const Value& v, const std::string& what);
Matrix asMatrix(const Value& v, const std::string& what);
const Handle& asHandle(const Value& v, const std::string& what);

// Argument i (0-based) of the function named function; throws Error when the
// caller gave fewer.
const Value& argumentAt(std::span<const Value> args, std::size_t i, const std::string& function);

}  // namespace morvane
