// SPDX-License-Identifier: GPL-3.0-or-later
// The file-dialog steps that the actions share: every dialog that chooses a
// file makes that file's folder the working folder.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "app/user_interface.h"
#include "platform/types.h"

namespace morvane {

// Makes the chosen file's folder the working folder. Throws Error naming the
// folder (or, with forWriting, the file that cannot be written there).
void enterFolderOf(const FileChoice& choice, bool forWriting);

// The save dialog with filter "*.*" and the given title, then its folder
// entered: the path to write, or nothing when the dialog was cancelled.
std::optional<std::string> askForOutput(UserInterface& ui, const std::string& title);

// A table chosen in the open dialog ("Enter file to Load?") and read: the
// table (none when the file cannot be read) and the file name without folder.
struct LoadedTable {
  std::optional<Matrix> table;
  std::string name;
};
// Shows the open dialog, reads the chosen file and changes the working folder
// to its folder. Nothing when the dialog was cancelled. Throws Error for a
// malformed file.
std::optional<LoadedTable> mfload(UserInterface& ui);

// mfload, with the message box "Error loading file NAME-..." for a file that
// cannot be read: the table with its name, or nothing when the dialog was
// cancelled or the file could not be read.
std::optional<LoadedTable> loadTable(UserInterface& ui);

// The message box text for a file that could not be loaded.
std::string notLoadedMessage(const std::string& name);

}  // namespace morvane
