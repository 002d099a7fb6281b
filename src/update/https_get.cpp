/*
 * Performs one HTTPS GET through libcurl's easy interface, and checks URLs with libcurl's URL
 * parser. Both entry points first run the process-wide curl initialisation, which happens once.
 * https_get sets up a handle that allows only https, on redirects too. It streams the body into
 * the answer through `take` and a Sink that enforces the size cap. It then turns libcurl's result
 * into either an error text or the status and body.
 */
#include "src/update/https_get.h"

#include <memory>
#include <mutex>

#include <curl/curl.h>

namespace tp::update {

namespace {

// Once five redirects have been followed, another one makes curl_easy_perform fail with libcurl's
// own error text.
constexpr long kMaxRedirects = 5;
constexpr long kConnectTimeoutSeconds = 20;
// A transfer slower than one byte a second for a minute has stalled.
constexpr long kStallSeconds = 60;

// call_once makes the first caller on any thread run curl_global_init, and every other caller
// waits until it has finished.
void global_init() {
  static std::once_flag once;
  std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

// too_large records that `take` refused data, so that the caller can tell a refusal at the cap
// from other transfer errors.
struct Sink {
  std::vector<std::uint8_t>* body;
  std::uint64_t max_bytes;
  bool too_large = false;
};

// Returning fewer bytes than were handed in aborts the transfer. Example: with max_bytes 100 and
// 90 bytes held, a 20-byte chunk gives 110 > 100, so none of that chunk is kept.
std::size_t take(char* data, std::size_t size, std::size_t count, void* user) {
  auto* sink = static_cast<Sink*>(user);
  const std::size_t n = size * count;
  if (sink->body->size() + n > sink->max_bytes) {
    sink->too_large = true;
    return 0;  // ends the transfer
  }
  sink->body->insert(sink->body->end(), data, data + n);
  return n;
}

}  // namespace

std::optional<std::string> url_error(const std::string& url) {
  global_init();
  const std::unique_ptr<CURLU, decltype(&curl_url_cleanup)> parsed(curl_url(), &curl_url_cleanup);
  if (!parsed) return "out of memory";
  const CURLUcode code = curl_url_set(parsed.get(), CURLUPART_URL, url.c_str(), 0);
  if (code != CURLUE_OK) return curl_url_strerror(code);
  return std::nullopt;
}

Outcome<HttpsAnswer> https_get(const HttpsRequest& request) {
  global_init();
  const std::unique_ptr<CURL, decltype(&curl_easy_cleanup)> curl(curl_easy_init(), &curl_easy_cleanup);
  if (!curl) return Error{"cannot start an HTTPS request"};
  HttpsAnswer answer;
  Sink sink{&answer.body, request.max_bytes};
  char reason[CURL_ERROR_SIZE] = {};
  CURL* h = curl.get();
  curl_easy_setopt(h, CURLOPT_URL, request.url.c_str());
  // Restricting both the first request and any redirect to https keeps a redirect from leading to
  // plain http or another scheme.
  curl_easy_setopt(h, CURLOPT_PROTOCOLS_STR, "https");
  curl_easy_setopt(h, CURLOPT_REDIR_PROTOCOLS_STR, "https");
  curl_easy_setopt(h, CURLOPT_FOLLOWLOCATION, 1L);
  curl_easy_setopt(h, CURLOPT_MAXREDIRS, kMaxRedirects);
  // NOSIGNAL stops libcurl from using signals for its timeouts, which matters when requests run
  // off the main thread.
  curl_easy_setopt(h, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(h, CURLOPT_CONNECTTIMEOUT, kConnectTimeoutSeconds);
  // Together with LOW_SPEED_TIME, a transfer that averages under one byte a second for
  // kStallSeconds is aborted.
  curl_easy_setopt(h, CURLOPT_LOW_SPEED_LIMIT, 1L);
  curl_easy_setopt(h, CURLOPT_LOW_SPEED_TIME, kStallSeconds);
  // MAXFILESIZE rejects an answer that announces a length over the cap before its body arrives;
  // `take` still guards answers sent without a length.
  curl_easy_setopt(h, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(request.max_bytes));
  curl_easy_setopt(h, CURLOPT_ERRORBUFFER, reason);
  curl_easy_setopt(h, CURLOPT_WRITEFUNCTION, &take);
  curl_easy_setopt(h, CURLOPT_WRITEDATA, &sink);
  curl_easy_setopt(h, CURLOPT_USERAGENT, request.user_agent.c_str());
  // Setting CAPATH to null leaves the named file as the only source of trusted certificates.
  if (request.ca_file) {
    curl_easy_setopt(h, CURLOPT_CAINFO, request.ca_file->c_str());
    curl_easy_setopt(h, CURLOPT_CAPATH, nullptr);
  }
  // The header list must outlive curl_easy_perform, so it is owned here until the function
  // returns.
  const std::unique_ptr<curl_slist, decltype(&curl_slist_free_all)> headers(
      request.accept ? curl_slist_append(nullptr, ("Accept: " + *request.accept).c_str()) : nullptr,
      &curl_slist_free_all);
  if (headers) curl_easy_setopt(h, CURLOPT_HTTPHEADER, headers.get());

  const CURLcode code = curl_easy_perform(h);
  // The callback's refusal and libcurl's own size check give the same message, so callers see one
  // failure for an oversized answer.
  if (sink.too_large || code == CURLE_FILESIZE_EXCEEDED)
    return Error{"the answer of " + request.url + " is larger than " + std::to_string(request.max_bytes) +
                 " bytes"};
  if (code != CURLE_OK)
    return Error{reason[0] != '\0' ? std::string(reason) : std::string(curl_easy_strerror(code))};
  // Any HTTP status, 404 included, is a success here; the caller judges the status.
  curl_easy_getinfo(h, CURLINFO_RESPONSE_CODE, &answer.status);
  return answer;
}

}  // namespace tp::update
