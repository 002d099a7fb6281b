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
  std::vector<std::string> windows;  // glob patterns: "hub", "main"
  std::vector<std::string> webviews; // empty
  bool local = true;                 // the application's own pages only
};

struct AccessTables {
  std::map<std::string, PluginManifest> manifests;              // by plug-in key ("core:window")
  std::map<std::string, std::vector<ResolvedGrant>> allowed;    // "plugin:window|show" → grants
  std::map<std::string, std::vector<nlohmann::json>> global_scope_allow;  // by plug-in name
  bool has_app_manifest = false;
};

AccessTables build_access_tables();

// Nothing when the plug-in command may run for a call from `window_label`; otherwise the
// refusal text ("Command plugin:window|hide not allowed by ACL").
std::optional<std::string> check_plugin_command(const AccessTables& tables, std::string_view command,
                                                std::string_view window_label, bool from_local_page);

// True when "plugin:opener|open_url" may open `url` (the opener's global scope).
bool opener_url_allowed(const AccessTables& tables, std::string_view url);

}  // namespace tp
