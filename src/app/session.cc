// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/session.h"

#include <algorithm>
#include <utility>

#include "app/callback.h"
#include "app/step_table.h"
#include "disparity/bootstrap.h"
#include "platform/error.h"

namespace morvane {

Session::Session(UserInterface& ui, Random& random)
    : ui_(ui), random_(random), switchyard_(ui, random), functions_(FunctionTable::standard()) {}

const std::vector<std::string>& Session::stubNames() {
  static const std::vector<std::string> kStubs = {
      "ResultsBox_Callback",  "LoadData_Callback",     "ListRequest_Callback",
      "pushbutton3_Callback", "Active1Box_Callback",   "pushbutton4_Callback",
      "edit3_Callback",       "edit4_Callback",        "edit5_Callback",
      "pushbutton5_Callback", "pushbutton13_Callback", "BootBox_Callback",
      "pushbutton16_Callback"};
  return kStubs;
}

// The action boundary: an error ends the action, its message goes to the
// console, the pointer goes back to the arrow, and the session goes on.
//
// Every entry point is a callback of the main window, and a click in a window
// makes it the current figure: so whatever figure an earlier action left
// current (figure 2 after the rarefaction plot), figure 1 is current again,
// unless the step belongs to another figure's window (setNextFigure).
template <class F>
void Session::guarded(F&& body, StepOutcome* outcome) {
  const int target = std::exchange(nextFigure_, 1);
  try {
    ui_.figures().figure(ui_.figures().all().count(target) != 0 ? target : 1);
    body();
  } catch (const std::exception& e) {
    if (outcome != nullptr) {
      outcome->status = dynamic_cast<const Cancelled*>(&e) != nullptr ? StepStatus::kCancelled
                                                                      : StepStatus::kFailed;
      outcome->failure = e.what();
    }
    ui_.actionFailed(e.what());
    ui_.setPointer(Pointer::Arrow);
    ui_.plotsChanged();
  }
}

void Session::start() {
  guarded([&] { morvane({}, 0); });
}

void Session::action(const std::string& actionString) { run(ActionStep{actionString}); }

namespace {

Value evaluate(Session& session, const Argument& a, const std::string& sourceTag);

std::vector<Value> evaluateCall(Session& session, const CallExpr& call,
                                const std::string& sourceTag, int nargout) {
  std::vector<Value> args;
  args.reserve(call.args.size());
  for (const Argument& a : call.args) args.push_back(evaluate(session, a, sourceTag));
  return session.functions().call(session, call.function, args, nargout);
}

Value evaluate(Session& session, const Argument& a, const std::string& sourceTag) {
  switch (a.kind) {
    case Argument::Kind::Literal: return a.literal;
    case Argument::Kind::Name:
      if (a.name == "gca") return Handle{Handle::Kind::Axes, {}};
      if (a.name == "gcf") return Handle{Handle::Kind::Figure, {}};
      if (a.name == "gcbo") return Handle{Handle::Kind::Control, sourceTag};
      break;
    case Argument::Kind::Call: break;
  }
  // A bare name or a nested call: a function asked for one result.
  CallExpr call = a.kind == Argument::Kind::Call ? *a.call : CallExpr{a.name, {}};
  std::vector<Value> out = evaluateCall(session, call, sourceTag, 1);
  if (out.empty()) throw Error(call.function + " gives no value to pass on.");
  return out.front();
}

}  // namespace

StepOutcome Session::callback(const std::string& text, const std::string& sourceTag) {
  return outcomeOf([&] { evaluateCall(*this, parseCallback(text), sourceTag, 0); });
}

void Session::call(const std::string& name, const std::vector<Value>& args) {
  run(CallStep{name, args});
}

StepOutcome Session::run(const Step& step) {
  StepOutcome outcome;
  if (const SetRequest* set = std::get_if<SetRequest>(&step)) {
    if (set->isValue) {
      ui_.setValue(set->tag, set->value);
    } else {
      ui_.setString(set->tag, ControlText::text(set->text));
    }
    return outcome;
  }
  if (const SeedRequest* seed = std::get_if<SeedRequest>(&step)) {
    random_.seed(seed->seed);
    return outcome;
  }
  if (const FigureRequest* figure = std::get_if<FigureRequest>(&step)) {
    setNextFigure(figure->figure);
    return outcome;
  }
  if (const ReplicatesRequest* replicates = std::get_if<ReplicatesRequest>(&step)) {
    ui_.figures().showReplicates(replicates->on);
    return outcome;
  }
  if (const ViewOptions* view = std::get_if<ViewOptions>(&step)) {
    ui_.setViewOptions(*view);
    return outcome;
  }
  if (std::holds_alternative<AnswerRequest>(step)) return outcome;

  return outcomeOf([&] {
    if (const ActionStep* a = std::get_if<ActionStep>(&step)) {
      switchyard_(a->action);
    } else if (const CallStep* c = std::get_if<CallStep>(&step)) {
      functions_.call(*this, c->function, c->args, 0);
    } else {
      runRow(*rowOf(step), step);
    }
  });
}

template <class F>
StepOutcome Session::outcomeOf(F&& body) {
  StepOutcome outcome;
  StepOutcome* const outer = switchyard_.outcome();
  switchyard_.setOutcome(&outcome);
  const int errorsBefore = ui_.errorsShown();
  guarded(body, &outcome);
  switchyard_.setOutcome(outer);
  // An error dialog ends the step as an error does (a guard's own dialog is
  // its refusal).
  if (outcome.status == StepStatus::kRan && ui_.errorsShown() != errorsBefore) {
    outcome.status = StepStatus::kFailed;
  }
  return outcome;
}

void Session::check(const Step& step) const {
  const StepRow* row = rowOf(step);
  if (row != nullptr && row->check) row->check(switchyard_.state(), step);
}

void Session::runRow(const StepRow& row, const Step& step) {
  ActionContext c{switchyard_.state(), ui_, random_, switchyard_.outcome()};
  morvane::runRow(row, c, step);
}

std::vector<Value> Session::morvane(const std::vector<Value>& args, int nargout) {
  return dispatch(args, nargout);
}

std::vector<Value> Session::dispatch(std::span<const Value> args, int nargout) {
  if (morvaneDepth_ >= kMorvaneDepth) {
    throw Error("Morvane calls Morvane more than " + std::to_string(kMorvaneDepth) +
                " deep: the call is refused.");
  }
  struct Deeper {
    int& depth;
    explicit Deeper(int& d) : depth(++d) {}
    ~Deeper() { --depth; }
    Deeper(const Deeper&) = delete;
    Deeper& operator=(const Deeper&) = delete;
  } deeper(morvaneDepth_);
  std::vector<Value> out;
  if (args.empty()) {
    ui_.openMainWindow();
    if (nargout >= 1) out.push_back(Handle{Handle::Kind::Figure, {}});
  } else if (const std::string* name = std::get_if<std::string>(&args.front())) {
    // Errors of the called function stop here: the message goes to the console.
    try {
      const std::vector<std::string>& stubs = stubNames();
      if (std::find(stubs.begin(), stubs.end(), *name) != stubs.end()) {
        const std::string control = name->substr(0, name->size() - std::string("_Callback").size());
        ui_.console(control + " Callback not implemented yet.");
      } else {
        out = functions_.call(*this, *name, args.subspan(1), nargout);
      }
    } catch (const std::exception& e) {
      ui_.actionFailed(e.what());
      ui_.setPointer(Pointer::Arrow);
      // The step under way did not run to its end, though the error stops
      // here: its outcome says so, and no report describes it as run.
      if (StepOutcome* o = switchyard_.outcome(); o != nullptr && o->status == StepStatus::kRan) {
        o->status = dynamic_cast<const Cancelled*>(&e) != nullptr ? StepStatus::kCancelled
                                                                  : StepStatus::kFailed;
        o->failure = e.what();
      }
    }
  }
  switchyard_("init");
  return out;
}

}  // namespace morvane
