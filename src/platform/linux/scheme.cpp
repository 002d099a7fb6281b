// Our scheme "tessaplan://localhost": the page's assets on GET, and the host's IPC channel on
// POST "/__ipc/<percent-encoded command>".

#include <sys/mman.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cstdint>
#include <memory>

#include "config/access.h"
#include "config/asset_table.h"
#include "src/commands/command_table.h"
#include "src/commands/json_payload.h"
#include "src/commands/reply.h"
#include "src/platform/ipc_gate.h"
#include "src/platform/linux/gtk_app.h"
#include "src/platform/linux/internal.h"
#include "src/core/text.h"

namespace tp::gtk {

namespace {

struct Answer {
  int status = 200;
  std::string content_type;
  Bytes body;
  std::optional<std::string> csp;
};

void free_bytes(gpointer data) { delete static_cast<Bytes*>(data); }

void finish(WebKitURISchemeRequest* request, Answer answer) {
  auto* owned = new Bytes(std::move(answer.body));
  GBytes* bytes = g_bytes_new_with_free_func(owned->data(), owned->size(), free_bytes, owned);
  GInputStream* stream = g_memory_input_stream_new_from_bytes(bytes);
  WebKitURISchemeResponse* response =
      webkit_uri_scheme_response_new(stream, static_cast<gint64>(g_bytes_get_size(bytes)));
  webkit_uri_scheme_response_set_status(response, static_cast<guint>(answer.status), nullptr);
  webkit_uri_scheme_response_set_content_type(response, answer.content_type.c_str());
  SoupMessageHeaders* headers = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
  soup_message_headers_append(headers, "Content-Type", answer.content_type.c_str());
  if (answer.csp) soup_message_headers_append(headers, "Content-Security-Policy", answer.csp->c_str());
  webkit_uri_scheme_response_set_http_headers(response, headers);
  webkit_uri_scheme_request_finish_with_response(request, response);
  g_object_unref(response);
  g_object_unref(stream);
  g_bytes_unref(bytes);
}

constexpr std::size_t kMaxErrorChars = 1000;

Bytes text_bytes(std::string_view text) { return Bytes(text.begin(), text.end()); }

Answer error_answer(int status, std::string_view message) {
  return {status, "application/json",
          text_bytes(nlohmann::json(message).dump(-1, ' ', false, nlohmann::json::error_handler_t::replace)),
          std::nullopt};
}

// Answers one call of the page; the answer is finished on the main loop whatever thread
// gives it, and the request is kept alive until then. A call dropped unanswered is rejected,
// so the page's promise never hangs.
class SchemeResponder final : public Responder {
public:
  SchemeResponder(GtkApp& app, WebKitURISchemeRequest* request)
      : app_(app), request_(WEBKIT_URI_SCHEME_REQUEST(g_object_ref(request))) {}
  ~SchemeResponder() override {
    if (!answered_.exchange(true)) send(error_answer(400, "the host dropped the call without an answer"));
  }
  SchemeResponder(const SchemeResponder&) = delete;
  SchemeResponder& operator=(const SchemeResponder&) = delete;

  void resolve_json(std::string json_text) override {
    answer({200, "application/json", text_bytes(json_text), std::nullopt});
  }
  void resolve_bytes(Bytes bytes) override {
    answer({200, "application/octet-stream", std::move(bytes), std::nullopt});
  }
  // A fault text may quote what the page sent (a path, a name): never more than an excerpt.
  void reject(std::string message) override {
    answer(error_answer(400, short_excerpt(message, kMaxErrorChars)));
  }

private:
  void answer(Answer a) {
    if (!answered_.exchange(true)) send(std::move(a));
  }
  // Hands the request's reference over to the main loop, which finishes and releases it.
  void send(Answer a) {
    auto* request = request_;
    auto shared = std::make_shared<Answer>(std::move(a));
    app_.post_to_main([request, shared] {
      finish(request, std::move(*shared));
      g_object_unref(request);
    });
  }

