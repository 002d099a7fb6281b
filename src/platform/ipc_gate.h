#pragma once
// The gate of the host's IPC channel and the small URL rules around it: which page may call
// the host, how a call's path names its command, and which page URLs count as our own.

#include <optional>
#include <string>
#include <string_view>

namespace tp {

// The scheme and origin our pages are served from.
inline constexpr std::string_view kAppScheme = "tessaplan";
inline constexpr std::string_view kAppOrigin = "tessaplan://localhost";

// True when `uri` is a page of our own origin ("tessaplan://localhost/…").
bool is_own_page(std::string_view uri);

// Only our own pages may call the host: the request must come from a web view the host
// created, whose current page is on our origin, and whose Origin header (when the engine
// sends one) names our origin too.
bool ipc_caller_allowed(bool created_by_host, std::string_view page_uri, const std::string* origin_header);

// Whether the window `sender` may emit `event`. The Hub's requests to the editor ("aux:call")
// come only from the window labelled "hub", and only the editor ("main") answers them
// ("aux:reply"); every other event may come from any of our windows.
bool event_sender_allowed(std::string_view event, std::string_view sender);

// The command named by an IPC request path "/__ipc/<percent-encoded name>", or nothing
// when the path is not an IPC path or its name does not decode.
std::optional<std::string> ipc_command_from_path(std::string_view path);

// The absolute URL of an app-relative URL ("index.html?view=hub", "/index.html") on our
// origin; nothing for anything that would leave it (another scheme, "//host", a URL that is
// absolute on another origin). A URL already on our origin is taken as it is.
std::optional<std::string> app_relative_url(std::string_view url);

}  // namespace tp
