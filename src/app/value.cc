// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/value.h"

#include "platform/error.h"

namespace morvane {

// The switch follows the order of the Value alternatives: 0 Empty, 1 double, 2 string, 3 Matrix,
// and any other index is taken as Handle.
std::string describe(const Value& v) {
  switch (v.index()) {
    case 0: return "[]";
    case 1: return "a number";
    case 2: return "a text";
    case 3: return "a matrix";
    default: return "a handle";
  }
}

double asNumber(const Value& v, const std::string& what) {
  if (const double* d = std::get_if<double>(&v)) return *d;
  // A matrix with exactly one element counts as a number and yields that element, so 1 x 1 works
  // while a 0 x 0 or 2 x 1 matrix falls through to the error.
  if (const Matrix* m = std::get_if<Matrix>(&v); m && m->size() == 1) return (*m)(0, 0);
  throw Error(what + " must be a number, not " + describe(v));
}

const std::string& asText(const Value& v, const std::string& what) {
  if (const std::string* s = std::get_if<std::string>(&v)) return *s;
  throw Error(what + " must be a text, not " + describe(v));
}

Matrix asMatrix(const Value& v, const std::string& what) {
  if (const Matrix* m = std::get_if<Matrix>(&v)) return *m;
  if (const double* d = std::get_if<double>(&v)) return Matrix::Constant(1, 1, *d);
  // Empty becomes a 0 x 0 matrix here, though asNumber refuses it.
  if (std::holds_alternative<Empty>(v)) return Matrix(0, 0);
  throw Error(what + " must be a matrix, not " + describe(v));
}

const Handle& asHandle(const Value& v, const std::string& what) {
  if (const Handle* h = std::get_if<Handle>(&v)) return *h;
  throw Error(what + " must be a handle (gca or gcf), not " + describe(v));
}

const Value& argumentAt(std::span<const Value> args, std::size_t i, const std::string& function) {
  if (i >= args.size()) {
    // Arguments are counted from 1 in the message, so i = 2 with two arguments given reports
    // "needs argument 3".
    throw Error("Not enough input arguments: " + function + " needs argument " +
                std::to_string(i + 1) + ".");
  }
  return args[i];
}

}  // namespace morvane
