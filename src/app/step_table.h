// SPDX-License-Identifier: GPL-3.0-or-later
// The step table: one row for every kind of step. A row says once its name
// (the action string, the function's name or the line's first word), how its
// script line is read and written, what runs it, the analysis it counts as
// and how its replicates are counted.
//
// The switchyard's case table is the table's action rows in their order; the
// runner reads every line through parseStep; the function table's entries
// for the analyses are its function rows and the functions of its lines; the
// window records formatStep of what it ran; the methods paragraph reads the
// outcomes the rows note.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "app/actions/context.h"
#include "app/script_lines.h"
#include "app/step.h"

namespace morvane {

enum class StepForm {
  kAction,    // an action string of the switchyard
  kFunction,  // a named function that runs an analysis (call NAME)
  kLine,      // one of the runner's own lines that runs something (import, morphospace, ...)
  kSetting,   // a line that sets up the steps after it (set, answer, seed, figure, view, ...)
  kCall,      // call NAME ARGS: any function of the table
};

// Where a line's paths are taken from: one to read from the script's folder,
// one to write from the output folder.
struct LinePaths {
  std::function<FileChoice(const std::string& written)> read;
  std::function<FileChoice(const std::string& written)> write;
};

struct StepRow {
  std::string_view name;
  StepForm form = StepForm::kAction;
  // For the script reference: the line as a script writes it, with its
  // options, and what it does.
  std::string_view syntax;
  std::string_view meaning;
  Analysis analysis = Analysis::None;
  ReplicateRule replicates = ReplicateRule::kNone;
  GrandMeanEffect grandMean = GrandMeanEffect::kKeeps;
  // kAction: the action.
  void (*action)(ActionContext&) = nullptr;
  // kLine, kSetting, kCall: the text after the line's first word to the step
  // (throws Error with the message the runner reports), and back to the line
  // with "{}" for each path.
  std::function<Step(const std::string& rest, const LinePaths& paths)> parse;
  std::function<ScriptLine(const Step&)> format;
  // kLine, kFunction: the function a call line names for it, its number of
  // inputs, its request from the call's arguments (throws Error) and what
  // runs it. A line without a function is run by the runner itself.
  std::string_view function;
  int inputs = 0;
  std::function<Step(const std::vector<Value>& args)> fromArguments;
  std::function<void(ActionContext&, const Step&)> run;
  // What the step refuses before it runs, for a dialog to say before it
  // closes (throws Error with the step's own message); empty: nothing known.
  std::function<void(const AnalysisState&, const Step&)> check;
};

// Every row: the actions in the switchyard's case order, then the functions,
// the lines and the settings.
const std::vector<StepRow>& stepTable();

// The row of an action string, a function's name or a line's first word;
// nullptr for none.
const StepRow* actionRow(std::string_view action);
const StepRow* functionRow(std::string_view function);
const StepRow* lineRow(std::string_view word);
// The row of a step's kind (an ActionStep's by its action, a CallStep's by
// its function); nullptr for an unknown action or a function that is no row.
const StepRow* rowOf(const Step& step);

// A script line (trimmed, not blank, not a comment) to its step: a line that
// begins with a line's word is read by that row, any other is an action
// string. Throws Error for a line its row cannot read.
Step parseStep(const std::string& line, const LinePaths& paths);
// The step as a script line, "{}" for each path.
ScriptLine formatStep(const Step& step);
// Whether the step only sets up the steps after it (no "== line" of its own).
bool isSetting(const Step& step);

// Runs row with step in c, noting in c.outcome (when there is one and it
// names no row yet) the row's name, analysis, replicate rule, grand-mean
// effect and the request; a line that counts its own replicates notes them.
void runRow(const StepRow& row, ActionContext& c, const Step& step);
// What a row's replicates are called, for a progress report: "permutations",
// "draws", "simulations" (the nearest-neighbour models), "bootstrap sets"
// (the hierarchical bootstrap), else "replicates".
std::string_view replicateUnit(const StepRow& row);

// What runRow notes before the row runs, as a fresh outcome.
StepOutcome outcomeOf(const StepRow& row, const Step& step);

}  // namespace morvane