  GtkApp& app_;
  WebKitURISchemeRequest* request_;
  std::atomic<bool> answered_{false};
};

Headers read_headers(WebKitURISchemeRequest* request) {
  Headers out;
  SoupMessageHeaders* headers = webkit_uri_scheme_request_get_http_headers(request);
  if (!headers) return out;
  soup_message_headers_foreach(
      headers,
      [](const char* name, const char* value, gpointer data) {
        static_cast<Headers*>(data)->add(name, value);
      },
      &out);
  return out;
}

// A large body lands in memory never touched before, and faulting it in page by page costs
// more than copying it: ask for huge pages over the whole reservation.
void advise_huge_pages(Bytes& buffer) {
  constexpr std::size_t huge_page = 2 * 1024 * 1024;
  if (buffer.capacity() < huge_page) return;
  constexpr std::uintptr_t page = 4096;
  const auto begin = (reinterpret_cast<std::uintptr_t>(buffer.data()) + page - 1) & ~(page - 1);
  const auto end = (reinterpret_cast<std::uintptr_t>(buffer.data()) + buffer.capacity()) & ~(page - 1);
  // Only advice: where the kernel has no huge pages to give, the body is read all the same.
  if (end > begin) ::madvise(reinterpret_cast<void*>(begin), end - begin, MADV_HUGEPAGE);
}

// Grows the capacity geometrically, so that a body of n bytes is moved O(log n) times at most.
void make_room(Bytes& buffer, std::size_t wanted) {
  if (wanted <= buffer.capacity()) return;
  buffer.reserve(std::max(wanted, buffer.capacity() * 2));
  advise_huge_pages(buffer);
}

std::string too_large(std::string_view name, std::size_t limit) {
  return "the body of the call " + std::string(name) + " is larger than the " + std::to_string(limit) +
         " bytes it may carry";
}

// The length the bridge declares for the body it sends ("x-body-length"): the engine tells
// none, and the declared length lets a body too large be refused before it is read.
std::optional<std::size_t> declared_length(const Headers& headers) {
  const std::string* text = headers.find("x-body-length");
  if (!text || text->empty() || text->size() > 19) return std::nullopt;
  std::size_t value = 0;
  for (char c : *text) {
    if (c < '0' || c > '9') return std::nullopt;
    value = value * 10 + static_cast<std::size_t>(c - '0');
  }
  return value;
}

// The request's body stream, read where the command runs. The stream is taken on the main
// thread and released there; reading a GInputStream from another thread is what GLib's own
// asynchronous reads do.
class RequestBody final : public BodySource {
public:
  RequestBody(GtkApp& app, WebKitURISchemeRequest* request, std::string name,
              std::optional<std::size_t> declared)
      : app_(app), stream_(webkit_uri_scheme_request_get_http_body(request)), name_(std::move(name)),
        declared_(declared) {}
  ~RequestBody() override {
    if (!stream_) return;
    GInputStream* stream = stream_;
    app_.post_to_main([stream] { g_object_unref(stream); });
  }
  RequestBody(const RequestBody&) = delete;
  RequestBody& operator=(const RequestBody&) = delete;

