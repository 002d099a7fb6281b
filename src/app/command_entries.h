#pragma once
// The entry code of every command (sync_commands.cpp, async_commands.cpp): reads the
// arguments, runs the area's body and answers what it returns.
//
// The bodies are declared by their areas (src/<area>/*_bodies.h, in namespace tp::bodies, so
// that they never meet an area's functions of the same name through argument-dependent
// lookup). Parameters come in reading order, by value. A body that can fail returns Outcome<T>
// (Status for "nothing or an error text"); the error text reaches the page unchanged.

#include "src/app/host_state.h"
#include "src/commands/command_table.h"

namespace tp::entry {

// Synchronous commands.
void quit_app(CommandContext& c);
void set_dirty(CommandContext& c);
void close_ack(CommandContext& c);
void hub_skipped(CommandContext& c);
void startup_file(CommandContext& c);
void write_export_log(CommandContext& c);
void reveal_path(CommandContext& c);
void reveal_error_log(CommandContext& c);
void set_project_dir(CommandContext& c);
void default_projects_dir(CommandContext& c);
void path_exists(CommandContext& c);
void file_modified_ms(CommandContext& c);
void load_project_v3(CommandContext& c);
void untitled_autosave_dir(CommandContext& c);
void newest_autosave(CommandContext& c);
void next_autosave_path(CommandContext& c);
void clear_autosaves(CommandContext& c);
void autosave_close(CommandContext& c);
void prune_dir(CommandContext& c);
void after_effects_versions(CommandContext& c);
void ae_script_status(CommandContext& c);
void set_ui_language(CommandContext& c);
void installer_language(CommandContext& c);

// Asynchronous commands (run inside their task).
void append_error_log(CommandContext& c);
void autosave_abort(CommandContext& c);
void autosave_begin(CommandContext& c);
void autosave_end(CommandContext& c);
void autosave_open(CommandContext& c);
void autosave_put_bytes(CommandContext& c);
void autosave_put_ref(CommandContext& c);
void autosave_read_file(CommandContext& c);
void check_update(CommandContext& c);
void confirm_dialog(CommandContext& c);
void import_asset(CommandContext& c);
void install_ae_scripts(CommandContext& c);
void install_update(CommandContext& c);
void launch_after_effects(CommandContext& c);
void message_dialog(CommandContext& c);
void package_project(CommandContext& c);
void pick_export_dir(CommandContext& c);
void pick_export_file(CommandContext& c);
void pick_folder(CommandContext& c);
void pick_package_path(CommandContext& c);
void pick_project_json(CommandContext& c);
void pick_save_path(CommandContext& c);
void read_project_file(CommandContext& c);
void read_system_font(CommandContext& c);
void refresh_ae_scripts(CommandContext& c);
void save_begin(CommandContext& c);
void save_commit(CommandContext& c);
void save_put_bytes(CommandContext& c);
void write_binary_bytes(CommandContext& c);
void write_files_to_dir(CommandContext& c);

}  // namespace tp::entry
