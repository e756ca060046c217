// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/script_reference.h"

#include <string_view>

#include "app/step_table.h"

namespace morvane {
namespace {

// A text for a table cell: a bar would end the cell.
std::string cell(std::string_view text) {
  // Each bar gets a backslash before it and every other character is kept, so "a|b" becomes "a\|b"
  // and cannot split a Markdown cell.
  std::string out;
  for (const char c : text) {
    if (c == '|') out += '\\';
    out += c;
  }
  return out;
}

// Appends a level-three heading, a two-column header row and one row for each step-table row that
// fits accepts, in the table's own order, with the syntax set in code spans.
void table(std::string& out, const char* heading, const char* column,
           bool (*fits)(const StepRow&)) {
  out += std::string("\n### ") + heading + "\n\n| " + column + " | Meaning |\n|---|---|\n";
  for (const StepRow& row : stepTable()) {
    if (fits(row)) out += "| `" + cell(row.syntax) + "` | " + cell(row.meaning) + " |\n";
  }
}

}  // namespace

std::string scriptReference() {
  std::string out = std::string(kReferenceBegin) + "\n";
  // Plain lines, function lines and call lines share one table.
  table(out, "Lines that run a step", "Line", [](const StepRow& r) {
    return r.form == StepForm::kLine || r.form == StepForm::kFunction || r.form == StepForm::kCall;
  });
  table(out, "Lines that set up the steps after them", "Line",
        [](const StepRow& r) { return r.form == StepForm::kSetting; });
  // The rows come in step-table order, so the heading holds only while the table lists actions in
  // the order the switchyard compares them.
  table(out, "Action strings, in the order the switchyard compares them", "Action",
        [](const StepRow& r) { return r.form == StepForm::kAction; });
  // The end marker is followed by a line feed, as the header promises.
  out += "\n" + std::string(kReferenceEnd) + "\n";
  return out;
}

}  // namespace morvane
