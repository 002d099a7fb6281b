#pragma once
// The content security policy of the application's pages.

#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace tp {

using CspDirectives = std::vector<std::pair<std::string, std::string>>;

// The twelve directives in the order the policy lists them. No remote host is named: fonts
// and style sheets are served from the application's own assets, and IPC is a POST to the
// page's own origin ("tessaplan://localhost/__ipc/<command>").
CspDirectives content_security_policy();

// Directives that page answers keep exactly as written: "style-src", so that
// "'unsafe-inline'" keeps its effect (a digest in the directive would switch it off).
std::vector<std::string> csp_exempt_directives();

// The policy text of one page answer: every directive not exempt that governs scripts gets
// "'self'" (when it lacks it) and the digests appended; directives joined by "; ".
std::string complete_policy(const CspDirectives& directives, const std::vector<std::string>& exempt,
                            const std::vector<std::string>& script_digests);

}  // namespace tp
