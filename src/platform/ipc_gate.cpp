/*
 * Rules that guard the IPC channel and page URLs. is_own_page is the base check: the caller gate
 * and app_relative_url both build on it. ipc_command_from_path turns a request path into a command
 * name. event_sender_allowed limits which window may emit the two aux events.
 */
#include "src/platform/ipc_gate.h"

#include "src/core/text.h"

namespace tp {

namespace {

constexpr std::string_view kIpcPrefix = "/__ipc/";

// A URL scheme is letters first, then letters, digits, "+", "-" or "." up to the colon.
bool has_scheme(std::string_view url) {
  // No colon, or a colon at the very start, means there is no scheme.
  auto colon = url.find(':');
  if (colon == std::string_view::npos || colon == 0) return false;
  auto alpha = [](char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); };
  if (!alpha(url[0])) return false;
  for (std::size_t i = 1; i < colon; ++i) {
    char c = url[i];
    // This stops at the first character that no scheme allows. In "index.html?view=a:b" the '?'
    // comes before the colon, so the URL counts as relative.
    if (!alpha(c) && !(c >= '0' && c <= '9') && c != '+' && c != '-' && c != '.') return false;
  }
  return true;
}

}  // namespace

bool is_own_page(std::string_view uri) {
  // The text after the origin must end the origin, so only "", "/", "?" or "#" may follow it.
  if (!uri.starts_with(kAppOrigin)) return false;
  auto rest = uri.substr(kAppOrigin.size());
  // "tessaplan://localhost.evil/" or "tessaplan://localhost:1@x/" are other origins.
  return rest.empty() || rest[0] == '/' || rest[0] == '?' || rest[0] == '#';
}

bool ipc_caller_allowed(bool created_by_host, std::string_view page_uri, const std::string* origin_header) {
  if (!created_by_host || !is_own_page(page_uri)) return false;
  // A missing Origin header is accepted, but a header naming any other value, even "null", is
  // refused.
  return origin_header == nullptr || *origin_header == kAppOrigin;
}

std::optional<std::string> ipc_command_from_path(std::string_view path) {
  if (!path.starts_with(kIpcPrefix)) return std::nullopt;
  auto encoded = path.substr(kIpcPrefix.size());
  // The name must be one non-empty segment, so "/__ipc/a/b" is refused before any decoding.
  if (encoded.empty() || encoded.find('/') != std::string_view::npos) return std::nullopt;
  auto name = percent_decode(encoded);
  // This refuses a name that fails to decode or decodes to an empty string.
  if (!name || name->empty()) return std::nullopt;
  return name;
}

std::optional<std::string> app_relative_url(std::string_view url) {
  if (is_own_page(url)) return std::string(url);
  // This refuses a leading "\" whatever follows it. Uppercase schemes such as "HTTP:" are refused
  // too, because has_scheme accepts both cases.
  if (url.starts_with("//") || url.starts_with("\\") || has_scheme(url)) return std::nullopt;
  // Back-slashes and control characters have no place in a page path of ours.
  for (char c : url)
    if (c == '\\' || static_cast<unsigned char>(c) < 0x20) return std::nullopt;
  std::string out(kAppOrigin);
  if (!url.starts_with("/")) out.push_back('/');
  out.append(url);
  return out;
}

bool event_sender_allowed(std::string_view event, std::string_view sender) {
  // Names are compared exactly, so "aux:callx" falls through to the general rule.
  if (event == "aux:call") return sender == "hub";
  if (event == "aux:reply") return sender == "main";
  return true;
}

}  // namespace tp
