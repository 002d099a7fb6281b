// The plug-ins' permission manifests and the program's own capability: literals only.
#include <string>
#include <vector>

#include "config/access.h"

namespace tp {

namespace {

using Names = std::vector<std::string>;

// Turns the command spelling into the permission spelling, "set_focus" into "set-focus", which is
// how app_capability writes "core:window:allow-set-focus".
std::string kebab(std::string command) {
  for (char& c : command)
    if (c == '_') c = '-';
  return command;
}

// "allow-<command>" and "deny-<command>" for every command; the default set as given.
PluginManifest manifest(const Names& commands, Names default_set) {
  // The default set is not checked against the permissions here; a name missing from them only
  // throws later, when resolve_access expands the set.
  PluginManifest m;
  m.default_set = std::move(default_set);
  for (const std::string& command : commands) {
    std::string allow = "allow-" + kebab(command), deny = "deny-" + kebab(command);
    // The permission lists the command in its underscore form, the form that follows the "|" in a
    // plug-in command and that check_plugin_command looks up; a command listed twice just
    // overwrites its two entries.
    m.permissions[allow] = Permission{allow, {command}, {}, std::nullopt, std::nullopt};
    m.permissions[deny] = Permission{deny, {}, {command}, std::nullopt, std::nullopt};
  }
  return m;
}

// Names the allow permission of every command, for default sets that grant a plug-in's whole list;
// it uses the same kebab spelling as manifest so each name finds its permission.
Names allow_all(const Names& commands) {
  Names out;
  for (const std::string& command : commands) out.push_back("allow-" + kebab(command));
  return out;
}

// Only these app commands enter the app default set, and so "core:default"; the ones below get
// allow and deny permissions too, but stay refused unless a capability names them, which
// app_capability does not.
const Names kAppGranted = {
    "bundle_type",     "framework_version",         "identifier", "name", "register_listener",
    "remove_listener", "supports_multiple_windows", "version"};
const Names kAppOther = {
    "app_hide",          "app_show",      "default_window_icon", "fetch_data_store_identifiers",
    "remove_data_store", "set_app_theme", "set_dock_badge",      "set_dock_visibility"};

const Names kEvent = {"emit", "emit_to", "listen", "unlisten"};
const Names kImage = {"from_bytes", "from_path", "new", "rgba", "size"};
const Names kMenu = {"append",
                     "create_default",
                     "get",
                     "insert",
                     "is_checked",
                     "is_enabled",
                     "items",
                     "new",
                     "popup",
                     "prepend",
                     "remove",
                     "remove_at",
                     "set_accelerator",
                     "set_as_app_menu",
                     "set_as_help_menu_for_nsapp",
                     "set_as_window_menu",
                     "set_as_windows_menu_for_nsapp",
                     "set_checked",
                     "set_enabled",
                     "set_icon",
                     "set_text",
                     "text"};
const Names kPath = {"basename", "dirname",   "extname", "is_absolute",
                     "join",     "normalize", "resolve", "resolve_directory"};
const Names kResources = {"close"};
const Names kTray = {"get_by_id",
                     "new",
                     "remove_by_id",
                     "set_icon",
                     "set_icon_as_template",
                     "set_icon_with_as_template",
                     "set_menu",
                     "set_show_menu_on_left_click",
                     "set_temp_dir_path",
                     "set_title",
                     "set_tooltip",
                     "set_visible"};

// The webview commands granted through "core:default"; of the rest, app_capability adds only
// create_webview_window.
const Names kWebviewDefault = {"get_all_webviews", "internal_toggle_devtools", "webview_position",
                               "webview_size"};
const Names kWebviewOther = {"clear_all_browsing_data",
                             "create_webview",
                             "create_webview_window",
                             "print",
                             "reparent",
                             "set_webview_auto_resize",
                             "set_webview_background_color",
                             "set_webview_focus",
                             "set_webview_position",
                             "set_webview_size",
                             "set_webview_zoom",
                             "webview_close",
                             "webview_hide",
                             "webview_show"};

// The window commands of the default set; the capability adds close, destroy, set_focus,
// show and start_dragging one by one.
const Names kWindowDefault = {
    "activity_name",      "available_monitors", "current_monitor", "cursor_position",
    "get_all_windows",    "inner_position",     "inner_size",      "internal_toggle_maximize",
    "is_always_on_top",   "is_closable",        "is_decorated",    "is_enabled",
    "is_focused",         "is_fullscreen",      "is_maximizable",  "is_maximized",
    "is_minimizable",     "is_minimized",       "is_resizable",    "is_visible",
    "monitor_from_point", "outer_position",     "outer_size",      "primary_monitor",
    "scale_factor",       "scene_identifier",   "theme",           "title"};
// Every command here has permissions but none is in the default set, so, apart from the five the
// capability names, a call such as "plugin:window|hide" gets the refusal.
const Names kWindowOther = {"center",
                            "close",
                            "create",
                            "destroy",
                            "hide",
                            "is_always_on_bottom",
                            "maximize",
                            "minimize",
                            "request_user_attention",
                            "set_always_on_bottom",
                            "set_always_on_top",
                            "set_background_color",
                            "set_badge_count",
                            "set_badge_label",
                            "set_closable",
                            "set_content_protected",
                            "set_cursor_grab",
                            "set_cursor_icon",
                            "set_cursor_position",
                            "set_cursor_visible",
                            "set_decorations",
                            "set_effects",
                            "set_enabled",
                            "set_focus",
                            "set_focusable",
                            "set_fullscreen",
                            "set_icon",
                            "set_ignore_cursor_events",
                            "set_max_size",
                            "set_maximizable",
                            "set_min_size",
                            "set_minimizable",
                            "set_overlay_icon",
                            "set_position",
                            "set_progress_bar",
                            "set_resizable",
                            "set_shadow",
                            "set_simple_fullscreen",
                            "set_size",
                            "set_size_constraints",
                            "set_skip_taskbar",
                            "set_theme",
                            "set_title",
                            "set_title_bar_style",
                            "set_visible_on_all_workspaces",
                            "show",
                            "start_dragging",
                            "start_resize_dragging",
                            "toggle_maximize",
                            "unmaximize",
                            "unminimize"};

// Takes the first list by value and appends the second, so the named command lists are left as
// they are.
Names concat(Names a, const Names& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

}  // namespace

std::map<std::string, PluginManifest> plugin_manifests() {
  std::map<std::string, PluginManifest> m;
  // The "core" manifest has no permissions, only a default set of the other core manifests'
  // default sets, so "core:default" fans out into nine expansions, each split at its last colon
  // into a key such as "core:path" and the name "default".
  m["core"] = PluginManifest{{"core:path:default", "core:event:default", "core:window:default",
                              "core:webview:default", "core:app:default", "core:image:default",
                              "core:resources:default", "core:menu:default", "core:tray:default"},
                             {}};
  // The keys keep their "core:" prefix; plugin_name strips it when the tables are filled, so
  // "core:app" commands are looked up as "plugin:app|…".
  m["core:app"] = manifest(concat(kAppGranted, kAppOther), allow_all(kAppGranted));
  m["core:event"] = manifest(kEvent, allow_all(kEvent));
  m["core:image"] = manifest(kImage, allow_all(kImage));
  m["core:menu"] = manifest(kMenu, allow_all(kMenu));
  m["core:path"] = manifest(kPath, allow_all(kPath));
  m["core:resources"] = manifest(kResources, allow_all(kResources));
  m["core:tray"] = manifest(kTray, allow_all(kTray));
  // Both lists are concatenated so every command gets its permissions, while only the default list
  // goes into the default set.
  m["core:webview"] = manifest(concat(kWebviewDefault, kWebviewOther), allow_all(kWebviewDefault));
  m["core:window"] = manifest(concat(kWindowDefault, kWindowOther), allow_all(kWindowDefault));

  // app_capability names no dialog permission, so these three commands stay refused even though
  // the default set allows them all.
  PluginManifest dialog =
      manifest({"message", "open", "save"}, {"allow-message", "allow-save", "allow-open"});
  for (std::string kind : {"ask", "confirm"}) {
    // "allow-ask" and "allow-confirm" are further names for the message command: granting either
    // allows "message" as a whole, and the deny forms deny it.
    dialog.permissions["allow-" + kind] =
        Permission{"allow-" + kind, {"message"}, {}, std::nullopt, std::nullopt};
    dialog.permissions["deny-" + kind] =
        Permission{"deny-" + kind, {}, {"message"}, std::nullopt, std::nullopt};
  }
  m["dialog"] = std::move(dialog);

  // The opener default set leaves out "allow-open-path", so open_path is refused for every window,
  // while "allow-default-urls" brings the URL scope.
  PluginManifest opener = manifest({"open_url", "open_path", "reveal_item_in_dir"},
                                   {"allow-open-url", "allow-reveal-item-in-dir", "allow-default-urls"});
  // No allow and no deny, so Resolver::apply files the four url patterns under
  // global_scope_allow["opener"], where opener_url_allowed finds them; the deny scope stays empty.
  opener.permissions["allow-default-urls"] = Permission{
      "allow-default-urls",
      {},
      {},
      std::vector<nlohmann::json>{
          {{"url", "mailto:*"}}, {{"url", "tel:*"}}, {{"url", "http://*"}}, {{"url", "https://*"}}},
      std::nullopt};
  m["opener"] = std::move(opener);

  // The process and updater manifests resolve, but app_capability names none of their permissions,
  // so their commands are refused.
  const Names process = {"exit", "restart"};
  m["process"] = manifest(process, allow_all(process));
  const Names updater = {"check", "download", "install", "download_and_install"};
  m["updater"] = manifest(updater, allow_all(updater));
  return m;
}

// Both windows get the same grant, and label order does not matter since resolve_access sorts
// them; the single permissions after the two default sets add window and webview commands the
// default sets leave out.
Capability app_capability() {
  return Capability{{"hub", "main"},
                    {"core:default", "opener:default", "core:webview:allow-create-webview-window",
                     "core:window:allow-close", "core:window:allow-destroy", "core:window:allow-set-focus",
                     "core:window:allow-show", "core:window:allow-start-dragging"},
                    true};
}

}  // namespace tp
