#pragma once
// Access tables of the framework's plug-in commands ("plugin:window|show" and the like):
// the permission manifests and the grants resolved for the windows "main" and "hub".

#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

namespace tp {

struct Permission {
  std::string identifier;
  std::vector<std::string> allow;  // commands allowed
  std::vector<std::string> deny;   // commands denied
  std::optional<std::vector<nlohmann::json>> scope_allow;
  std::optional<std::vector<nlohmann::json>> scope_deny;
};

struct PluginManifest {
  std::vector<std::string> default_set;  // permission (or set) identifiers
  std::map<std::string, Permission> permissions;
};

struct ResolvedGrant {
  std::vector<std::string> windows;   // glob patterns: "hub", "main"
  std::vector<std::string> webviews;  // empty
  bool local = true;                  // the application's own pages only
};

struct AccessTables {
  std::map<std::string, PluginManifest> manifests;                        // by plug-in key ("core:window")
  std::map<std::string, std::vector<ResolvedGrant>> allowed;              // "plugin:window|show" → grants
  std::map<std::string, std::vector<ResolvedGrant>> denied;               // same form; empty here
  std::map<std::string, std::vector<nlohmann::json>> global_scope_allow;  // by plug-in name
  std::map<std::string, std::vector<nlohmann::json>> global_scope_deny;   // by plug-in name
  bool has_app_manifest = false;
};

// A grant of permissions to windows: identifiers are "<plug-in key>:<permission>", or a
// plug-in key followed by ":default" for that plug-in's default set.
struct Capability {
  std::vector<std::string> windows;      // glob patterns of window labels
  std::vector<std::string> permissions;  // "core:default", "core:window:allow-show", ...
  bool local = true;                     // the application's own pages only
};

// The permission manifests of every plug-in the host registers.
std::map<std::string, PluginManifest> plugin_manifests();

// The program's one capability: windows "main" and "hub".
Capability app_capability();

// Expands the capabilities' permission identifiers through the manifests into the resolved
// tables. Throws std::invalid_argument for an identifier that no manifest holds.
AccessTables resolve_access(std::map<std::string, PluginManifest> manifests,
                            const std::vector<Capability>& capabilities);

// The manifests and the program's capability, resolved.
AccessTables build_access_tables();

// Nothing when the plug-in command may run for a call from `window_label`; otherwise the
// refusal text ("Command plugin:window|hide not allowed by ACL"). The program's own commands
// (names without "plugin:") are allowed from any window of the application's own pages.
std::optional<std::string> check_plugin_command(const AccessTables& tables, std::string_view command,
                                                std::string_view window_label, bool from_local_page);

// True when "plugin:opener|open_url" may open `url` (the opener's global scope).
bool opener_url_allowed(const AccessTables& tables, std::string_view url);

// Nothing when `url` may be opened; otherwise the opener's refusal ("Not allowed to open url …").
std::optional<std::string> check_opener_url(const AccessTables& tables, std::string_view url);

// Glob match of a whole text: "*" matches any run of characters ("/" included), "?" any one.
bool glob_match(std::string_view pattern, std::string_view text);

}  // namespace tp