  Outcome<Bytes> read(std::size_t limit) override {
    Bytes out;
    if (!stream_) return out;
    if (declared_ && *declared_ > limit) return Error{too_large(name_, limit)};
    if (declared_) {
      out.reserve(*declared_);
      advise_huge_pages(out);
    }
    // Read through a small buffer that stays in the cache, and append without the zero-fill
    // that resizing the body first would cost.
    constexpr std::size_t staging_size = 256 * 1024;
    const auto staging = std::make_unique_for_overwrite<std::uint8_t[]>(staging_size);
    for (;;) {
      gsize got = 0;
      if (!g_input_stream_read_all(stream_, staging.get(), staging_size, &got, nullptr, nullptr))
        return Error{"cannot read the body of the call " + name_};
      if (got == 0) break;
      if (out.size() + got > limit) return Error{too_large(name_, limit)};
      make_room(out, out.size() + got);
      out.insert(out.end(), staging.get(), staging.get() + got);
      if (got < staging_size) break;
    }
    return out;
  }

private:
  GtkApp& app_;
  GInputStream* stream_;
  std::string name_;
  std::optional<std::size_t> declared_;
};

constexpr std::string_view plugin_prefix = "plugin:";

// The largest body a call of `name` may carry.
std::size_t body_limit_of(const GtkApp& app, std::string_view name) {
#ifdef TESSAPLAN_TEST_HOOKS
  // The IPC benchmark sends its largest bodies to the test sink.
  if (name.starts_with("__test_")) return kBulkBodyLimit;
#endif
  return app.body_limit(name);
}

// A framework command runs on the main thread; its body is small, so it is read there.
void serve_framework_command(GtkApp& app, Call& call) {
  if (auto refusal = check_plugin_command(app.context().access, call.name, call.window_label, true)) {
    call.responder->reject(*refusal);
    return;
  }
  if (auto unreadable = take_call_body(call, body_limit_of(app, call.name))) {
    call.responder->reject(*unreadable);
    return;
  }
  auto key = std::string_view(call.name).substr(plugin_prefix.size());
  auto bar = key.find('|');
  if (bar == std::string_view::npos) {
    call.responder->reject("command " + call.name + " not found");
    return;
  }
  run_framework_command(app, call, key.substr(0, bar), key.substr(bar + 1));
}

void serve_call(GtkApp& app, Call& call) {
  if (call.name.starts_with(plugin_prefix)) return serve_framework_command(app, call);
#ifdef TESSAPLAN_TEST_HOOKS
  if (call.name.starts_with("__test_")) {
    if (auto unreadable = take_call_body(call, body_limit_of(app, call.name))) {
      call.responder->reject(*unreadable);
      return;
    }
    if (run_test_command(call)) return;
  }
#endif
  // The dispatcher reads the body where the command runs: in the task of an asynchronous one.
  if (!app.invoke_program_command(call)) call.responder->reject("command " + call.name + " not found");
}

void serve_ipc(GtkApp& app, WebKitURISchemeRequest* request, const std::string& name) {
  WebKitWebView* view = webkit_uri_scheme_request_get_web_view(request);
  Window* window = view ? app.window_of_view(view) : nullptr;
  const char* page = view ? webkit_web_view_get_uri(view) : nullptr;
  auto headers = read_headers(request);
  if (!ipc_caller_allowed(window != nullptr, page ? page : "", headers.find("origin"))) {
    finish(request, error_answer(403, "only the application's own pages may call the host"));
    return;
  }
  const auto declared = declared_length(headers);
  if (const std::size_t limit = body_limit_of(app, name); declared && *declared > limit) {
    finish(request, error_answer(413, too_large(name, limit)));
    return;
  }
  Call call;
  call.name = name;
  call.headers = std::move(headers);
  call.body = std::make_unique<RequestBody>(app, request, name, declared);
  call.window_label = window->label;
  call.app = &app;
  call.responder = std::make_unique<SchemeResponder>(app, request);
  // Nothing a call does may end the program: a fault rejects the call (when it is still
  // unanswered) and is logged.
  try {
    serve_call(app, call);
  } catch (const Rejection& rejection) {
    if (call.responder) call.responder->reject(rejection.text());
  } catch (const std::exception& e) {
    g_warning("the call %s failed: %s", name.c_str(), e.what());
    if (call.responder) call.responder->reject("command " + name + " failed: " + e.what());
  } catch (...) {
    g_warning("the call %s failed", name.c_str());
    if (call.responder) call.responder->reject("command " + name + " failed");
  }
}

void serve_request_unguarded(WebKitURISchemeRequest* request, GtkApp& app) {
  const char* uri = webkit_uri_scheme_request_get_uri(request);
  const char* method = webkit_uri_scheme_request_get_http_method(request);
  const char* path = webkit_uri_scheme_request_get_path(request);
  if (!uri || !is_own_page(uri)) {
    finish(request, error_answer(404, "not found"));
    return;
  }
  std::string_view verb = method ? method : "GET";
  if (verb == "POST") {
    if (auto name = ipc_command_from_path(path ? path : "")) {
      serve_ipc(app, request, *name);
      return;
    }
    finish(request, error_answer(404, "not found"));
    return;
  }
  if (verb != "GET" && verb != "HEAD") {
    finish(request, error_answer(405, "method not allowed"));
    return;
  }
  auto asset = serve_asset(app.context(), path ? path : "/");
  if (!asset) {
    finish(request, error_answer(404, "not found"));
    return;
  }
  finish(request, {200, asset->content_type, std::move(asset->body), std::move(asset->csp)});
}

// The engine's callback: no exception may leave it into the main loop.
void serve_request(WebKitURISchemeRequest* request, gpointer self) {
  try {
    serve_request_unguarded(request, *static_cast<GtkApp*>(self));
  } catch (const std::exception& e) {
    g_warning("a request of the page failed: %s", e.what());
  } catch (...) {
    g_warning("a request of the page failed");
  }
}

}  // namespace

void register_app_scheme(WebKitWebContext* context, GtkApp& app) {
  webkit_web_context_register_uri_scheme(context, std::string(kAppScheme).c_str(), serve_request, &app,
                                         nullptr);
}

}  // namespace tp::gtk
