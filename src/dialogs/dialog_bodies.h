#pragma once
// The command bodies of the native dialogs. Each area defines its bodies; only src/app wires them
// into the command table (see src/app/command_entries.h).

#include <optional>
#include <string>

#include "src/dialogs/dialog_service.h"
#include "src/storage/project_state.h"

namespace tp::bodies {

// A message box; returns when it is closed.
void message_dialog(dialogs::DialogService& service, std::string message, bool error);
// An OK/Cancel box; true for OK.
bool confirm_dialog(dialogs::DialogService& service, std::string message);
// A folder chooser.
std::optional<std::string> pick_folder(dialogs::DialogService& service, std::string title);
// The save chooser of a project.
std::optional<std::string> pick_save_path(dialogs::DialogService& service, std::string default_name);
// The open chooser of a project.
std::optional<std::string> pick_project_json(dialogs::DialogService& service);
// The save chooser of a package.
std::optional<std::string> pick_package_path(dialogs::DialogService& service, std::string project_file,
                                             std::string default_name);
// The save chooser of an export, starting in the current project's "Exports" folder.
std::optional<std::string> pick_export_file(dialogs::DialogService& service, const ProjectDir& project_dir,
                                            std::string default_name, std::string filter_name,
                                            std::string ext);
// The folder chooser of an export, starting in the current project's "Exports" folder.
std::optional<std::string> pick_export_dir(dialogs::DialogService& service, const ProjectDir& project_dir);

}  // namespace tp::bodies
