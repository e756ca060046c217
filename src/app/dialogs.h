// The file-dialog steps that the actions share: every dialog that chooses a
// file makes that file's folder the working folder.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "app/user_interface.h"

namespace morvane {

// Makes the chosen file's folder the working folder. Throws Error naming the
// folder (or, with forWriting, the file that cannot be written there).
void enterFolderOf(const FileChoice& choice, bool forWriting);

// The save dialog with filter "*.*" and the given title, then its folder
// entered: the path to write, or nothing when the dialog was cancelled.
std::optional<std::string> askForOutput(UserInterface& ui, const std::string& title);

}  // namespace morvane
