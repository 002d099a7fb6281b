#pragma once
// The application's whole configuration, built once at start from literals.

#include <map>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "config/access.h"
#include "config/asset_table.h"
#include "config/semver.h"

namespace tp {

struct WindowConfig {
  std::string label;  // "main"
  std::string url;    // "index.html"
  std::string title;
  double width = 0;
  double height = 0;
  bool drag_drop_enabled = false;
};

// Where development builds load the page from, and the folder of the built page. Kept for
// completeness: the running program uses neither.
struct BuildConfig {
  std::string dev_url;        // "http://localhost:1420/"
  std::string frontend_dist;  // "../dist"
};

// Installer settings; the running program reads none of them.
struct BundleConfig {
  std::vector<std::string> icons;
  std::string terms_file;  // "installer/TERMS.txt"
};

// The package information of the project template.
struct PackageInfo {
  std::string name;  // the product name
  SemVer version;    // 0.5.3
  std::string authors;
  std::string description;
  std::string package_name;
};

struct AppContext {
  std::string product_name;      // "Tessaplan"
  std::string main_binary_name;  // the product name
  std::string version;           // "0.5.3"
  std::string identifier;        // "com.mirel.tessaplan"
  WindowConfig main_window;
  // Directive → sources, in insertion order of the policy; and the exempt directives.
  std::vector<std::pair<std::string, std::string>> csp;
  std::vector<std::string> csp_exempt;
  BuildConfig build;
  BundleConfig bundle;
  nlohmann::ordered_json plugins;  // {"updater": {...}}
  PackageInfo package;
  const AssetTable* assets = nullptr;
  AccessTables access;
};

// Builds the context; throws on an impossible constant (the caller exits with 101).
AppContext build_app_context(const AssetTable& assets);

// The policy of one page answer: the stored policy completed with the page's digests
// (`page_path` as stored in the asset table, "/index.html"; a missing leading "/" is added).
std::string completed_csp(const AppContext& context, std::string_view page_path);

}  // namespace tp
