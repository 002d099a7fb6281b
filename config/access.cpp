/*
 * Turns capabilities into lookup tables and answers access questions from them. resolve_access
 * walks each capability's permission identifiers through the manifests with a Resolver. The
 * Resolver fills the allowed and denied tables, keyed by "plugin:<name>|<command>", with one grant
 * per distinct window set, and copies the scope entries of command-less permissions into the
 * per-plug-in global scopes. check_plugin_command then looks a command up in the denied table
 * before the allowed one. opener_url_allowed matches URLs against the opener's scope entries with
 * glob_match. The tables keep their own copy of the manifests.
 */
#include "config/access.h"

#include <algorithm>
#include <stdexcept>

namespace tp {

namespace {

constexpr std::string_view kPluginPrefix = "plugin:";

// "core:window" → "window": the name a command key carries.
std::string plugin_name(std::string_view key) {
  // Only the "core:" prefix is removed: "opener" stays "opener", and the bare key "core" stays
  // "core" because its first five characters are not "core:".
  if (key.substr(0, 5) == "core:") key.remove_prefix(5);
  return std::string(key);
}

struct Resolver {
  const std::map<std::string, PluginManifest>& manifests;
  AccessTables& tables;
  ResolvedGrant grant;

  // A grant equal in windows, webviews and local flag to one already listed under the key is not
  // added again, so a permission reached twice, through two default sets say, leaves one entry;
  // the caller sorts the windows first so pattern order does not defeat this test.
  void add(std::map<std::string, std::vector<ResolvedGrant>>& table, const std::string& key) {
    std::vector<ResolvedGrant>& grants = table[key];
    for (const ResolvedGrant& g : grants)
      if (g.windows == grant.windows && g.webviews == grant.webviews && g.local == grant.local) return;
    grants.push_back(grant);
  }

  // `id` names a permission or set of the manifest `current`, or, with a ":", of another one.
  void expand(const std::string& id, const std::string& current, int depth) {
    // Depth 0 is a capability's own identifier; the ninth nested default set throws, which also
    // stops a default set that reaches itself.
    if (depth > 8) throw std::invalid_argument("permission sets nest too deep at " + id);
    std::string key = current, name = id;
    // Splits at the last colon, so "core:window:allow-show" gives manifest key "core:window" and
    // name "allow-show"; an identifier without a colon, as default-set members may be, names a
    // permission of `current`.
    if (std::size_t colon = id.rfind(':'); colon != std::string::npos) {
      key = id.substr(0, colon);
      name = id.substr(colon + 1);
    }
    auto manifest = manifests.find(key);
    if (manifest == manifests.end()) throw std::invalid_argument("no permission manifest for " + id);
    if (name == "default") {
      for (const std::string& member : manifest->second.default_set) expand(member, key, depth + 1);
      return;
    }
    auto permission = manifest->second.permissions.find(name);
    if (permission == manifest->second.permissions.end())
      throw std::invalid_argument("unknown permission " + key + ":" + name);
    apply(key, permission->second);
  }

