// The command bodies of the native dialogs: each asks the dialog service it is given (the
// application state's).

#include "src/dialogs/dialog_bodies.h"
#include "src/dialogs/dialog_commands.h"

namespace tp::bodies {

// Forwards to the dialogs layer, which takes a view of the owned string; the string stays alive
// for the whole call.
void message_dialog(dialogs::DialogService& service, std::string message, bool error) {
  dialogs::message_dialog(service, message, error);
}

// True only when the dialog service's answer was accepted.
bool confirm_dialog(dialogs::DialogService& service, std::string message) {
  return dialogs::confirm_dialog(service, message);
}

// None on cancel, on an answer without a path, or on a path that is not UTF-8.
std::optional<std::string> pick_folder(dialogs::DialogService& service, std::string title) {
  return dialogs::pick_folder(service, title);
}

std::optional<std::string> pick_save_path(dialogs::DialogService& service, std::string default_name) {
  return dialogs::pick_save_path(service, default_name);
}

std::optional<std::string> pick_project_json(dialogs::DialogService& service) {
  return dialogs::pick_project_json(service);
}

std::optional<std::string> pick_package_path(dialogs::DialogService& service, std::string project_file,
                                             std::string default_name) {
  return dialogs::pick_package_path(service, project_file, default_name);
}

// The chooser starts in the exports folder only when the project has one whose path is UTF-8;
// otherwise it gets no start folder.
std::optional<std::string> pick_export_file(dialogs::DialogService& service, const ProjectDir& project_dir,
                                            std::string default_name, std::string filter_name,
                                            std::string ext) {
  return dialogs::pick_export_file(service, project_dir, default_name, filter_name, ext);
}

// Follows the same start-folder rule as pick_export_file.
std::optional<std::string> pick_export_dir(dialogs::DialogService& service, const ProjectDir& project_dir) {
  return dialogs::pick_export_dir(service, project_dir);
}

}  // namespace tp::bodies
