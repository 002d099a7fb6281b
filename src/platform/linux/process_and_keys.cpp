// The process-control and browser-keys plug-ins of the GTK backend.

#include "src/platform/linux/browser_keys.h"
#include "src/platform/linux/gtk_app.h"
#include "src/platform/plugins.h"

namespace tp {

// exit resolves the call before asking the app to exit, so the page still gets its answer. The
// code stays 0 unless the payload is a JSON object whose "code" is an integer.
Plugin process_plugin() {
  Plugin plugin;
  plugin.name = "process";
  plugin.commands.emplace("exit", [](Call& call) {
    const auto* args = std::get_if<nlohmann::json>(&call.payload);
    int code = 0;
    if (args && args->is_object() && args->contains("code") && (*args)["code"].is_number_integer())
      code = (*args)["code"].get<int>();
    call.responder->resolve_json("null");
    call.app->request_exit(code);
  });
  plugin.commands.emplace("restart", [](Call& call) {
    call.responder->resolve_json("null");
    auto* app = static_cast<gtk::GtkApp*>(call.app);
    // The restart is posted to the main loop rather than run inside the command, and it follows
    // the resolve.
    app->post_to_main([app] { app->request_restart(); });
  });
  return plugin;
}

Plugin browser_keys_plugin() {
  Plugin plugin;
  plugin.name = "browser-keys";
  // Applies the browser-keys policy to each web view once it is ready, treating ref.native as a
  // WebKitWebView.
  plugin.on_webview_ready = [](App&, const WebViewRef& ref) {
    platform::apply_browser_keys_policy(static_cast<WebKitWebView*>(ref.native));
  };
  return plugin;
}

}  // namespace tp
