// SPDX-License-Identifier: GPL-3.0-or-later
// The callback strings of the window: how they are read, and what running them
// through a session does.
#include "app/callback.h"

#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "app_fixture.h"
#include "platform/error.h"

namespace morvane::test {
namespace {

// A parsed call written back in a form that shows every argument's kind:
// texts in quotes, numbers after '#', [] as it is, handle names bare, nested
// calls with their own parentheses.
std::string render(const CallExpr& call);

std::string render(const Argument& a) {
  switch (a.kind) {
    case Argument::Kind::Name: return a.name;
    case Argument::Kind::Call: return render(*a.call);
    case Argument::Kind::Literal: break;
  }
  if (const std::string* s = std::get_if<std::string>(&a.literal)) return "'" + *s + "'";
  if (const double* d = std::get_if<double>(&a.literal)) {
    std::ostringstream out;
    out << '#' << *d;
    return out.str();
  }
  if (std::holds_alternative<Empty>(a.literal)) return "[]";
  return "?";
}

std::string render(const CallExpr& call) {
  std::string out = call.function + "(";
  for (std::size_t i = 0; i < call.args.size(); ++i) out += (i ? ", " : "") + render(call.args[i]);
  return out + ")";
}

struct ParseCase {
  std::string text;
  std::string expected;
};

TEST(ParseCallback, ReadsTheFormsTheWindowUses) {
  const std::vector<ParseCase> cases = {
      {"MorvaneSwitch('LoadData')", "MorvaneSwitch('LoadData')"},
      {"setsymbolfill(gca, 1)", "setsymbolfill(gca, #1)"},
      {"Morvane('BootBox_Callback', gcbo, [], guidata(gcbo))",
       "Morvane('BootBox_Callback', gcbo, [], guidata(gcbo))"},
      {"spiffyfish", "spiffyfish()"},
      {"boringcursor()", "boringcursor()"},
      {"incrementsymbolsize(gca, -0.5)", "incrementsymbolsize(gca, #-0.5)"},
      {"setlinethickness(gca, 2.5e-1)", "setlinethickness(gca, #0.25)"},
      {"MorvaneSwitch('ListLoad');", "MorvaneSwitch('ListLoad')"},
      {"  MorvaneSwitch ( 'Clear' ) ;  ", "MorvaneSwitch('Clear')"},
      {"title(gca, 'it''s the ''mean''')", "title(gca, 'it's the 'mean'')"},
      {"title(gca, '')", "title(gca, '')"},
      {"title(gca, 'a, b (c)')", "title(gca, 'a, b (c)')"},
      {"Morvane('x', [ ], guidata(gcbo), gcf)", "Morvane('x', [], guidata(gcbo), gcf)"},
  };
  for (const ParseCase& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(render(parseCallback(c.text)), c.expected);
  }
}

TEST(ParseCallback, RefusesAnythingElse) {
  const std::vector<std::string> cases = {
      "",
      "   ",
      "MorvaneSwitch('LoadData)",     // quote not closed
      "MorvaneSwitch('LoadData'",     // parenthesis not closed
      "MorvaneSwitch('LoadData') x",  // text after the call
      "MorvaneSwitch('A');;",         // a second semicolon
      "a+b",
      "1abc",
      "f(1 2)",
      "f(,)",
      "f(1,)",
      "f([1])",
      "f(1e)",
      "f(--1)",
      "f(\"text\")",
      "f(a b)",
  };
  for (const std::string& text : cases) {
    SCOPED_TRACE(text);
    try {
      parseCallback(text);
      ADD_FAILURE() << "no error";
    } catch (const Error& e) {
      // The message quotes the callback so the user can find it.
      EXPECT_NE(std::string(e.what()).find("\"" + text + "\""), std::string::npos) << e.what();
    }
  }
}

// Running callback strings through the session, as the window does.
class CallbackSession : public AppTest {};

TEST_F(CallbackSession, RunsTheActionTheStringNames) {
  session_.callback("MorvaneSwitch('ListLoad')");
  EXPECT_EQ(text("ResultsBox"), "No files loaded\n\nNo grand mean currently active");
  EXPECT_TRUE(events().empty());
}

TEST_F(CallbackSession, PointerCommands) {
  session_.callback("spiffyfish");
  EXPECT_EQ(ui_.pointer(), Pointer::Fish);
  session_.callback("boringcursor;");
  EXPECT_EQ(ui_.pointer(), Pointer::Arrow);
  EXPECT_TRUE(events().empty());
}

TEST_F(CallbackSession, StylingActsOnTheAxesGivenAndNotOnTheWindow) {
  loadApe("gorf.txt");
  ASSERT_EQ(axes().series().size(), 2u);  // the specimens and their mean
  session_.callback("setsymbolfill(gcf, 1)");
  for (const Series& s : axes().series()) EXPECT_FALSE(s.markerFilled);
  session_.callback("setsymbolfill(gca, 1)");
  for (const Series& s : axes().series()) EXPECT_TRUE(s.markerFilled);
  EXPECT_TRUE(events().empty());
}

TEST_F(CallbackSession, StubCallbackPrintsItsLineThenRunsInit) {
  loadApe("gorf.txt");
  events();
  session_.callback("Morvane('BootBox_Callback', gcbo, [], guidata(gcbo))", "BootBox");
  EXPECT_EQ(events(), std::vector<std::string>{"console: BootBox Callback not implemented yet."});
  EXPECT_EQ(state().count, 0);
  EXPECT_EQ(state().data.size(), 1u);
}

// Whatever goes wrong in a callback ends up as one console line; the session
// goes on with the pointer back at the arrow and nothing else changed.
TEST_F(CallbackSession, ErrorsGoToTheConsole) {
  const std::vector<std::string> cases = {
      "MorvaneSwitch('LoadData'",      // unreadable
      "nosuchfunction('x')",           // unknown function
      "MorvaneSwitch(spiffyfish)",     // a nested call that gives no value
      "MorvaneSwitch('ListLoad', 2)",  // too many inputs
      "setsymbolfill(1, 1)",           // not a handle
      "MorvaneSwitch('ShowData1')",    // no group to show
  };
  for (const std::string& text : cases) {
    SCOPED_TRACE(text);
    ui_.setPointer(Pointer::Watch);
    session_.callback(text);
    const std::vector<std::string> seen = events();
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].rfind("console: ", 0), 0u) << seen[0];
    EXPECT_EQ(ui_.pointer(), Pointer::Arrow);
    EXPECT_TRUE(ui_.takeWrittenTexts().empty());
    EXPECT_EQ(state().count, 0);
  }
}

}  // namespace
}  // namespace morvane::test
