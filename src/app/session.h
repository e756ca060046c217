// SPDX-License-Identifier: GPL-3.0-or-later
// A session: the user interface, the switchyard with the analysis state, the
// named-function table and the random source, together. Both front ends (the
// window and the session runner) drive the program only through this class.
//
// Every entry point here is an action boundary: an error that ends the action
// is caught here, its message is written to the console, the pointer goes back
// to the arrow, and the session goes on.
#pragma once

#include <span>
#include <string>
#include <vector>

#include "app/function_table.h"
#include "app/step.h"
#include "app/switchyard.h"
#include "app/user_interface.h"
#include "app/value.h"
#include "platform/random.h"

namespace morvane {

struct StepRow;

class Session {
 public:
  Session(UserInterface& ui, Random& random);

  // Program start: Morvane with no argument (open the window, run "init").
  void start();

  // Runs one action string through the switchyard (run of an ActionStep).
  void action(const std::string& actionString);

  // Runs one callback string of the window. sourceTag is the tag of the control
  // that fired it (what gcbo stands for); empty for a menu entry.
  // What came of it, as for run (the first row of the step table it reached).
  StepOutcome callback(const std::string& text, const std::string& sourceTag = {});

  // Calls a function of the table with evaluated arguments (a session script's
  // `call` line; run of a CallStep).
  void call(const std::string& name, const std::vector<Value>& args);

  // Runs one step (an action boundary, except for a setting, which only sets
  // up the steps after it) and says what came of it: ran, refused by a guard,
  // failed or cancelled, with the analysis and the counts it ran with. A
  // setting of the runner's answer queue (answer) is the runner's own: here it
  // does nothing.
  StepOutcome run(const Step& step);

  // What step would refuse before it runs, as its row knows it: throws
  // Error with the step's own message; nothing for a step that would start.
  void check(const Step& step) const;

  // Runs a row of the step table inside the step under way (a function of
  // the table that is a step calls it).
  void runRow(const StepRow& row, const Step& step);

  // Morvane(args...): with no argument opens the window; with a text first
  // argument calls the named stub or table function with the other arguments,
  // writing any error to the console; then always runs "init".
  std::vector<Value> morvane(const std::vector<Value>& args, int nargout);
  // The same on a view of the arguments: the function table's entry Morvane.
  // A Morvane that calls Morvane passes on a view of its last arguments; more
  // than kMorvaneDepth of them inside one another are refused (Error), so a
  // line of N words costs the words, not N times N.
  static constexpr int kMorvaneDepth = 16;
  std::vector<Value> dispatch(std::span<const Value> args, int nargout);

  // The figure that the next entry point makes current, as a click in that
  // figure's window before it would; taken once. Unless set, and when the
  // figure no longer exists, figure 1.
  void setNextFigure(int n) { nextFigure_ = n; }

  UserInterface& ui() { return ui_; }
  MorvaneSwitch& switchyard() { return switchyard_; }
  const FunctionTable& functions() const { return functions_; }
  Random& random() { return random_; }

  // The stub callbacks of Morvane, in their table order.
  static const std::vector<std::string>& stubNames();

 private:
  // outcome, when given, says how the body ended.
  template <class F>
  void guarded(F&& body, StepOutcome* outcome = nullptr);
  // guarded, with the outcome the body's actions note.
  template <class F>
  StepOutcome outcomeOf(F&& body);

  UserInterface& ui_;
  Random& random_;
  MorvaneSwitch switchyard_;
  FunctionTable functions_;
  int nextFigure_ = 1;
  int morvaneDepth_ = 0;  // Morvane calls under way, one inside another
};

}  // namespace morvane
