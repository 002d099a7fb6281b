// The command bodies of the native dialogs: each asks the application's dialog service.

#include "src/dialogs/dialog_bodies.h"
#include "src/dialogs/dialog_commands.h"
#include "src/platform/dialogs.h"

namespace tp::bodies {

void message_dialog(App& app, std::string message, bool error) {
  dialogs::message_dialog(platform::app_dialogs(app), message, error);
}

bool confirm_dialog(App& app, std::string message) {
  return dialogs::confirm_dialog(platform::app_dialogs(app), message);
}

std::optional<std::string> pick_folder(App& app, std::string title) {
  return dialogs::pick_folder(platform::app_dialogs(app), title);
}

std::optional<std::string> pick_save_path(App& app, std::string default_name) {
  return dialogs::pick_save_path(platform::app_dialogs(app), default_name);
}

std::optional<std::string> pick_project_json(App& app) {
  return dialogs::pick_project_json(platform::app_dialogs(app));
}

std::optional<std::string> pick_package_path(App& app, std::string project_file, std::string default_name) {
  return dialogs::pick_package_path(platform::app_dialogs(app), project_file, default_name);
}

std::optional<std::string> pick_export_file(App& app, const ProjectDir& project_dir, std::string default_name,
                                            std::string filter_name, std::string ext) {
  return dialogs::pick_export_file(platform::app_dialogs(app), project_dir, default_name, filter_name, ext);
}

std::optional<std::string> pick_export_dir(App& app, const ProjectDir& project_dir) {
  return dialogs::pick_export_dir(platform::app_dialogs(app), project_dir);
}

}  // namespace tp::bodies
