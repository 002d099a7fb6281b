#pragma once
// The bodies of the 53 commands: what each does once its arguments are read. The command
// layer reads the arguments (and the headers of the byte transfers) and answers what a body
// returns; each area defines its bodies in its own folder.
//
// Parameters come in reading order, by value. A body that can fail returns Outcome<T>
// (Status for "nothing or an error text"); the error text reaches the page unchanged. The
// bodies have a namespace of their own so that they never meet an area's functions of the
// same name through argument-dependent lookup.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "src/app/host_state.h"
#include "src/core/call.h"
#include "src/core/outcome.h"
#include "src/core/records.h"

namespace tp {
class App;
}

namespace tp::bodies {

// ---- Close protocol and shell (command layer)

// Asks the application to end with exit code 0 once the event loop runs again.
void quit_app(App& app);
// Quit asked by a window other than "main": asks first when the editor holds unsaved work.
void quit_app_from_other_window(App& app, CloseGuard& guard);
// Stores the page's report of unsaved changes for the close protocol.
void set_dirty(CloseGuard& guard, bool dirty);
// Raises the acknowledged close request to `id`; it never goes down.
void close_ack(CloseGuard& guard, std::uint64_t id);
// Whether the page skips the Hub at start: never.
bool hub_skipped();

// ---- Error log and job logs

// Writes a job log and answers its path.
Outcome<std::string> write_export_log(App& app, const ProjectDir& project_dir, std::string file_name,
                                      std::string text);
// Shows a path in the file manager without waiting.
Status reveal_path(std::string path);
// Shows the error log in the file manager without waiting.
Status reveal_error_log(App& app);
// Appends one entry to the error log.
Status append_error_log(App& app, std::string text);

// ---- Project storage

// The project file named on the command line, if any.
std::optional<std::string> startup_file(App& app);
// Stores (or with none clears) the folder of the project open in window "main".
void set_project_dir(ProjectDir& project_dir, std::optional<std::string> dir);
// The default folder of new projects, created when missing.
Outcome<std::string> default_projects_dir(App& app);
// Whether the file system knows the path.
bool path_exists(std::string path);
// The path's modification time in milliseconds since 1970, if readable.
std::optional<std::uint64_t> file_modified_ms(std::string path);
// Reads an old-format project.
Outcome<ProjectLoadResult> load_project_v3(std::string json_path);
// Opens the save session of a project folder.
Status save_begin(std::string dir, std::string manifest_name, std::vector<std::string> clean_dirs);
// Stores one file of the open save. Checks the save session for `dir` first, then the
// payload with take_raw_bytes (core/call.h); answers the stored project-relative path.
Outcome<std::string> save_put_bytes(std::string dir, std::string rel_path, Payload payload);
// Writes the manifest and closes the save session.
Status save_commit(std::string dir, std::string manifest_name, std::string project_json,
                   std::vector<std::string> keep, std::vector<std::string> protect,
                   std::vector<std::string> clean_dirs);
// Stores an imported file. Checks the project folder `dir` first, then the payload with
// take_raw_bytes (core/call.h); answers the stored project-relative path.
Outcome<std::string> import_asset(std::string dir, std::string rel_path, Payload payload);
// Reads one file of a project folder.
Outcome<Bytes> read_project_file(std::string dir, std::string rel_path);

// ---- Autosave

// The folder of autosaves of never-saved projects.
Outcome<std::string> untitled_autosave_dir(App& app);
// The newest autosave of `base`, if any.
std::optional<AutosaveEntry> newest_autosave(std::string dir, std::string base);
// The path the next autosave of `base` takes, rotating old ones.
Outcome<std::string> next_autosave_path(std::string dir, std::string base, std::uint32_t keep);
// Deletes every autosave of `base`.
Status clear_autosaves(std::string dir, std::string base);
// Forgets the autosave opened for reading.
void autosave_close();
// Starts writing an autosave; answers its final path.
Outcome<std::string> autosave_begin(std::string dir, std::string base, std::uint32_t keep, std::string head);
// Appends a project file to the open autosave.
Status autosave_put_ref(std::string dir, std::string rel_path);
// Appends bytes to the open autosave.
Status autosave_put_bytes(std::string rel_path, Bytes bytes);
// Finishes the open autosave; answers its path.
Outcome<std::string> autosave_end(std::string manifest);
// Drops the open autosave.
void autosave_abort();
// Opens an autosave for reading.
Outcome<OpenedAutosave> autosave_open(std::string path);
// Reads one file of the autosave opened last.
Outcome<Bytes> autosave_read_file(std::string path, std::string rel_path);

// ---- Exports

// Deletes the files of a project sub-folder that are not kept.
Status prune_dir(std::string dir, std::string sub, std::vector<std::string> keep);
// Writes exported bytes to `path` (the payload already checked to be raw bytes).
Status write_binary_bytes(std::string path, Bytes bytes);
// Writes a batch of Base64 files below `dir`.
Status write_files_to_dir(std::string dir, std::vector<FileEntry> files);
// A system font file as Base64 text.
Outcome<std::string> read_system_font(std::string name);

// ---- After Effects hand-off

// The After Effects installations, newest first.
std::vector<AeInstall> after_effects_versions();
// The cut-sync script's state in each installation.
std::vector<AeScriptStatus> ae_script_status();
// Installs the cut-sync script into every installation.
Outcome<std::vector<AeScriptStatus>> install_ae_scripts();
// Rewrites outdated cut-sync scripts; write errors are ignored.
std::vector<AeScriptStatus> refresh_ae_scripts();
// Runs the launcher script in After Effects; answers the program used.
Outcome<std::string> launch_after_effects(std::string script, std::optional<std::uint32_t> year);

// ---- Project packaging (runs on the blocking pool)

// Packs the project of `file` into the zip `out`.
Outcome<PackageResult> package_project(std::string file, std::string out);

// ---- Dialogs and languages

// A message box; returns when it is closed.
void message_dialog(App& app, std::string message, bool error);
// An OK/Cancel box; true for OK.
bool confirm_dialog(App& app, std::string message);
// A folder chooser.
std::optional<std::string> pick_folder(App& app, std::string title);
// The save chooser of a project.
std::optional<std::string> pick_save_path(App& app, std::string default_name);
// The open chooser of a project.
std::optional<std::string> pick_project_json(App& app);
// The save chooser of a package.
std::optional<std::string> pick_package_path(App& app, std::string project_file, std::string default_name);
// The save chooser of an export, starting in the current project's "Exports" folder.
std::optional<std::string> pick_export_file(App& app, const ProjectDir& project_dir, std::string default_name,
                                            std::string filter_name, std::string ext);
// The folder chooser of an export, starting in the current project's "Exports" folder.
std::optional<std::string> pick_export_dir(App& app, const ProjectDir& project_dir);
// Sets the host's UI language.
void set_ui_language(App& app, std::string lang);
// The installer's language, if recorded.
std::optional<std::string> installer_language();

// ---- Updates

// The offered update, if any.
Outcome<std::optional<UpdateInfo>> check_update(App& app);
// Installs the offered update and restarts; answers only on failure.
Outcome<std::string> install_update(App& app);

}  // namespace tp::bodies
