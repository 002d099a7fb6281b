#pragma once
// The application's whole configuration, built once at start from literals.

#include <map>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "config/access.h"
#include "config/asset_table.h"

namespace tp {

struct WindowConfig {
  std::string label;  // "main"
  std::string url;    // "index.html"
  std::string title;
  double width = 0;
  double height = 0;
  bool drag_drop_enabled = false;
};

struct AppContext {
  std::string product_name;  // "Tessaplan"
  std::string version;       // "0.5.3"
  std::string identifier;    // "com.mirel.tessaplan"
  WindowConfig main_window;
  // Directive → sources, in insertion order of the policy; and the exempt directives.
  std::vector<std::pair<std::string, std::string>> csp;
  std::vector<std::string> csp_exempt;
  nlohmann::ordered_json plugins;  // {"updater": {...}}
  const AssetTable* assets = nullptr;
  AccessTables access;
};

// Builds the context; throws on an impossible constant (the caller exits with 101).
AppContext build_app_context(const AssetTable& assets);

// The policy of one page answer: the stored policy completed with the page's digests.
std::string completed_csp(const AppContext& context, std::string_view page_path);

}  // namespace tp
