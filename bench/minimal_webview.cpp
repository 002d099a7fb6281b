// The baselines of the benchmarks that measure the program against the engine itself: the
// least a WebKitGTK program does.
//
//   minimal_webview                 one 1280 x 800 window, one web view, a plain coloured page
//                                   from a custom scheme (the colour tells the page on screen
//                                   from the empty window); prints "first-paint" at the first
//                                   frame drawn after the page committed, then stays idle.
//   minimal_webview --post MIB RUNS the page posts MIB MiB with fetch to the scheme's handler
//                                   RUNS times; the handler reads each body whole into memory
//                                   sized from the length the page declares, with one read.
//                                   Prints "post-ms T1 T2 ..." (page-side times) and quits.
//
// Both draw with the hardware-acceleration policy the program chooses on this machine
// (TESSAPLAN_HARDWARE_ACCELERATION, else by whether it has a GPU).

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>

#include "src/platform/linux/render_policy.h"

namespace {

constexpr char kPage[] = "<!doctype html><html><head><title>blank</title></head>"
                         "<body style=\"margin:0;background:#3c6e9f\"></body></html>";

// Fills the body once, warms the channel with a small post, then times each post until the
// answer (the size the handler read) is parsed, as the program's bridge does.
constexpr char kPostPage[] = R"(<!doctype html><html><head><title>post</title></head><body><script>
const query = new URLSearchParams(location.search);
const size = Number(query.get('mib')) * 1048576, runs = Number(query.get('runs'));
const bytes = new Uint8Array(size);
for (let i = 0; i < size; i += 4096) bytes[i] = i & 255;
const post = async (body) => {
  const response = await fetch('/sink', { method: 'POST', headers: { 'x-body-length': String(body.byteLength) }, body });
  const answer = await response.json();
  if (answer.size !== body.byteLength) throw new Error('the handler read ' + answer.size + ' bytes');
};
(async () => {
  await post(bytes.subarray(0, 1024));
  const times = [];
  for (let i = 0; i < runs; i += 1) {
    const start = performance.now();
    await post(bytes);
    times.push(performance.now() - start);
  }
  await fetch('/done', { method: 'POST', body: times.map((t) => t.toFixed(1)).join(' ') });
})().catch((error) => fetch('/done', { method: 'POST', body: 'error ' + error }));
</script></body></html>)";

void answer(WebKitURISchemeRequest* request, std::string_view type, std::string text) {
  auto* owned = new std::string(std::move(text));
  GBytes* bytes = g_bytes_new_with_free_func(
      owned->data(), owned->size(), [](gpointer data) { delete static_cast<std::string*>(data); }, owned);
  GInputStream* stream = g_memory_input_stream_new_from_bytes(bytes);
  webkit_uri_scheme_request_finish(request, stream, static_cast<gint64>(g_bytes_get_size(bytes)),
                                   std::string(type).c_str());
  g_object_unref(stream);
  g_bytes_unref(bytes);
}

std::size_t declared_length(WebKitURISchemeRequest* request) {
  SoupMessageHeaders* headers = webkit_uri_scheme_request_get_http_headers(request);
  const char* text = headers ? soup_message_headers_get_one(headers, "x-body-length") : nullptr;
  return text ? std::strtoull(text, nullptr, 10) : 0;
}

// The whole body in memory, read the cheapest way the engine allows: one read into memory of
// the declared length. A body without a declared length (the page's report) is kept as text.
std::string read_body(WebKitURISchemeRequest* request, std::size_t& size) {
  size = 0;
  GInputStream* stream = webkit_uri_scheme_request_get_http_body(request);
  if (!stream) return {};
  const std::size_t declared = declared_length(request);
  std::string text;
  gsize got = 0;
  if (declared > 0) {
    const auto buffer = std::make_unique_for_overwrite<char[]>(declared);
    if (g_input_stream_read_all(stream, buffer.get(), declared, &got, nullptr, nullptr)) size = got;
  }
  char chunk[65536];
  while (g_input_stream_read_all(stream, chunk, sizeof chunk, &got, nullptr, nullptr) && got > 0) {
    size += got;
    if (declared == 0) text.append(chunk, got);
  }
  g_object_unref(stream);
  return text;
}

void serve(WebKitURISchemeRequest* request, gpointer) {
  const std::string_view path = webkit_uri_scheme_request_get_path(request);
  const char* method = webkit_uri_scheme_request_get_http_method(request);
  if (method && std::string_view(method) == "POST") {
    std::size_t size = 0;
    std::string text = read_body(request, size);
    if (path == "/done") {
      std::printf("%s%s\n", text.starts_with("error") ? "" : "post-ms ", text.c_str());
      std::fflush(stdout);
      answer(request, "text/plain", "");
      gtk_main_quit();
      return;
    }
    answer(request, "application/json", "{\"size\":" + std::to_string(size) + "}");
    return;
  }
  if (path == "/post.html") return answer(request, "text/html", kPostPage);
  answer(request, "text/html", kPage);
}

gboolean on_draw(GtkWidget* view, cairo_t*, gpointer) {
  std::printf("first-paint\n");
  std::fflush(stdout);
  g_signal_handlers_disconnect_by_func(view, reinterpret_cast<gpointer>(on_draw), nullptr);
  return FALSE;
}

void on_load_changed(WebKitWebView* view, WebKitLoadEvent event, gpointer) {
  if (event == WEBKIT_LOAD_COMMITTED) g_signal_connect_after(view, "draw", G_CALLBACK(on_draw), nullptr);
}

}  // namespace

int main(int argc, char** argv) {
  gtk_init(&argc, &argv);
  std::string uri = "bench://localhost/index.html";
  if (argc == 4 && std::string_view(argv[1]) == "--post")
    uri = std::string("bench://localhost/post.html?mib=") + argv[2] + "&runs=" + argv[3];
  else if (argc != 1) {
    std::fprintf(stderr, "usage: minimal_webview [--post MIB RUNS]\n");
    return 2;
  }
  WebKitWebContext* context = webkit_web_context_new();
  webkit_security_manager_register_uri_scheme_as_secure(webkit_web_context_get_security_manager(context),
                                                        "bench");
  webkit_web_context_register_uri_scheme(context, "bench", serve, nullptr, nullptr);
  WebKitSettings* settings = webkit_settings_new();
  const auto policy =
      tp::gtk::acceleration_policy(g_getenv("TESSAPLAN_HARDWARE_ACCELERATION"), tp::gtk::has_render_node());
  webkit_settings_set_hardware_acceleration_policy(
      settings, policy == tp::gtk::AccelerationPolicy::never ? WEBKIT_HARDWARE_ACCELERATION_POLICY_NEVER
                                                             : WEBKIT_HARDWARE_ACCELERATION_POLICY_ALWAYS);
  GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  gtk_window_set_default_size(GTK_WINDOW(window), 1280, 800);
  auto* view = WEBKIT_WEB_VIEW(
      g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", context, "settings", settings, nullptr));
  g_object_unref(settings);
  g_signal_connect(view, "load-changed", G_CALLBACK(on_load_changed), nullptr);
  g_signal_connect(window, "destroy", G_CALLBACK(gtk_main_quit), nullptr);
  gtk_container_add(GTK_CONTAINER(window), GTK_WIDGET(view));
  webkit_web_view_load_uri(view, uri.c_str());
  gtk_widget_show_all(window);
  gtk_main();
  return 0;
}
