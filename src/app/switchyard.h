// SPDX-License-Identifier: GPL-3.0-or-later
// The switchyard: the one entry point for every user action of the analysis.
//
// MorvaneSwitch owns the analysis state, which lives from program start to
// exit and is changed only by actions. Each call runs exactly one action,
// chosen by its action string with exact, case-sensitive comparison against
// the action rows of the step table in their order; a string that matches none gets the message box
// "Fell through Case statement in Switchyard". The actions themselves live in
// app/actions/, one file per family.
#pragma once

#include <string>
#include <vector>

#include "app/analysis_state.h"
#include "app/step.h"
#include "app/user_interface.h"
#include "platform/random.h"

namespace morvane {

class MorvaneSwitch {
 public:
  MorvaneSwitch(UserInterface& ui, Random& random);

  // Runs the action named by actionString. Errors that end the action
  // propagate (as morvane::Error) to the caller's action boundary.
  void operator()(const std::string& actionString);

  // The action strings, in case order.
  static const std::vector<std::string>& actions();

  // The outcome of the step under way, which the actions note what they did
  // in (nullptr: none, as at program start).
  void setOutcome(StepOutcome* outcome) { outcome_ = outcome; }
  StepOutcome* outcome() const { return outcome_; }

  AnalysisState& state() { return s_; }
  const AnalysisState& state() const { return s_; }

  // MorvaneSaveBox(boxtag, append): writes a text control to a chosen file, or
  // appends it (a named function of the switchyard's module).
  void MorvaneSaveBox(const std::string& boxtag, bool append);

 private:
  UserInterface& ui_;
  Random& random_;
  AnalysisState s_;
  StepOutcome* outcome_ = nullptr;
};

}  // namespace morvane
