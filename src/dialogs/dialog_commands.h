#pragma once
// The bodies of the eight dialog commands. None fails: cancelling answers false or none.

#include <optional>
#include <string>
#include <string_view>

#include "src/dialogs/dialog_service.h"
#include "src/storage/project_state.h"

namespace tp::dialogs {

// An information or error box owned by window "main"; returns once it is closed.
void message_dialog(DialogService& dialogs, std::string_view message, bool error);
// An OK/Cancel box owned by window "main"; true only for OK.
bool confirm_dialog(DialogService& dialogs, std::string_view message);
// A folder chooser titled exactly `title`.
std::optional<std::string> pick_folder(DialogService& dialogs, std::string_view title);
// The save chooser of a new project, proposing `default_name`.
std::optional<std::string> pick_save_path(DialogService& dialogs, std::string_view default_name);
// The chooser of a manifest, an autosave or an old-format project.
std::optional<std::string> pick_project_json(DialogService& dialogs);
// The save chooser of a zip package, starting beside the project's folder.
std::optional<std::string> pick_package_path(DialogService& dialogs, std::string_view project_file,
                                             std::string_view default_name);
// The save chooser of one export file, starting in the project's "Exports" folder.
std::optional<std::string> pick_export_file(DialogService& dialogs, const ProjectDir& project_dir,
                                            std::string_view default_name, std::string_view filter_name,
                                            std::string_view ext);
// The folder chooser of an export, starting in the project's "Exports" folder.
std::optional<std::string> pick_export_dir(DialogService& dialogs, const ProjectDir& project_dir);

// The path a chooser answered, when it can be handed on as text exactly; a path that is not
// UTF-8 is refused (and logged) rather than handed on with replacement characters, since
// such a path would name another file.
std::optional<std::string> chosen_path(const DialogAnswer& answer);

}  // namespace tp::dialogs
