#include <string>

#include "src/commands/bodies.h"
#include "src/commands/reply.h"

// Bodies whose area has not been built yet. Each answers that it is not available; an area
// deletes a stub here when it defines the real body in its own folder.

namespace tp::bodies {

namespace {
[[noreturn]] void unavailable(const char* command) { throw Rejection(std::string(command) + " is not available yet"); }
}  // namespace

Outcome<std::string> write_export_log(App&, const ProjectDir&, std::string, std::string) {
  unavailable("write_export_log");
}
Status reveal_path(std::string) { unavailable("reveal_path"); }
Status reveal_error_log(App&) { unavailable("reveal_error_log"); }
Status append_error_log(App&, std::string) { unavailable("append_error_log"); }
std::optional<std::string> startup_file() { unavailable("startup_file"); }
void set_project_dir(ProjectDir&, std::optional<std::string>) { unavailable("set_project_dir"); }
Outcome<std::string> default_projects_dir(App&) { unavailable("default_projects_dir"); }
bool path_exists(std::string) { unavailable("path_exists"); }
std::optional<std::uint64_t> file_modified_ms(std::string) { unavailable("file_modified_ms"); }
Outcome<ProjectLoadResult> load_project_v3(std::string) { unavailable("load_project_v3"); }
Status save_begin(std::string, std::string, std::vector<std::string>) { unavailable("save_begin"); }
Outcome<std::string> save_put_bytes(std::string, std::string, Payload) { unavailable("save_put_bytes"); }
Status save_commit(std::string, std::string, std::string, std::vector<std::string>, std::vector<std::string>,
                   std::vector<std::string>) {
  unavailable("save_commit");
}
Outcome<std::string> import_asset(std::string, std::string, Payload) { unavailable("import_asset"); }
Outcome<Bytes> read_project_file(std::string, std::string) { unavailable("read_project_file"); }
Outcome<std::string> untitled_autosave_dir(App&) { unavailable("untitled_autosave_dir"); }
std::optional<AutosaveEntry> newest_autosave(std::string, std::string) { unavailable("newest_autosave"); }
Outcome<std::string> next_autosave_path(std::string, std::string, std::uint32_t) { unavailable("next_autosave_path"); }
Status clear_autosaves(std::string, std::string) { unavailable("clear_autosaves"); }
void autosave_close() { unavailable("autosave_close"); }
Outcome<std::string> autosave_begin(std::string, std::string, std::uint32_t, std::string) {
  unavailable("autosave_begin");
}
Status autosave_put_ref(std::string, std::string) { unavailable("autosave_put_ref"); }
Status autosave_put_bytes(std::string, Bytes) { unavailable("autosave_put_bytes"); }
Outcome<std::string> autosave_end(std::string) { unavailable("autosave_end"); }
void autosave_abort() { unavailable("autosave_abort"); }
Outcome<OpenedAutosave> autosave_open(std::string) { unavailable("autosave_open"); }
Outcome<Bytes> autosave_read_file(std::string, std::string) { unavailable("autosave_read_file"); }
Status prune_dir(std::string, std::string, std::vector<std::string>) { unavailable("prune_dir"); }
Status write_binary_bytes(std::string, Bytes) { unavailable("write_binary_bytes"); }
Status write_files_to_dir(std::string, std::vector<FileEntry>) { unavailable("write_files_to_dir"); }
Outcome<std::string> read_system_font(std::string) { unavailable("read_system_font"); }
std::vector<AeInstall> after_effects_versions() { unavailable("after_effects_versions"); }
std::vector<AeScriptStatus> ae_script_status() { unavailable("ae_script_status"); }
Outcome<std::vector<AeScriptStatus>> install_ae_scripts() { unavailable("install_ae_scripts"); }
std::vector<AeScriptStatus> refresh_ae_scripts() { unavailable("refresh_ae_scripts"); }
Outcome<std::string> launch_after_effects(std::string, std::optional<std::uint32_t>) {
  unavailable("launch_after_effects");
}
Outcome<PackageResult> package_project(std::string, std::string) { unavailable("package_project"); }
void message_dialog(App&, std::string, bool) { unavailable("message_dialog"); }
bool confirm_dialog(App&, std::string) { unavailable("confirm_dialog"); }
std::optional<std::string> pick_folder(App&, std::string) { unavailable("pick_folder"); }
std::optional<std::string> pick_save_path(App&, std::string) { unavailable("pick_save_path"); }
std::optional<std::string> pick_project_json(App&) { unavailable("pick_project_json"); }
std::optional<std::string> pick_package_path(App&, std::string, std::string) { unavailable("pick_package_path"); }
std::optional<std::string> pick_export_file(App&, const ProjectDir&, std::string, std::string, std::string) {
  unavailable("pick_export_file");
}
std::optional<std::string> pick_export_dir(App&, const ProjectDir&) { unavailable("pick_export_dir"); }
void set_ui_language(std::string) { unavailable("set_ui_language"); }
std::optional<std::string> installer_language() { unavailable("installer_language"); }
Outcome<std::optional<UpdateInfo>> check_update(App&) { unavailable("check_update"); }
Outcome<std::string> install_update(App&) { unavailable("install_update"); }

}  // namespace tp::bodies
