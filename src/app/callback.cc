// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/callback.h"

#include <cctype>

#include "platform/error.h"
#include "platform/text.h"

namespace morvane {
namespace {

class Parser {
 public:
  explicit Parser(std::string_view text) : t_(text) {}

  CallExpr parseAll() {
    skipBlanks();
    CallExpr call = parseCall(identifier());
    skipBlanks();
    if (peek() == ';') {
      ++pos_;
      skipBlanks();
    }
    if (pos_ != t_.size()) fail("unexpected text");
    return call;
  }

 private:
  [[noreturn]] void fail(const std::string& what) const {
    throw Error("Cannot read the callback \"" + std::string(t_) + "\": " + what + " at position " +
                std::to_string(pos_ + 1));
  }
  char peek() const { return pos_ < t_.size() ? t_[pos_] : '\0'; }
  void skipBlanks() {
    while (pos_ < t_.size() && (t_[pos_] == ' ' || t_[pos_] == '\t')) ++pos_;
  }
  static bool isNameStart(char c) { return std::isalpha(static_cast<unsigned char>(c)) != 0; }
  static bool isNameChar(char c) {
    return std::isalnum(static_cast<unsigned char>(c)) != 0 || c == '_';
  }

  std::string identifier() {
    if (!isNameStart(peek())) fail("a function name was expected");
    std::size_t start = pos_;
    while (isNameChar(peek())) ++pos_;
    return std::string(t_.substr(start, pos_ - start));
  }

  CallExpr parseCall(std::string name) {
    CallExpr call;
    call.function = std::move(name);
    skipBlanks();
    if (peek() != '(') return call;
    ++pos_;
    skipBlanks();
    if (peek() == ')') {
      ++pos_;
      return call;
    }
    while (true) {
      call.args.push_back(argument());
      skipBlanks();
      if (peek() == ',') {
        ++pos_;
        continue;
      }
      if (peek() == ')') {
        ++pos_;
        return call;
      }
      fail("',' or ')' was expected");
    }
  }

  Argument argument() {
    skipBlanks();
    Argument a;
    char c = peek();
    if (c == '\'') {
      a.literal = quoted();
    } else if (c == '[') {
      ++pos_;
      skipBlanks();
      if (peek() != ']') fail("only [] is accepted as a bracket argument");
      ++pos_;
      a.literal = Empty{};
    } else if (isNameStart(c)) {
      std::string name = identifier();
      skipBlanks();
      if (peek() == '(') {
        a.kind = Argument::Kind::Call;
        a.call = std::make_shared<CallExpr>(parseCall(std::move(name)));
      } else {
        a.kind = Argument::Kind::Name;
        a.name = std::move(name);
      }
    } else if (c == '-' || c == '+' || c == '.' || std::isdigit(static_cast<unsigned char>(c))) {
      std::size_t start = pos_;
      while (pos_ < t_.size() && t_[pos_] != ',' && t_[pos_] != ')' && t_[pos_] != ' ' &&
             t_[pos_] != '\t')
        ++pos_;
      auto number = parseNumber(t_.substr(start, pos_ - start));
      if (!number) {
        pos_ = start;
        fail("a number was expected");
      }
      a.literal = *number;
    } else {
      fail("an argument was expected");
    }
    return a;
  }

  std::string quoted() {
    ++pos_;  // opening quote
    std::string out;
    while (true) {
      if (pos_ >= t_.size()) fail("the quoted text is not closed");
      char c = t_[pos_++];
      if (c == '\'') {
        if (peek() == '\'') {
          out += '\'';
          ++pos_;
          continue;
        }
        return out;
      }
      out += c;
    }
  }

  std::string_view t_;
  std::size_t pos_ = 0;
};

}  // namespace

CallExpr parseCallback(std::string_view text) { return Parser(text).parseAll(); }

}  // namespace morvane
