// SPDX-License-Identifier: GPL-3.0-or-later
// The dispatch: the step table's action rows, compared in their order.
#include "app/switchyard.h"

#include "app/actions/actions.h"
#include "app/step_table.h"

namespace morvane {
// The analysis state s_ starts default-constructed and lives as long as the switch. ui and random
// are held by reference and must outlive it.
MorvaneSwitch::MorvaneSwitch(UserInterface& ui, Random& random) : ui_(ui), random_(random) {}

const std::vector<std::string>& MorvaneSwitch::actions() {
  static const std::vector<std::string> kNames = [] {
    std::vector<std::string> names;
    for (const StepRow& row : stepTable()) {
      if (row.form == StepForm::kAction) names.emplace_back(row.name);
    }
    return names;
  }();
  return kNames;
}

// Each call makes a fresh context over the same state. An unknown string is marked refused only
// when no row was noted and the status is still kRan, so an earlier refusal or noted row is left
// as it was.
void MorvaneSwitch::operator()(const std::string& actionString) {
  ActionContext context{s_, ui_, random_, outcome_};
  if (const StepRow* row = actionRow(actionString)) {
    runRow(*row, context, ActionStep{actionString});
    return;
  }
  ui_.msgbox("Fell through Case statement in Switchyard");
  if (outcome_ != nullptr && outcome_->ran.empty() && outcome_->status == StepStatus::kRan) {
    outcome_->status = StepStatus::kRefused;
    outcome_->refusedBy = Guard::kUnknownAction;
  }
}

void MorvaneSwitch::MorvaneSaveBox(const std::string& boxtag, bool append) {
  ActionContext context{s_, ui_, random_, outcome_};
  actions::MorvaneSaveBox(context, boxtag, append);
}

}  // namespace morvane
