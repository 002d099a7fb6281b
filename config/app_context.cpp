/*
 * Fills the AppContext from the constants above: identity, the main window, the content-security
 * policy from config/csp.h, build and installer settings, the updater's plug-in settings, package
 * information and access tables. The development URL passes through checked_url, whose exception
 * leaves the context unbuilt. The asset table is only pointed to, so it has to outlive the
 * returned context.
 */
#include "config/app_context.h"

#include <charconv>
#include <stdexcept>

#include "config/csp.h"

namespace tp {

namespace {

constexpr const char* kProductName = "Tessaplan";
constexpr const char* kVersion = "0.5.3";
constexpr const char* kIdentifier = "com.mirel.tessaplan";
constexpr const char* kDevUrl = "http://localhost:1420/";

// The update-signing public key: a minisign public-key file (comment line and key line) in
// Base64. Its secret half signs releases and never enters this repository.
constexpr const char* kUpdaterPubkey =
    "dW50cnVzdGVkIGNvbW1lbnQ6IG1pbmlzaWduIHB1YmxpYyBrZXk6IDg1NTlEM0NEQzg0M0JFRUEKUldUcXZrUEl6ZE5aaFgvU3JoeERE"
    "bytmNVYwM2E4UmVSTXZvbXZlcERIM3BFLzljYUtVQUtGT2wK";

// Hostname characters only: a bracketed IPv6 address or an underscore fails the check.
bool is_host_char(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.' || c == '-';
}

// Checks an absolute http(s) URL with a host, an optional port and a path; throws
// std::invalid_argument naming the text otherwise.
std::string checked_url(std::string_view url) {
  auto invalid = [&] { throw std::invalid_argument("not a valid URL: \"" + std::string(url) + "\""); };
  std::string_view rest = url;
  if (rest.substr(0, 7) == "http://") {
    rest.remove_prefix(7);
  } else if (rest.substr(0, 8) == "https://") {
    rest.remove_prefix(8);
  } else {
    invalid();
  }
  // Without a "/" the whole rest is the authority, and the path itself is never checked; for the
  // dev URL, "localhost:1420/" gives host "localhost" and port "1420".
  std::string_view authority = rest.substr(0, rest.find('/'));
  std::string_view host = authority.substr(0, authority.find(':'));
  if (host.empty()) invalid();
  for (char c : host)
    if (!is_host_char(c)) invalid();
  if (host.size() < authority.size()) {
    std::string_view port = authority.substr(host.size() + 1);
    unsigned value = 0;
    auto [end, ec] = std::from_chars(port.data(), port.data() + port.size(), value);
    // An empty port after ":", trailing non-digits, zero and values above 65535 are rejected;
    // from_chars also fails on numbers that overflow unsigned.
    if (port.empty() || ec != std::errc() || end != port.data() + port.size() || value == 0 || value > 65535)
      invalid();
  }
  return std::string(url);
}

}  // namespace

AppContext build_app_context(const AssetTable& assets) {
  AppContext context;
  context.product_name = kProductName;
  context.main_binary_name = kProductName;
  context.version = kVersion;
  context.identifier = kIdentifier;

  context.main_window = WindowConfig{"main", "index.html", kProductName, 1280.0, 800.0, false};

  context.csp = content_security_policy();
  context.csp_exempt = csp_exempt_directives();

  context.build = BuildConfig{checked_url(kDevUrl), "../dist"};
  context.bundle = BundleConfig{
      {"icons/32x32.png", "icons/128x128.png", "icons/128x128@2x.png", "icons/icon.icns", "icons/icon.ico"},
      "installer/TERMS.txt"};

  // ordered_json keeps the keys in the order they are set here.
  nlohmann::ordered_json updater;
  updater["endpoints"] = nlohmann::ordered_json::array();
  updater["pubkey"] = kUpdaterPubkey;
  updater["requireSignedVersion"] = true;
  updater["windows"]["installMode"] = "passive";
  context.plugins["updater"] = std::move(updater);

  context.assets = &assets;

  context.package = PackageInfo{kProductName, parse_semver(kVersion), "Tessaplan developers",
                                "Storyboard and animatic drawing for animation projects", "tessaplan"};

  context.access = build_access_tables();
  return context;
}

}  // namespace tp
