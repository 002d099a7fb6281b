#pragma once
// Pieces of the GTK backend that its files share.

#include <webkit2/webkit2.h>

#include <chrono>
#include <string>
#include <string_view>

#include "src/core/call.h"

namespace tp::gtk {

class GtkApp;

// The page bridge's source, embedded at build time.
std::string_view bridge_source();
// The bridge with the labels of its web view filled in.
std::string bridge_script(std::string_view window_label, std::string_view webview_label);

// Serves our scheme: assets on GET, command calls on POST to "/__ipc/<name>".
void register_app_scheme(WebKitWebContext* context, GtkApp& app);

// Releases the web context (its views must be gone) and waits, at most `bound`, until the
// engine has put the pages' local storage on disk.
void release_web_engine(WebKitWebContext* context, std::chrono::milliseconds bound);

// Runs a framework command ("plugin:<plugin>|<command>") that the access tables allowed.
void run_framework_command(GtkApp& app, Call& call, std::string_view plugin, std::string_view command);

// Opens an outside address that a page asked for in a new window, under the opener's rules.
void open_outside_address(GtkApp& app, std::string_view uri);

#ifdef TESSAPLAN_TEST_HOOKS
// Commands that exist in test builds only ("__test_echo", "__test_sink", "__test_granted",
// "__test_system_heap"); false for others.
bool run_test_command(Call& call);
#endif

}  // namespace tp::gtk
