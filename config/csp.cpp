/*
 * Builds the policy text for page answers from a fixed list of directives and one exempt
 * directive. complete_policy keeps the directives in their given order and appends script digests
 * to script-src only. completed_csp looks up a page's digests in the context's asset table, then
 * completes context.csp while skipping the directives in context.csp_exempt. Both of those fields
 * must be filled before it is called.
 */
#include "config/csp.h"

#include <algorithm>

#include "config/app_context.h"

namespace tp {

namespace {

// Splits the list at single spaces and compares each token whole, so "'self'" does not match
// inside "'self'x". The loop runs while start <= size, so the last token is also checked,
// including an empty one after a trailing space. It ends when start reaches size + 1.
bool has_source(std::string_view sources, std::string_view source) {
  std::size_t start = 0;
  while (start <= sources.size()) {
    std::size_t end = sources.find(' ', start);
    if (end == std::string_view::npos) end = sources.size();
    if (sources.substr(start, end - start) == source) return true;
    start = end + 1;
  }
  return false;
}

}  // namespace

CspDirectives content_security_policy() {
  return {
      {"base-uri", "'self'"},
      {"connect-src", "'self' tessaplan: blob: data:"},
      {"default-src", "'self'"},
      {"font-src", "'self' data:"},
      {"form-action", "'none'"},
      {"frame-src", "'none'"},
      {"img-src", "'self' data: blob:"},
      {"media-src", "'self' data: blob:"},
      {"object-src", "'none'"},
      {"script-src", "'self' 'wasm-unsafe-eval' blob:"},
      {"style-src", "'self' 'unsafe-inline'"},
      {"worker-src", "'self' blob:"},
  };
}

std::vector<std::string> csp_exempt_directives() { return {"style-src"}; }

std::string complete_policy(const CspDirectives& directives, const std::vector<std::string>& exempt,
                            const std::vector<std::string>& script_digests) {
  std::string text;
  for (const auto& [name, sources] : directives) {
    std::string value = sources;
    const bool is_exempt = std::find(exempt.begin(), exempt.end(), name) != exempt.end();
    // Script digests are added only when at least one exists; with none, script-src stays exactly
    // as written. 'self' goes before the digests, so "blob:" becomes "blob: 'self' <digest> …".
    if (name == "script-src" && !is_exempt && !script_digests.empty()) {
      if (!has_source(value, "'self'")) value = value.empty() ? "'self'" : value + " 'self'";
      for (const std::string& digest : script_digests) value += " " + digest;
    }
    if (!text.empty()) text += "; ";
    text += name;
    // A directive with no sources is written as its bare name.
    if (!value.empty()) text += " " + value;
  }
  return text;
}

std::string completed_csp(const AppContext& context, std::string_view page_path) {
  std::vector<std::string> digests;
  // Without an asset table there are no digests, and the policy is the directives as written.
  if (context.assets != nullptr) {
    std::string path(page_path);
    // Table paths start with '/', so "index.html" becomes "/index.html" before the lookup.
    if (path.empty() || path[0] != '/') path.insert(path.begin(), '/');
    digests = context.assets->digests_for_page(path);
  }
  return complete_policy(context.csp, context.csp_exempt, digests);
}

}  // namespace tp
