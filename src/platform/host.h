#pragma once
// Assembly of the running application: the host core registers its plug-ins and handlers
// here, then hands over the built configuration; the platform creates the window "main" and
// runs the event loop on the calling thread until the application exits.

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "config/app_context.h"
#include "src/core/call.h"
#include "src/platform/app.h"

namespace tp {

// A web view the host created, as the plug-ins' ready hooks see it.
struct WebViewRef {
  std::string window_label;
  std::string webview_label;
  void* native = nullptr;  // the platform's web view (WebKitWebView* on Linux)
};

// A framework command of a plug-in: answers its call's responder exactly once.
using PluginCommand = std::function<void(Call&)>;

// One plug-in: a name, commands reached as "plugin:<name>|<command>" (behind the access
// tables), and hooks the platform runs in registration order.
struct Plugin {
  std::string name;
  // Run first of all, before the display is opened; an exit code ends the process at once
  // with that code (a second start handing over to the first instance needs no display).
  std::function<std::optional<int>(const AppContext&)> before_display;
  // Run once the application is built, before any window exists; an exit code ends the
  // process at once with that code.
  std::function<std::optional<int>(App&)> setup;
  // Run when the event loop has ended, before the application is destroyed: nothing of the
  // plug-in may reach the application after this.
  std::function<void(App&)> teardown;
  // Run each time a web view of the application is ready.
  std::function<void(App&, const WebViewRef&)> on_webview_ready;
  std::map<std::string, PluginCommand, std::less<>> commands;
};

// Asked on the main thread when the user (or a page) asks to close window `label`; true
// keeps the window open.
using CloseRequestHandler = std::function<bool(App&, std::string_view label)>;

// The program's own commands; false when the name is not one of them (the platform then
// rejects the call as not found).
using InvokeHandler = std::function<bool(Call&)>;

// The largest body (bytes) a call of `name` may carry, asked before the body is read.
using BodyLimit = std::function<std::size_t(std::string_view name)>;

// The platform could not build or run the application (no display, for one).
struct StartError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

class AppBuilder {
public:
  // Adds a plug-in; plug-ins are set up in the order they are added.
  AppBuilder& plugin(Plugin plugin);
  // The one window-event handler: close requests of every window.
  AppBuilder& on_close_requested(CloseRequestHandler handler);
  // The one invoke handler: the program's own commands, and the body size each may carry (for
  // every name, framework commands too).
  AppBuilder& invoke_handler(InvokeHandler handler, BodyLimit body_limit);

  // Builds the application from `context` and runs the event loop until the application
  // exits; answers the exit code. `args` is the command line, program path first. Throws
  // StartError when the platform cannot start.
  int run(AppContext context, const std::vector<std::string>& args);

private:
  std::vector<Plugin> plugins_;
  CloseRequestHandler close_handler_;
  InvokeHandler invoke_handler_;
  BodyLimit body_limit_;
};

}  // namespace tp
