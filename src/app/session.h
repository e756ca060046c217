// A session: the user interface, the switchyard with the analysis state, the
// named-function table and the random source, together. Both front ends (the
// window and the session runner) drive the program only through this class.
//
// Every entry point here is an action boundary: an error that ends the action
// is caught here, its message is written to the console, the pointer goes back
// to the arrow, and the session goes on.
#pragma once

#include <string>
#include <vector>

#include "app/function_table.h"
#include "app/switchyard.h"
#include "app/user_interface.h"
#include "app/value.h"
#include "platform/random.h"

namespace morvane {

class Session {
 public:
  Session(UserInterface& ui, Random& random);

  // Program start: Morvane with no argument (open the window, run "init").
  void start();

  // Runs one action string through the switchyard.
  void action(const std::string& actionString);

  // Runs one callback string of the window. sourceTag is the tag of the control
  // that fired it (what gcbo stands for); empty for a menu entry.
  void callback(const std::string& text, const std::string& sourceTag = {});

  // Calls a function of the table with evaluated arguments (a session script's
  // `call` line).
  void call(const std::string& name, const std::vector<Value>& args);

  // Morvane(args...): with no argument opens the window; with a text first
  // argument calls the named stub or table function with the other arguments,
  // writing any error to the console; then always runs "init".
  std::vector<Value> morvane(const std::vector<Value>& args, int nargout);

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
  template <class F>
  void guarded(F&& body);

  UserInterface& ui_;
  Random& random_;
  MorvaneSwitch switchyard_;
  FunctionTable functions_;
  int nextFigure_ = 1;
};

}  // namespace morvane
