// Entry code of the asynchronous commands. It runs inside the command's task on a worker
// thread: take the handle where the command has one, read the arguments in order, run the
// body, answer. The dispatcher turns a thrown Rejection into the call's error.

#include <utility>

#include "src/aftereffects/ae_bodies.h"
#include "src/app/command_entries.h"
#include "src/autosave/autosave_bodies.h"
#include "src/commands/package_task.h"
#include "src/dialogs/dialog_bodies.h"
#include "src/export/export_bodies.h"
#include "src/logs/log_bodies.h"
#include "src/package/package_body.h"
#include "src/storage/save_session.h"
#include "src/storage/storage_bodies.h"
#include "src/update/update_bodies.h"

namespace tp::entry {

namespace {
// Shorthands for the two TextUse kinds passed to each text argument read below.
constexpr TextUse path = TextUse::path;
constexpr TextUse plain = TextUse::plain;

// The raw-body check where no other check stands between it and the headers.
Bytes raw_bytes(CommandContext& c) {
  Outcome<Bytes> bytes = take_raw_bytes(std::move(c.call.payload));
  if (!bytes.ok()) throw Rejection(bytes.error());
  return std::move(bytes).value();
}
}  // namespace

void append_error_log(CommandContext& c) {
  App& app = c.app();
  auto text = c.args.text("text", plain);
  answer(c.reply, bodies::append_error_log(app, std::move(text)));
}

// Abort gives no value, so the reply is an explicit null.
void autosave_abort(CommandContext& c) {
  bodies::autosave_abort(c.state.autosave_writer);
  c.reply.null();
}

// Four arguments, with `keep` read as an unsigned 32-bit number; the writer and its file system
// come from the shared state.
void autosave_begin(CommandContext& c) {
  auto dir = c.args.text("dir", path);
  auto base = c.args.text("base", path);
  const std::uint32_t keep = c.args.u32("keep");
  auto head = c.args.text("head", plain);
  answer(c.reply, bodies::autosave_begin(c.state.autosave_writer, *c.state.autosave_files, std::move(dir),
                                         std::move(base), keep, std::move(head)));
}

void autosave_end(CommandContext& c) {
  auto manifest = c.args.text("manifest", plain);
  answer(c.reply, bodies::autosave_end(c.state.autosave_writer, std::move(manifest)));
}

void autosave_open(CommandContext& c) {
  auto file = c.args.text("path", path);
  answer(c.reply, bodies::autosave_open(c.state.autosave_reader, std::move(file)));
}

// The header is read first and the raw-body check runs before the writer sees anything, since
// nothing else checks the body first.
void autosave_put_bytes(CommandContext& c) {
  auto rel_path = c.header("x-rel");
  auto bytes = raw_bytes(c);
  answer(c.reply, bodies::autosave_put_bytes(c.state.autosave_writer, std::move(rel_path), std::move(bytes)));
}

// The reference names a file by folder and relative path instead of carrying its bytes.
void autosave_put_ref(CommandContext& c) {
  auto dir = c.args.text("dir", path);
  auto rel_path = c.args.text("relPath", path);
  answer(c.reply, bodies::autosave_put_ref(c.state.autosave_writer, std::move(dir), std::move(rel_path)));
}

// Reads through the autosave reader from the shared state, unlike read_project_file, which takes
// only paths.
void autosave_read_file(CommandContext& c) {
  auto file = c.args.text("path", path);
  auto rel_path = c.args.text("relPath", path);
  answer(c.reply, bodies::autosave_read_file(c.state.autosave_reader, std::move(file), std::move(rel_path)));
}

void check_update(CommandContext& c) {
  App& app = c.app();
  answer(c.reply, bodies::check_update(app));
}

void confirm_dialog(CommandContext& c) {
  auto message = c.args.text("message", plain);
  answer(c.reply, bodies::confirm_dialog(c.state.dialog_service(), std::move(message)));
}

// The payload goes to the body unchecked, so the body decides when to check it.
void import_asset(CommandContext& c) {
  auto dir = c.header("x-dir");
  auto rel_path = c.header("x-rel");
  // The body checks the project folder before the raw-body check.
  answer(c.reply,
         bodies::import_asset(c.state.save, std::move(dir), std::move(rel_path), std::move(c.call.payload)));
}

// Takes no arguments and reads no state; the body finds the installations itself.
void install_ae_scripts(CommandContext& c) { answer(c.reply, bodies::install_ae_scripts()); }

void install_update(CommandContext& c) {
  App& app = c.app();
  answer(c.reply, bodies::install_update(app));
}

// The year is optional; without it the newest installation is chosen.
void launch_after_effects(CommandContext& c) {
  auto script = c.args.text("script", path);
  auto year = c.args.optional_u32("year");
  answer(c.reply, bodies::launch_after_effects(std::move(script), year));
}

// Shows the dialog, then answers null whatever the user did.
void message_dialog(CommandContext& c) {
  auto message = c.args.text("message", plain);
  const bool error = c.args.boolean("error");
  bodies::message_dialog(c.state.dialog_service(), std::move(message), error);
  c.reply.null();
}

// The reply is moved into answer_package_project together with the runtime, and the body runs
// inside the lambda, which holds the save session by reference.
void package_project(CommandContext& c) {
  auto file = c.args.text("file", path);
  auto out = c.args.text("out", path);
  // The last save's clean-up may still be deleting pictures no manifest names; the package
  // walks the same folders, so it starts once that has ended.
  answer_package_project(std::move(c.reply), c.runtime, std::move(file), std::move(out),
                         [&save = c.state.save](std::string project, std::string zip) {
                           // Runs before packaging starts, so the zip never walks folders that
                           // clean-up is still deleting.
                           storage::finish_cleanup(save);
                           return bodies::package_project(std::move(project), std::move(zip));
                         });
}

// The picker gets the current project folder from the state along with the dialog service.
void pick_export_dir(CommandContext& c) {
  answer(c.reply, bodies::pick_export_dir(c.state.dialog_service(), c.state.project_dir));
}

// Three texts in order; the default name and extension are read as paths, the filter name as plain
// text.
void pick_export_file(CommandContext& c) {
  auto default_name = c.args.text("defaultName", path);
  auto filter_name = c.args.text("filterName", plain);
  auto ext = c.args.text("ext", path);
  answer(c.reply, bodies::pick_export_file(c.state.dialog_service(), c.state.project_dir,
                                           std::move(default_name), std::move(filter_name), std::move(ext)));
}

void pick_folder(CommandContext& c) {
  auto title = c.args.text("title", plain);
  answer(c.reply, bodies::pick_folder(c.state.dialog_service(), std::move(title)));
}

// The project file and the default name are both read as paths.
void pick_package_path(CommandContext& c) {
  auto project_file = c.args.text("projectFile", path);
  auto default_name = c.args.text("defaultName", path);
  answer(c.reply, bodies::pick_package_path(c.state.dialog_service(), std::move(project_file),
                                            std::move(default_name)));
}

void pick_project_json(CommandContext& c) {
  answer(c.reply, bodies::pick_project_json(c.state.dialog_service()));
}

void pick_save_path(CommandContext& c) {
  auto default_name = c.args.text("defaultName", path);
  answer(c.reply, bodies::pick_save_path(c.state.dialog_service(), std::move(default_name)));
}

void read_project_file(CommandContext& c) {
  auto dir = c.args.text("dir", path);
  auto rel_path = c.args.text("relPath", path);
  answer(c.reply, bodies::read_project_file(std::move(dir), std::move(rel_path)));
}

void read_system_font(CommandContext& c) {
  auto name = c.args.text("name", path);
  answer(c.reply, bodies::read_system_font(std::move(name)));
}

void refresh_ae_scripts(CommandContext& c) { answer(c.reply, bodies::refresh_ae_scripts()); }

// `cleanDirs` is read as a list of paths and passed with the folder and manifest name to open the
// save session.
void save_begin(CommandContext& c) {
  auto dir = c.args.text("dir", path);
  auto manifest_name = c.args.text("manifestName", path);
  auto clean_dirs = c.args.texts("cleanDirs", path);
  answer(c.reply,
         bodies::save_begin(c.state.save, std::move(dir), std::move(manifest_name), std::move(clean_dirs)));
}

// Six arguments in this order; `keep`, `protect` and `cleanDirs` are path lists, and the commit
// also uses the save file system from the state.
void save_commit(CommandContext& c) {
  auto dir = c.args.text("dir", path);
  auto manifest_name = c.args.text("manifestName", path);
  auto project_json = c.args.text("projectJson", plain);
  auto keep = c.args.texts("keep", path);
  auto protect = c.args.texts("protect", path);
  auto clean_dirs = c.args.texts("cleanDirs", path);
  answer(c.reply, bodies::save_commit(c.state.save, *c.state.save_files, std::move(dir),
                                      std::move(manifest_name), std::move(project_json), std::move(keep),
                                      std::move(protect), std::move(clean_dirs)));
}

// Both headers are read, and the payload is passed unchecked to the body.
void save_put_bytes(CommandContext& c) {
  auto dir = c.header("x-dir");
  auto rel_path = c.header("x-rel");
  // The body checks the open save session for `dir` before the raw-body check.
  answer(c.reply, bodies::save_put_bytes(c.state.save, *c.state.save_files, std::move(dir),
                                         std::move(rel_path), std::move(c.call.payload)));
}

// Here the raw-body check comes before the body sees the target path.
void write_binary_bytes(CommandContext& c) {
  auto target = c.header("x-path");
  auto bytes = raw_bytes(c);
  // The body checks the export type after the raw-body check.
  answer(c.reply, bodies::write_binary_bytes(std::move(target), std::move(bytes)));
}

// `files` is read as a list of file entries, not as texts.
void write_files_to_dir(CommandContext& c) {
  auto dir = c.args.text("dir", path);
  auto files = c.args.file_entries("files");
  answer(c.reply, bodies::write_files_to_dir(std::move(dir), std::move(files)));
}

}  // namespace tp::entry
