// Entry code of the synchronous commands: read the parameters in order, run the body on the
// calling thread, answer. The dispatcher turns a thrown Rejection into the call's error.

#include <utility>

#include "src/aftereffects/ae_bodies.h"
#include "src/app/command_entries.h"
#include "src/app/shell_bodies.h"
#include "src/autosave/autosave_bodies.h"
#include "src/i18n/language_bodies.h"
#include "src/logs/log_bodies.h"
#include "src/storage/storage_bodies.h"

namespace tp::entry {

namespace {
// Short names for the two kinds of text read, so each read states whether its value is a path or
// plain text.
constexpr TextUse path = TextUse::path;
constexpr TextUse plain = TextUse::plain;
}  // namespace

void quit_app(CommandContext& c) {
  App& app = c.app();
  // A quit from any other window gets its null reply first. Its body exits at once when nothing is
  // dirty, and otherwise asks on a detached thread.
  if (c.call.window_label != "main") {
    c.reply.null();
    // dialog_service throws when the dialogs are not set up yet.
    bodies::quit_app_from_other_window(app, c.state.close_guard, c.state.dialog_service());
    return;
  }
  // In main the exit is only requested; it takes effect once the event loop runs again.
  bodies::quit_app(app);
  c.reply.null();
}

void set_dirty(CommandContext& c) {
  CloseGuard& guard = c.state.close_guard;
  // If reading dirty throws, the guard keeps its previous value.
  const bool dirty = c.args.boolean("dirty");
  bodies::set_dirty(guard, dirty);
  c.reply.null();
}

void close_ack(CommandContext& c) {
  CloseGuard& guard = c.state.close_guard;
  // close_ack only raises acked, so a late, smaller id changes nothing: after an acked value of 7,
  // an id of 5 leaves it at 7.
  const std::uint64_t id = c.args.u64("id");
  bodies::close_ack(guard, id);
  c.reply.null();
}

// Test builds with TESSAPLAN_TEST_SKIP_HUB=1 answer true; every other build answers false.
void hub_skipped(CommandContext& c) { answer(c.reply, bodies::hub_skipped()); }

void startup_file(CommandContext& c) { answer(c.reply, bodies::startup_file(c.app())); }

void write_export_log(CommandContext& c) {
  App& app = c.app();
  auto file_name = c.args.text("fileName", path);
  auto text = c.args.text("text", plain);
  answer(c.reply, bodies::write_export_log(app, c.state.project_dir, std::move(file_name), std::move(text)));
}

void reveal_path(CommandContext& c) {
  auto target = c.args.text("path", path);
  answer(c.reply, bodies::reveal_path(std::move(target)));
}

void reveal_error_log(CommandContext& c) {
  App& app = c.app();
  answer(c.reply, bodies::reveal_error_log(app));
}

void set_project_dir(CommandContext& c) {
  // dir may be absent here; it is the only path in this file read with optional_text.
  auto dir = c.args.optional_text("dir", path);
  bodies::set_project_dir(c.state.project_dir, std::move(dir));
  c.reply.null();
}

void default_projects_dir(CommandContext& c) {
  App& app = c.app();
  answer(c.reply, bodies::default_projects_dir(app));
}

void path_exists(CommandContext& c) {
  auto target = c.args.text("path", path);
  answer(c.reply, bodies::path_exists(std::move(target)));
}

void file_modified_ms(CommandContext& c) {
  auto target = c.args.text("path", path);
  answer(c.reply, bodies::file_modified_ms(std::move(target)));
}

void load_project_v3(CommandContext& c) {
  auto json_path = c.args.text("jsonPath", path);
  answer(c.reply, bodies::load_project_v3(std::move(json_path)));
}

void untitled_autosave_dir(CommandContext& c) {
  App& app = c.app();
  answer(c.reply, bodies::untitled_autosave_dir(app));
}

void newest_autosave(CommandContext& c) {
  auto dir = c.args.text("dir", path);
  auto base = c.args.text("base", path);
  answer(c.reply, bodies::newest_autosave(std::move(dir), std::move(base)));
}

void next_autosave_path(CommandContext& c) {
  auto dir = c.args.text("dir", path);
  auto base = c.args.text("base", path);
  const std::uint32_t keep = c.args.u32("keep");
  answer(c.reply, bodies::next_autosave_path(std::move(dir), std::move(base), keep));
}

void clear_autosaves(CommandContext& c) {
  auto dir = c.args.text("dir", path);
  auto base = c.args.text("base", path);
  answer(c.reply, bodies::clear_autosaves(std::move(dir), std::move(base)));
}

// Takes no parameters and acts only on the autosave reader shared through the state.
void autosave_close(CommandContext& c) {
  bodies::autosave_close(c.state.autosave_reader);
  c.reply.null();
}

void prune_dir(CommandContext& c) {
  auto dir = c.args.text("dir", path);
  auto sub = c.args.text("sub", path);
  // keep is a list of paths, read with texts rather than text.
  auto keep = c.args.texts("keep", path);
  answer(c.reply, bodies::prune_dir(std::move(dir), std::move(sub), std::move(keep)));
}

// These two take no parameters and answer the body's result directly.
void after_effects_versions(CommandContext& c) { answer(c.reply, bodies::after_effects_versions()); }

void ae_script_status(CommandContext& c) { answer(c.reply, bodies::ae_script_status()); }

void set_ui_language(CommandContext& c) {
  App& app = c.app();
  auto lang = c.args.text("lang", plain);
  bodies::set_ui_language(app, std::move(lang));
  c.reply.null();
}

void installer_language(CommandContext& c) { answer(c.reply, bodies::installer_language()); }

}  // namespace tp::entry
