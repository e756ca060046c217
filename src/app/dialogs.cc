#include "app/dialogs.h"

#include <filesystem>

#include "platform/error.h"

namespace morvane {

void enterFolderOf(const FileChoice& choice, bool forWriting) {
  std::error_code ec;
  std::filesystem::current_path(choice.folder, ec);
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

}  // namespace morvane
