#pragma once
// The running application on GTK 3 and WebKitGTK: its windows, each with one web view on
// our scheme, the event listeners, and the App handle the host core uses.

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <variant>
#include <vector>

#include "src/commands/command_table.h"
#include "src/platform/event_registry.h"
#include "src/platform/host.h"

namespace tp::gtk {

// Options of a new window; sizes and positions in logical pixels.
struct WindowOptions {
  std::string label;
  std::string url;  // absolute, on our origin
  std::string title;
  double width = 800;
  double height = 600;
  std::optional<double> x, y;
  std::optional<double> min_width, min_height, max_width, max_height;
  std::optional<std::string> parent;
  bool center = false;
  bool focus = true;
  bool visible = true;
  bool resizable = true;
  bool maximizable = true;
  bool minimizable = true;
  bool closable = true;
  bool decorations = true;
  bool always_on_top = false;
  bool maximized = false;
  bool fullscreen = false;
};

// One window of the application and its web view (same label).
struct Window {
  std::string label;
  GtkWindow* window = nullptr;
  WebKitWebView* view = nullptr;
  bool maximizable = true;
  bool minimizable = true;
  bool closable = true;
  bool always_on_top = false;
};

class GtkApp final : public App {
public:
  GtkApp(AppContext context, std::vector<std::string> args, std::vector<Plugin> plugins,
         CloseRequestHandler close_handler, InvokeHandler invoke_handler, BodyLimit body_limit,
         bool automation);
  // Closes the windows left and lets the web engine put local storage on disk, within a bound.
  ~GtkApp() override;
  GtkApp(const GtkApp&) = delete;
  GtkApp& operator=(const GtkApp&) = delete;

  // Sets the plug-ins up, creates the window "main" and runs the loop; the exit code.
  int run();

  void request_exit(int code) override;
  void emit(std::string_view event, const nlohmann::json& payload) override;
  void emit_to(std::string_view label, std::string_view event, const nlohmann::json& payload) override;
  void post_to_main(std::function<void()> fn) override;
  bool present_window(std::string_view label) override;
  void destroy_window(std::string_view label) override;

  // Read-only after start, so any thread may read them.
  const AppContext& context() const override { return context_; }
  const std::vector<std::string>& args() const override { return args_; }

  // Main thread only from here on.
  EventRegistry& events() { return events_; }
  Window* window(std::string_view label);
  Window* window_of_view(WebKitWebView* view);
  std::vector<const Window*> windows() const;
  // Creates a window with its web view; the error text when the label is taken.
  std::variant<Window*, std::string> create_window(const WindowOptions& options);
  // A close request, as the window's close button makes it: the close handler may keep it.
  void request_close(Window& window);
  // Delivers an event to its listeners (all, or those of `to_label`).
  void deliver(std::string_view event, const nlohmann::json& payload,
               const std::optional<std::string>& to_label);
  // The program's own commands.
  bool invoke_program_command(Call& call) { return invoke_handler_ && invoke_handler_(call); }
  // The largest body a call of `name` may carry.
  std::size_t body_limit(std::string_view name) const {
    return body_limit_ ? body_limit_(name) : kSmallBodyLimit;
  }
  // The plug-in registered under `name`, or nullptr.
  const Plugin* plugin(std::string_view name) const;
  // Ends the application so that the program starts again (the process-control plug-in).
  void request_restart() override;
  bool restart_requested() const { return restart_; }

private:
  bool on_main_thread() const { return std::this_thread::get_id() == main_thread_; }
  WebKitWebView* make_web_view(const std::string& label, bool automated);
  void forget(GtkWidget* window_widget);
  void quit(int code);
  static gboolean on_delete(GtkWidget* widget, GdkEvent* event, gpointer self);
  static void on_destroy(GtkWidget* widget, gpointer self);
  static gboolean on_end_signal(gpointer self);
#ifdef TESSAPLAN_TEST_HOOKS
  static void on_automation_started(WebKitWebContext* context, WebKitAutomationSession* session,
                                    gpointer self);
  static WebKitWebView* on_create_web_view(WebKitAutomationSession* session, gpointer self);
  bool main_view_handed_ = false;
#endif

  AppContext context_;
  std::vector<std::string> args_;
  std::vector<Plugin> plugins_;
  CloseRequestHandler close_handler_;
  InvokeHandler invoke_handler_;
  BodyLimit body_limit_;
  bool automation_;
  std::thread::id main_thread_;
  WebKitWebContext* web_context_ = nullptr;
  EventRegistry events_;
  std::vector<std::unique_ptr<Window>> windows_;
  bool quitting_ = false;
  std::vector<guint> end_signal_sources_;
  // The engine's worker threads are looked for this often; one started since runs at the
  // page's priority until then.
  static constexpr guint kWorkerPriorityCheckMs = 250;
  guint worker_priority_source_ = 0;
  guint heap_give_back_source_ = 0;
  bool restart_ = false;
  int exit_code_ = 0;
};

}  // namespace tp::gtk
