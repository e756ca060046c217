// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/dialogs.h"

#include <filesystem>

#include "files/dload.h"
#include "files/file_trail.h"
#include "platform/error.h"
#include "platform/text.h"

namespace morvane {

void enterFolderOf(const FileChoice& choice, bool forWriting) {
  std::error_code ec;
  std::filesystem::current_path(folderToEnter(choice.folder, forWriting), ec);
  if (!ec) return;
  if (forWriting) throw Error("Cannot write " + choice.path() + ": " + ec.message());
  throw Error("Cannot change to the folder " + choice.folder + ": " + ec.message());
}

std::optional<std::string> askForOutput(UserInterface& ui, const std::string& title) {
  std::optional<FileChoice> choice = ui.uiputfile({"*.*"}, title);
  if (!choice) return std::nullopt;
  enterFolderOf(*choice, true);
  return choice->path();
}

std::optional<LoadedTable> mfload(UserInterface& ui) {
  std::optional<FileChoice> choice = ui.uigetfile({"*.*"}, "Enter file to Load?");
  if (!choice) return std::nullopt;
  LoadedTable out{dload(choice->path()), choice->name};
  enterFolderOf(*choice, false);
  return out;
}

std::string notLoadedMessage(const std::string& name) {
  return sprintf("Error loading file %s-this file not loaded,please check and retry", {name});
}

std::optional<LoadedTable> loadTable(UserInterface& ui) {
  std::optional<LoadedTable> loaded = mfload(ui);
  if (loaded && !loaded->table) {
    ui.msgbox(notLoadedMessage(loaded->name));
    return std::nullopt;
  }
  return loaded;
}

}  // namespace morvane
