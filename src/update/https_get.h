#pragma once
// One HTTPS GET with libcurl over OpenSSL: https only (redirects too, at most five), the
// system's certificate store unless a test build names its own, and an answer cut off at a
// given size.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "src/core/outcome.h"

namespace tp::update {

struct HttpsRequest {
  std::string url;
  std::optional<std::string> accept;   // the Accept header
  std::uint64_t max_bytes = 0;         // a larger answer fails
  std::optional<std::string> ca_file;  // in place of the system's store (test builds)
  std::string user_agent;
};

struct HttpsAnswer {
  long status = 0;
  std::vector<std::uint8_t> body;
};

// The server's answer with any status, or the failure's text (no connection, a certificate
// not trusted, too many redirects, an answer over `max_bytes`).
Outcome<HttpsAnswer> https_get(const HttpsRequest& request);

// Whether `url` parses as a URL; the parser's text when not.
std::optional<std::string> url_error(const std::string& url);

}  // namespace tp::update
