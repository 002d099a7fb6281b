/*
 * Holds the fixed table of the 53 commands the page may call. Each entry gives a command's name,
 * whether it answers on the calling thread (sync) or from a task (async), its entry function, and
 * for some a bulk body size. Lookup, the body limit for a name and dispatch all go through
 * find_command. A compile-time check rejects duplicate names and names outside 8 to 22 bytes,
 * which lets find_command turn away other lengths before its linear search.
 */
#include "src/app/program_commands.h"

#include <array>

#include "src/app/command_entries.h"
#include "src/commands/dispatch.h"

namespace tp {

namespace {

using enum CommandKind;

// Entries without a fourth value take CommandInfo's default body size. BodySize::bulk is given
// only to the commands that carry large bodies, and body_limit reads it.
constexpr std::array<CommandInfo, 53> commands{{
    {"quit_app", sync, entry::quit_app},
    {"set_dirty", sync, entry::set_dirty},
    {"close_ack", sync, entry::close_ack},
    {"hub_skipped", sync, entry::hub_skipped},
    {"startup_file", sync, entry::startup_file},
    {"write_export_log", sync, entry::write_export_log},
    {"reveal_path", sync, entry::reveal_path},
    {"reveal_error_log", sync, entry::reveal_error_log},
    {"set_project_dir", sync, entry::set_project_dir},
    {"default_projects_dir", sync, entry::default_projects_dir},
    {"path_exists", sync, entry::path_exists},
    {"file_modified_ms", sync, entry::file_modified_ms},
    {"load_project_v3", sync, entry::load_project_v3},
    {"untitled_autosave_dir", sync, entry::untitled_autosave_dir},
    {"newest_autosave", sync, entry::newest_autosave},
    {"next_autosave_path", sync, entry::next_autosave_path},
    {"clear_autosaves", sync, entry::clear_autosaves},
    {"autosave_close", sync, entry::autosave_close},
    {"prune_dir", sync, entry::prune_dir},
    {"after_effects_versions", sync, entry::after_effects_versions},
    {"ae_script_status", sync, entry::ae_script_status},
    {"set_ui_language", sync, entry::set_ui_language},
    {"installer_language", sync, entry::installer_language},
    {"save_begin", async, entry::save_begin},
    {"save_put_bytes", async, entry::save_put_bytes, BodySize::bulk},
    {"save_commit", async, entry::save_commit, BodySize::bulk},
    {"import_asset", async, entry::import_asset, BodySize::bulk},
    {"read_project_file", async, entry::read_project_file},
    {"autosave_begin", async, entry::autosave_begin},
    {"autosave_put_ref", async, entry::autosave_put_ref},
    {"autosave_put_bytes", async, entry::autosave_put_bytes, BodySize::bulk},
    {"autosave_end", async, entry::autosave_end, BodySize::bulk},
    {"autosave_abort", async, entry::autosave_abort},
    {"autosave_open", async, entry::autosave_open},
    {"autosave_read_file", async, entry::autosave_read_file},
    {"write_binary_bytes", async, entry::write_binary_bytes, BodySize::bulk},
    {"write_files_to_dir", async, entry::write_files_to_dir, BodySize::bulk},
    {"read_system_font", async, entry::read_system_font},
    {"append_error_log", async, entry::append_error_log},
    {"package_project", async, entry::package_project},
    {"install_ae_scripts", async, entry::install_ae_scripts},
    {"refresh_ae_scripts", async, entry::refresh_ae_scripts},
    {"launch_after_effects", async, entry::launch_after_effects},
    {"message_dialog", async, entry::message_dialog},
    {"confirm_dialog", async, entry::confirm_dialog},
    {"pick_folder", async, entry::pick_folder},
    {"pick_save_path", async, entry::pick_save_path},
    {"pick_project_json", async, entry::pick_project_json},
    {"pick_package_path", async, entry::pick_package_path},
    {"pick_export_file", async, entry::pick_export_file},
    {"pick_export_dir", async, entry::pick_export_dir},
    {"check_update", async, entry::check_update},
    {"install_update", async, entry::install_update},
}};

// Names are 8 to 22 bytes; anything else can be turned away before the table is searched.
constexpr std::size_t shortest_name = 8;
constexpr std::size_t longest_name = 22;

// Compares every pair of names at compile time: for 53 entries that is 53·52/2 = 1378 comparisons,
// paid once, at build time.
constexpr bool names_fit() {
  for (std::size_t i = 0; i < commands.size(); ++i) {
    if (commands[i].name.size() < shortest_name || commands[i].name.size() > longest_name) return false;
    for (std::size_t k = i + 1; k < commands.size(); ++k)
      if (commands[i].name == commands[k].name) return false;
  }
  return true;
}
static_assert(names_fit(), "command names are unique and 8 to 22 bytes long");

}  // namespace

// A view of the static array, valid for the whole run, so callers may keep pointers into it.
std::span<const CommandInfo> command_table() { return commands; }

// Comparison covers every byte. "quit_ap" (7 bytes) is refused by length alone; "set_dirty" plus a
// trailing NUL (10 bytes) passes the length check but matches no entry.
const CommandInfo* find_command(std::string_view name) {
  if (name.size() < shortest_name || name.size() > longest_name) return nullptr;
  for (const CommandInfo& command : commands)
    if (command.name == name) return &command;
  return nullptr;
}

// A name outside the table gets kSmallBodyLimit, so a body for an unknown command can never claim
// a bulk limit.
std::size_t body_limit(std::string_view name) {
  const CommandInfo* command = find_command(name);
  return command != nullptr ? body_limit(*command) : kSmallBodyLimit;
}

// An unknown name reaches the other overload as a null pointer; the tests show it then returns
// false without answering and leaves the call with the caller.
bool dispatch_command(Call& call, HostState& state, TaskRuntime& runtime) {
  return dispatch_command(find_command(call.name), call, state, runtime);
}

}  // namespace tp
