// SPDX-License-Identifier: GPL-3.0-or-later
// The rows of the step table for the runner's own lines that are not plain
// lines of options: the lines of paths (import, export-tps,
// export-morphospace), estimation-report, the landmark rarefaction's function,
// call, set and answer. Each says its line, how it is read and written and
// what runs it; app/step_table.cc puts them in the table.
#pragma once

#include <string_view>

#include "app/step_table.h"

namespace morvane {

// A row with its name, form, and its line and meaning for the reference.
StepRow describedRow(std::string_view name, StepForm form, std::string_view syntax,
                     std::string_view meaning);

StepRow importLine();
StepRow exportTpsLine();
StepRow exportMorphospaceLine();
StepRow estimationReportLine();
StepRow landmarkRarefactionFunction();
StepRow callLine();
StepRow setLine();
StepRow answerLine();

}  // namespace morvane
