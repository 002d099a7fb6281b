/*
 * Tests the access tables resolved from plugin manifests and capabilities. It covers the exact set
 * of granted commands, each manifest's counts, per-window command checks, the opener URL scope,
 * whole-text glob matching, and how resolve_access merges grants, applies denials and rejects
 * unknown identifiers. Most expectations are fixed counts and lists, so any change to the
 * manifests or capabilities has to be mirrored here.
 */
#include "config/access.h"

#include <gtest/gtest.h>

#include <set>
#include <stdexcept>

namespace tp {
namespace {

// Forms the table keys "plugin:<plugin>|<command>"; ("event", {"emit"}) gives
// {"plugin:event|emit"}.
std::set<std::string> keys(const std::string& plugin, const std::vector<std::string>& commands) {
  std::set<std::string> out;
  for (const std::string& c : commands) out.insert("plugin:" + plugin + "|" + c);
  return out;
}

// The expected keys go into a set, so a command listed twice would count once and the size check
// below would catch it.
TEST(AccessTables, ResolveToExactlyTheHundredGrantedCommands) {
  std::set<std::string> expected;
  auto add = [&](const std::string& plugin, const std::vector<std::string>& commands) {
    std::set<std::string> more = keys(plugin, commands);
    expected.insert(more.begin(), more.end());
  };
  add("app", {"bundle_type", "identifier", "name", "register_listener", "remove_listener",
              "supports_multiple_windows", "version", "framework_version"});
  add("event", {"emit", "emit_to", "listen", "unlisten"});
  add("image", {"from_bytes", "from_path", "new", "rgba", "size"});
  add("menu", {"append",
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
               "text"});
  add("opener", {"open_url", "reveal_item_in_dir"});
  add("path",
      {"basename", "dirname", "extname", "is_absolute", "join", "normalize", "resolve", "resolve_directory"});
  add("resources", {"close"});
  add("tray", {"get_by_id", "new", "remove_by_id", "set_icon", "set_icon_as_template",
               "set_icon_with_as_template", "set_menu", "set_show_menu_on_left_click", "set_temp_dir_path",
               "set_title", "set_tooltip", "set_visible"});
  add("webview", {"create_webview_window", "get_all_webviews", "internal_toggle_devtools", "webview_position",
                  "webview_size"});
  add("window", {"activity_name",
                 "available_monitors",
                 "close",
                 "current_monitor",
                 "cursor_position",
                 "destroy",
                 "get_all_windows",
                 "inner_position",
                 "inner_size",
                 "internal_toggle_maximize",
                 "is_always_on_top",
                 "is_closable",
                 "is_decorated",
                 "is_enabled",
                 "is_focused",
                 "is_fullscreen",
                 "is_maximizable",
                 "is_maximized",
                 "is_minimizable",
                 "is_minimized",
                 "is_resizable",
                 "is_visible",
                 "monitor_from_point",
                 "outer_position",
                 "outer_size",
                 "primary_monitor",
                 "scale_factor",
                 "scene_identifier",
                 "set_focus",
                 "show",
                 "start_dragging",
                 "theme",
                 "title"});
  // Guards the hand-written list itself: 8+4+5+22+2+8+1+12+5+33 = 100.
  ASSERT_EQ(expected.size(), 100u);

  AccessTables tables = build_access_tables();
  std::set<std::string> resolved;
  // Every allowed key must carry exactly one grant, for windows "hub" then "main" in that order,
  // with no webview labels and for local pages only.
  for (const auto& [key, grants] : tables.allowed) {
    resolved.insert(key);
    ASSERT_EQ(grants.size(), 1u) << key;
    EXPECT_EQ(grants[0].windows, (std::vector<std::string>{"hub", "main"})) << key;
    EXPECT_TRUE(grants[0].webviews.empty()) << key;
    EXPECT_TRUE(grants[0].local) << key;
  }
  EXPECT_EQ(resolved, expected);
  EXPECT_TRUE(tables.denied.empty());
  // There is no app manifest, and opener is the only plugin with a global scope. Its allow list is
  // compared as JSON, so the order of the four patterns matters.
  EXPECT_FALSE(tables.has_app_manifest);
  EXPECT_TRUE(tables.global_scope_deny.empty());
  ASSERT_EQ(tables.global_scope_allow.size(), 1u);
  EXPECT_EQ(nlohmann::json(tables.global_scope_allow.at("opener")),
            nlohmann::json::parse(
                R"([{"url":"mailto:*"},{"url":"tel:*"},{"url":"http://*"},{"url":"https://*"}])"));
}

// For each manifest, the test counts the distinct commands named by any permission's allow or deny
// list, the permissions, and the default set. Each permission other than allow-ask and
// allow-confirm may allow only its own command. That command must be named by the identifier
// "allow-" plus the command with '_' turned to '-', as set_focus gives allow-set-focus.
TEST(AccessTables, ManifestsHoldTheirCommandsPermissionsAndDefaultSets) {
  struct Row {
    const char* key;
    std::size_t commands, permissions, default_set;
  };
  // For most manifests there are twice as many permissions as commands; dialog (3 commands, 10
  // permissions) and opener (3, 7) differ. "core" has no commands or permissions of its own, only
  // a default set of 9.
  const Row rows[] = {{"core", 0, 0, 9},           {"core:app", 16, 32, 8},
                      {"core:event", 4, 8, 4},     {"core:image", 5, 10, 5},
                      {"core:menu", 22, 44, 22},   {"core:path", 8, 16, 8},
                      {"core:resources", 1, 2, 1}, {"core:tray", 12, 24, 12},
                      {"core:webview", 18, 36, 4}, {"core:window", 79, 158, 28},
                      {"dialog", 3, 10, 3},        {"opener", 3, 7, 3},
                      {"process", 2, 4, 2},        {"updater", 4, 8, 4}};
  const auto manifests = plugin_manifests();
  EXPECT_EQ(manifests.size(), std::size(rows));
  for (const Row& row : rows) {
    SCOPED_TRACE(row.key);
    const PluginManifest& m = manifests.at(row.key);
    std::set<std::string> commands;
    for (const auto& [id, permission] : m.permissions) {
      EXPECT_EQ(id, permission.identifier);
      commands.insert(permission.allow.begin(), permission.allow.end());
      commands.insert(permission.deny.begin(), permission.deny.end());
      for (const std::string& c : permission.allow) {
        std::string kebab = c;
        for (char& ch : kebab) ch = ch == '_' ? '-' : ch;
        if (id != "allow-ask" && id != "allow-confirm") {
          EXPECT_EQ(id, "allow-" + kebab);
        }
      }
    }
    EXPECT_EQ(commands.size(), row.commands);
    EXPECT_EQ(m.permissions.size(), row.permissions);
    EXPECT_EQ(m.default_set.size(), row.default_set);
  }
  EXPECT_EQ(manifests.at("dialog").default_set,
            (std::vector<std::string>{"allow-message", "allow-save", "allow-open"}));
  // deny-confirm denies "message", which is why the resolution test below ends with message
  // denied.
  EXPECT_EQ(manifests.at("dialog").permissions.at("deny-confirm").deny,
            (std::vector<std::string>{"message"}));
}

// The rows cover granted commands and ungranted commands of known plugins. They also cover a
// window outside the grant, "mainx", which only shares a prefix with "main", a page that is not
// local, and an unknown plugin. A command without the "plugin:" prefix, such as save_begin, passes
// from any window but only from local pages.
TEST(AccessTables, GrantPluginCommandsOnlyToMainAndHubOnOwnPages) {
  const AccessTables tables = build_access_tables();
  struct Row {
    const char* command;
    const char* window;
    bool local;
    bool allowed;
  };
  const Row rows[] = {
      {"plugin:window|show", "main", true, true},
      {"plugin:window|set_focus", "main", true, true},
      {"plugin:window|start_dragging", "hub", true, true},
      {"plugin:window|close", "hub", true, true},
      {"plugin:window|destroy", "main", true, true},
      {"plugin:webview|create_webview_window", "main", true, true},
      {"plugin:webview|create_webview_window", "hub", true, true},
      {"plugin:opener|open_url", "main", true, true},
      {"plugin:window|hide", "main", true, false},
      {"plugin:window|maximize", "hub", true, false},
      {"plugin:window|set_title", "main", true, false},
      {"plugin:window|create", "hub", true, false},
      {"plugin:dialog|message", "main", true, false},
      {"plugin:dialog|message", "hub", true, false},
      {"plugin:process|exit", "main", true, false},
      {"plugin:updater|check", "main", true, false},
      {"plugin:opener|open_path", "main", true, false},
      {"plugin:window|show", "settings", true, false},
      {"plugin:event|listen", "mainx", true, false},
      {"plugin:window|show", "main", false, false},
      {"plugin:nothing|at_all", "main", true, false},
      {"save_begin", "settings", true, true},
      {"save_begin", "main", true, true},
      {"save_begin", "main", false, false},
  };
  for (const Row& row : rows) {
    std::optional<std::string> refusal = check_plugin_command(tables, row.command, row.window, row.local);
    if (row.allowed) {
      EXPECT_EQ(refusal, std::nullopt) << row.command << " from " << row.window;
    } else {
      // Every refusal has this same text, naming the command.
      EXPECT_EQ(refusal, "Command " + std::string(row.command) + " not allowed by ACL")
          << row.command << " from " << row.window;
    }
  }
}

TEST(AccessTables, OpenerOpensOnlyMailTelephoneAndWebUrls) {
  const AccessTables tables = build_access_tables();
  for (const char* url : {"mailto:someone@example.org", "tel:+81-3-0000-0000", "http://example.org",
                          "https://example.org/a/b?c=d#e"})
    EXPECT_TRUE(opener_url_allowed(tables, url)) << url;
  for (const char* url : {"file:///etc/passwd", "javascript:alert(1)", "ftp://example.org",
                          "HTTPS://example.org", "smb://host/share", "", "https:/x"})
    EXPECT_FALSE(opener_url_allowed(tables, url)) << url;
  // check_opener_url gives the refusal text, or nothing when the URL is allowed.
  EXPECT_EQ(check_opener_url(tables, "file:///tmp/a"), "Not allowed to open url file:///tmp/a");
  EXPECT_EQ(check_opener_url(tables, "https://example.org"), std::nullopt);
}

// '*' matches any run, including an empty one, and crosses '/'. '?' matches exactly one character.
// The pattern must cover the whole text, so "main" fails on "main2", and "a*b*c" must look past
// the first 'b' to match "aXbYbc".
TEST(AccessTables, GlobMatchesWholeTexts) {
  struct Row {
    const char* pattern;
    const char* text;
    bool match;
  };
  const Row rows[] = {{"main", "main", true},
                      {"main", "main2", false},
                      {"ma?n", "main", true},
                      {"*", "", true},
                      {"*", "any/thing", true},
                      {"https://*", "https://", true},
                      {"https://*", "http://x", false},
                      {"a*b*c", "aXbYbc", true},
                      {"a*b*c", "aXbYbd", false},
                      {"*.html", "/x/index.html", true},
                      {"", "", true},
                      {"", "x", false}};
  for (const Row& row : rows)
    EXPECT_EQ(glob_match(row.pattern, row.text), row.match) << row.pattern << " ~ " << row.text;
}

// One capability for "main" names allow-ask, allow-message and deny-confirm. Repeated grants of
// the same command merge into one key with one grant. deny-confirm adds a denied entry, and that
// denial wins over the grant.
TEST(AccessTables, ResolutionMergesRepeatedCommandsAppliesDenialsAndRejectsUnknownIds) {
  auto manifests = plugin_manifests();
  AccessTables tables = resolve_access(
      manifests,
      {Capability{{"main"}, {"dialog:allow-ask", "dialog:allow-message", "dialog:deny-confirm"}, true}});
  ASSERT_EQ(tables.allowed.size(), 1u);
  EXPECT_EQ(tables.allowed.at("plugin:dialog|message").size(), 1u);
  ASSERT_EQ(tables.denied.size(), 1u);
  EXPECT_EQ(check_plugin_command(tables, "plugin:dialog|message", "main", true),
            "Command plugin:dialog|message not allowed by ACL");

  // Throws for an unknown permission of a known plugin, for an unknown plugin, and for an
  // identifier with no plugin prefix.
  EXPECT_THROW(resolve_access(manifests, {Capability{{"main"}, {"core:window:allow-fly"}, true}}),
               std::invalid_argument);
  EXPECT_THROW(resolve_access(manifests, {Capability{{"main"}, {"nothing:default"}, true}}),
               std::invalid_argument);
  EXPECT_THROW(resolve_access(manifests, {Capability{{"main"}, {"allow-show"}, true}}),
               std::invalid_argument);
}

}  // namespace
}  // namespace tp