  void apply(const std::string& key, const Permission& permission) {
    const std::string plugin = plugin_name(key);
    for (const std::string& command : permission.allow)
      add(tables.allowed, "plugin:" + plugin + "|" + command);
    for (const std::string& command : permission.deny) add(tables.denied, "plugin:" + plugin + "|" + command);
    // Scope entries come only from permissions without commands, such as the opener's
    // "allow-default-urls", and are appended under the plug-in name with no duplicate check,
    // unlike the grants in add.
    if (permission.allow.empty() && permission.deny.empty()) {
      if (permission.scope_allow)
        for (const nlohmann::json& entry : *permission.scope_allow)
          tables.global_scope_allow[plugin].push_back(entry);
      if (permission.scope_deny)
        for (const nlohmann::json& entry : *permission.scope_deny)
          tables.global_scope_deny[plugin].push_back(entry);
    }
  }
};

// A local-only grant never covers a call from another page; otherwise the window label must match
// one of the grant's patterns, so a grant with no patterns matches nothing, and webview patterns
// play no part.
bool grant_matches(const ResolvedGrant& grant, std::string_view window_label, bool from_local_page) {
  if (grant.local && !from_local_page) return false;
  return std::any_of(grant.windows.begin(), grant.windows.end(),
                     [&](const std::string& pattern) { return glob_match(pattern, window_label); });
}

bool any_grant_matches(const std::map<std::string, std::vector<ResolvedGrant>>& table,
                       std::string_view command, std::string_view window_label, bool from_local_page) {
  auto it = table.find(std::string(command));
  if (it == table.end()) return false;
  return std::any_of(it->second.begin(), it->second.end(),
                     [&](const ResolvedGrant& g) { return grant_matches(g, window_label, from_local_page); });
}

bool scope_matches(const std::map<std::string, std::vector<nlohmann::json>>& scopes, std::string_view url) {
  auto it = scopes.find("opener");
  if (it == scopes.end()) return false;
  for (const nlohmann::json& entry : it->second) {
    auto pattern = entry.find("url");
    if (pattern != entry.end() && pattern->is_string() && glob_match(pattern->get<std::string>(), url))
      return true;
  }
  return false;
}

}  // namespace

bool glob_match(std::string_view pattern, std::string_view text) {
  std::size_t p = 0, t = 0;
  std::size_t star = std::string_view::npos, resume = 0;
  // Backtracks only to the last "*" seen: on a mismatch the star absorbs one more text character
  // and matching restarts after it. For "a*c" on "abbc", "a" matches, the star records text
  // position 1, each "b" pushes the restart on, and "c" matches last.
  while (t < text.size()) {
    if (p < pattern.size() && (pattern[p] == '?' || pattern[p] == text[t])) {
      ++p;
      ++t;
    } else if (p < pattern.size() && pattern[p] == '*') {
      star = p++;
      resume = t;
    } else if (star != std::string_view::npos) {
      p = star + 1;
      t = ++resume;
    } else {
      return false;
    }
  }
  while (p < pattern.size() && pattern[p] == '*') ++p;
  return p == pattern.size();
}

AccessTables resolve_access(std::map<std::string, PluginManifest> manifests,
                            const std::vector<Capability>& capabilities) {
  AccessTables tables;
  for (const Capability& capability : capabilities) {
    // Each capability gets its own Resolver, so every permission it reaches is recorded with that
    // capability's windows and local flag; the manifests move into the tables only after the loop,
    // because each Resolver refers to them.
    Resolver resolver{manifests, tables, ResolvedGrant{capability.windows, {}, capability.local}};
    std::sort(resolver.grant.windows.begin(), resolver.grant.windows.end());
    for (const std::string& id : capability.permissions) {
      if (id.find(':') == std::string::npos)
        throw std::invalid_argument("permission without a plug-in: " + id);
      resolver.expand(id, {}, 0);
    }
  }
  tables.manifests = std::move(manifests);
  tables.has_app_manifest = false;
  return tables;
}

AccessTables build_access_tables() { return resolve_access(plugin_manifests(), {app_capability()}); }

std::optional<std::string> check_plugin_command(const AccessTables& tables, std::string_view command,
                                                std::string_view window_label, bool from_local_page) {
  std::optional<std::string> refusal = "Command " + std::string(command) + " not allowed by ACL";
  if (command.substr(0, kPluginPrefix.size()) != kPluginPrefix) {
    // The program's own commands: the application has no manifest of its own, so every window
    // may call them, but only from the application's own pages.
    return from_local_page ? std::nullopt : refusal;
  }
  // Deny is tried first, so a matching denied grant wins over any allow; a command in neither
  // table is refused.
  if (any_grant_matches(tables.denied, command, window_label, from_local_page)) return refusal;
  if (any_grant_matches(tables.allowed, command, window_label, from_local_page)) return std::nullopt;
  return refusal;
}

bool opener_url_allowed(const AccessTables& tables, std::string_view url) {
  return scope_matches(tables.global_scope_allow, url) && !scope_matches(tables.global_scope_deny, url);
}

std::optional<std::string> check_opener_url(const AccessTables& tables, std::string_view url) {
  if (opener_url_allowed(tables, url)) return std::nullopt;
  return "Not allowed to open url " + std::string(url);
}

}  // namespace tp
