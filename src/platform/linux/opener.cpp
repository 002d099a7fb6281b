/*
 * Provides the opener plug-in's two commands and the handler for outside addresses that a page
 * opens in a new window. Both open_url_command and open_outside_address check the address with
 * opener_url_allowed against the access tables before GIO launches the default handler.
 * reveal_item_in_dir checks each path and passes it to the platform file manager. Each reply goes
 * through the call's responder, which resolves with JSON null on success or rejects with a
 * message.
 */
#include "src/platform/opener.h"

#include <gio/gio.h>

#include <filesystem>

#include "config/access.h"
#include "src/commands/args.h"
#include "src/platform/linux/gtk_app.h"
#include "src/platform/linux/internal.h"
#include "src/platform/plugins.h"
#include "src/platform/reveal.h"

namespace tp {

namespace {

// Frees the GError after copying its message, so the caller must not use it afterwards; a null
// error yields "unknown error".
std::string take_error(GError* error) {
  std::string text = error ? error->message : "unknown error";
  if (error) g_error_free(error);
  return text;
}

void open_url_command(Call& call) {
  ArgReader args(call);
  auto url = args.text("url", TextUse::path);
  auto& app = *static_cast<gtk::GtkApp*>(call.app);
  if (!opener_url_allowed(app.context().access, url)) {
    call.responder->reject("Not allowed to open url " + url);
    return;
  }
  if (auto error = open_with_default_handler(url))
    call.responder->reject(*error);
  else
    call.responder->resolve_json("null");
}

// Shows each of {path} or {paths} (absolute, existing) in the file manager.
void reveal_command(Call& call) {
  ArgReader args(call);
  // A non-empty "paths" list takes precedence, and "path" is read only when that list is missing
  // or empty.
  std::vector<std::string> paths =
      args.optional_texts("paths", TextUse::path).value_or(std::vector<std::string>{});
  if (paths.empty())
    if (auto one = args.optional_text("path", TextUse::path)) paths.push_back(std::move(*one));
  if (paths.empty()) {
    call.responder->reject("reveal_item_in_dir needs a path");
    return;
  }
  // Stops at the first failing path, so earlier paths may already have been shown when the call is
  // rejected.
  for (const auto& text : paths) {
    std::filesystem::path path(text);
    std::error_code ec;
    // Relative paths are refused before the filesystem is touched; an error from exists, left in
    // ec, counts as not found.
    if (!path.is_absolute() || !std::filesystem::exists(path, ec)) {
      call.responder->reject("Not found: " + text);
      return;
    }
    auto shown = platform::file_manager().reveal(path, std::filesystem::is_directory(path, ec));
    if (!shown.ok()) {
      call.responder->reject(shown.error());
      return;
    }
  }
  call.responder->resolve_json("null");
}

}  // namespace

std::optional<std::string> open_with_default_handler(std::string_view url) {
  GError* error = nullptr;
  // The view is copied into a std::string because a string_view need not end in a null character.
  if (g_app_info_launch_default_for_uri(std::string(url).c_str(), nullptr, &error)) return std::nullopt;
  return "cannot open " + std::string(url) + ": " + take_error(error);
}

Plugin opener_plugin() {
  Plugin plugin;
  plugin.name = "opener";
  plugin.commands.emplace("open_url", open_url_command);
  plugin.commands.emplace("reveal_item_in_dir", reveal_command);
  return plugin;
}

namespace gtk {

void open_outside_address(GtkApp& app, std::string_view uri) {
  // Refused addresses and opener failures have nobody to tell: the click simply does nothing.
  if (opener_url_allowed(app.context().access, uri)) (void)open_with_default_handler(uri);
}

}  // namespace gtk

}  // namespace tp
