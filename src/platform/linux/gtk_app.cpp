#include "src/platform/linux/gtk_app.h"

#include <glib-unix.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <future>
#include <string>

#include "config/asset_table.h"
#include "src/platform/free_heap.h"
#include "src/platform/ipc_gate.h"
#include "src/platform/linux/internal.h"
#include "src/platform/linux/preferred_languages.h"
#include "src/platform/linux/render_policy.h"
#include "src/platform/linux/worker_priority.h"
#include "src/platform/navigation.h"

namespace tp::gtk {

namespace {

// Seconds between the web process's measurements of its own memory (the engine's default is 30).
constexpr double kEngineMemoryPollSeconds = 600;

// The program's heap keeps freed blocks for the next body or answer of the bridge, and gives
// their pages back every few seconds once it holds more than a little.
constexpr guint kHeapGiveBackSeconds = 5;
constexpr std::size_t kHeapKeptBytes = 16 * 1024 * 1024;

// A GLib idle source that runs one std::function on the main loop. An exception would unwind
// through GLib's C frames and end the program with the user's work: it stops here, logged.
gboolean run_posted(gpointer data) {
  try {
    (*static_cast<std::function<void()>*>(data))();
  } catch (const std::exception& e) {
    g_warning("a task of the main loop failed: %s", e.what());
  } catch (...) {
    g_warning("a task of the main loop failed");
  }
  return G_SOURCE_REMOVE;
}

void free_posted(gpointer data) { delete static_cast<std::function<void()>*>(data); }

std::string data_dir(const std::string& identifier, const char* base) {
  gchar* path = g_build_filename(base, identifier.c_str(), "webview", nullptr);
  std::string out(path);
  g_free(path);
  return out;
}

gboolean on_decide_policy(WebKitWebView*, WebKitPolicyDecision* decision, WebKitPolicyDecisionType type,
                          gpointer self) {
  if (type != WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION &&
      type != WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION)
    return FALSE;
  auto* navigation = WEBKIT_NAVIGATION_POLICY_DECISION(decision);
  auto* action = webkit_navigation_policy_decision_get_navigation_action(navigation);
  const char* uri = webkit_uri_request_get_uri(webkit_navigation_action_get_request(action));
  bool new_window = type == WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION;
  switch (navigation_verdict(uri ? uri : "", new_window)) {
  case NavigationVerdict::Allow:
    webkit_policy_decision_use(decision);
    return TRUE;
  case NavigationVerdict::OpenExternally:
    webkit_policy_decision_ignore(decision);
    open_outside_address(*static_cast<GtkApp*>(self), uri);
    return TRUE;
  case NavigationVerdict::Refuse:
    break;
  }
  webkit_policy_decision_ignore(decision);
  return TRUE;
}

#ifdef TESSAPLAN_TEST_HOOKS
// The start-up benchmark's mark: one line on stdout at the first frame drawn after the page
// committed, when TESSAPLAN_TEST_FIRST_PAINT=1.
gboolean report_first_paint(GtkWidget* view, cairo_t*, gpointer) {
  std::printf("first-paint\n");
  std::fflush(stdout);
  g_signal_handlers_disconnect_by_func(view, reinterpret_cast<gpointer>(report_first_paint), nullptr);
  return FALSE;
}

void watch_first_paint(WebKitWebView* view) {
  static bool watched = false;
  const char* wanted = g_getenv("TESSAPLAN_TEST_FIRST_PAINT");
  if (watched || !wanted || std::string_view(wanted) != "1") return;
  watched = true;
  g_signal_connect_after(view, "draw", G_CALLBACK(report_first_paint), nullptr);
}
#endif

// The page's listeners die with its document: forget them when another page commits.
void on_load_changed(WebKitWebView* view, WebKitLoadEvent event, gpointer self) {
  if (event != WEBKIT_LOAD_COMMITTED) return;
  auto& app = *static_cast<GtkApp*>(self);
  if (auto* w = app.window_of_view(view)) app.events().drop_webview(w->label);
#ifdef TESSAPLAN_TEST_HOOKS
  watch_first_paint(view);
#endif
}

// Chosen once: every web view of the run draws the same way.
WebKitHardwareAccelerationPolicy web_view_acceleration() {
  static const AccelerationPolicy policy =
      acceleration_policy(g_getenv("TESSAPLAN_HARDWARE_ACCELERATION"), has_render_node());
  return policy == AccelerationPolicy::never ? WEBKIT_HARDWARE_ACCELERATION_POLICY_NEVER
                                             : WEBKIT_HARDWARE_ACCELERATION_POLICY_ALWAYS;
}

// Pages open no windows of their own (window.open answers null).
GtkWidget* on_create(WebKitWebView*, WebKitNavigationAction*, gpointer) { return nullptr; }

// The page (window.close()) or the automation driver asks to close: a close request like the
// window's close button makes.
void on_view_close(WebKitWebView* view, gpointer self) {
  auto& app = *static_cast<GtkApp*>(self);
  if (auto* w = app.window_of_view(view)) app.request_close(*w);
}

void apply_geometry(GtkWindow* window, const WindowOptions& o) {
  GdkGeometry hints{};
  int mask = 0;
  if (o.min_width || o.min_height) {
    hints.min_width = static_cast<int>(o.min_width.value_or(0));
    hints.min_height = static_cast<int>(o.min_height.value_or(0));
    mask |= GDK_HINT_MIN_SIZE;
  }
  if (o.max_width || o.max_height) {
    hints.max_width = static_cast<int>(o.max_width.value_or(G_MAXSHORT));
    hints.max_height = static_cast<int>(o.max_height.value_or(G_MAXSHORT));
    mask |= GDK_HINT_MAX_SIZE;
  }
  if (mask) gtk_window_set_geometry_hints(window, nullptr, &hints, static_cast<GdkWindowHints>(mask));
}

// The program's icon, drawn from the page's own picture at the sizes window managers ask
// for. Without it (an asset or a loader missing) the windows simply have no icon.
void set_default_icon(const AppContext& context) {
  if (context.assets == nullptr) return;
  const AssetEntry* entry = context.assets->find("/tessaplan.svg");
  if (entry == nullptr) return;
  std::vector<std::uint8_t> svg;
  try {
    svg = decompress_asset(*entry);
  } catch (const std::exception&) {
    return;
  }
  GList* icons = nullptr;
  for (const int size : {16, 24, 32, 48, 64, 256}) {
    GdkPixbufLoader* loader = gdk_pixbuf_loader_new_with_type("svg", nullptr);
    if (loader == nullptr) break;
    gdk_pixbuf_loader_set_size(loader, size, size);
    if (gdk_pixbuf_loader_write(loader, svg.data(), svg.size(), nullptr) &&
        gdk_pixbuf_loader_close(loader, nullptr)) {
      if (GdkPixbuf* picture = gdk_pixbuf_loader_get_pixbuf(loader))
        icons = g_list_append(icons, g_object_ref(picture));
    } else {
      gdk_pixbuf_loader_close(loader, nullptr);
    }
    g_object_unref(loader);
  }
  if (icons != nullptr) gtk_window_set_default_icon_list(icons);
  g_list_free_full(icons, g_object_unref);
}

}  // namespace

GtkApp::GtkApp(AppContext context, std::vector<std::string> args, std::vector<Plugin> plugins,
               CloseRequestHandler close_handler, InvokeHandler invoke_handler, BodyLimit body_limit,
               bool automation)
    : context_(std::move(context)), args_(std::move(args)), plugins_(std::move(plugins)),
      close_handler_(std::move(close_handler)), invoke_handler_(std::move(invoke_handler)),
      body_limit_(std::move(body_limit)), automation_(automation), main_thread_(std::this_thread::get_id()) {
  // Local storage and the other site data persist under the program's own data folder.
  auto data = data_dir(context_.identifier, g_get_user_data_dir());
  auto cache = data_dir(context_.identifier, g_get_user_cache_dir());
  WebKitWebsiteDataManager* manager = webkit_website_data_manager_new(
      "base-data-directory", data.c_str(), "base-cache-directory", cache.c_str(), nullptr);
  // The web process measures its own memory on the page's thread by reading all of its memory
  // map; with a project of 80 layers in memory that holds the page 50-90 ms, so at
  // the engine's default of every 30 s it showed as a stall under the pen and while pages load.
  // Measured less often, the engine only notices later that it should drop the caches it can
  // rebuild; the canvases that hold the drawing are not among them.
  WebKitMemoryPressureSettings* pressure = webkit_memory_pressure_settings_new();
  webkit_memory_pressure_settings_set_poll_interval(pressure, kEngineMemoryPollSeconds);
  web_context_ = WEBKIT_WEB_CONTEXT(g_object_new(WEBKIT_TYPE_WEB_CONTEXT, "website-data-manager", manager,
                                                 "memory-pressure-settings", pressure, nullptr));
  webkit_memory_pressure_settings_free(pressure);
  g_object_unref(manager);
  webkit_web_context_set_cache_model(web_context_, WEBKIT_CACHE_MODEL_DOCUMENT_VIEWER);
  // The page's navigator.language follows the user's setting even where that locale is not
  // generated; without a stated language the engine keeps its own default.
  auto languages = preferred_languages([](const char* name) { return g_getenv(name); });
  if (!languages.empty()) {
    std::vector<const char*> list;
    for (const auto& tag : languages) list.push_back(tag.c_str());
    list.push_back(nullptr);
    webkit_web_context_set_preferred_languages(web_context_, list.data());
  }
  auto* security = webkit_web_context_get_security_manager(web_context_);
  // A secure scheme makes our pages secure contexts (crypto.randomUUID, and the like).
  webkit_security_manager_register_uri_scheme_as_secure(security, std::string(kAppScheme).c_str());
  register_app_scheme(web_context_, *this);
#ifdef TESSAPLAN_TEST_HOOKS
  if (automation_) {
    webkit_web_context_set_automation_allowed(web_context_, TRUE);
    g_signal_connect(web_context_, "automation-started", G_CALLBACK(on_automation_started), this);
  }
#endif
}

GtkApp::~GtkApp() {
  for (const auto& plugin : plugins_)
    if (plugin.teardown) plugin.teardown(*this);
  // No view may keep the context alive while the engine is told to finish.
  quit(exit_code_);
  // The wait below runs the main loop: no look for worker threads of processes on their way out.
  if (worker_priority_source_ != 0) g_source_remove(worker_priority_source_);
  if (heap_give_back_source_ != 0) g_source_remove(heap_give_back_source_);
  // The wait ends as soon as the engine's web processes and then its network process are gone
  // (a fraction of a second on a quiet machine); the bound only keeps a quit from hanging on an
  // engine that does not answer. On a loaded machine the engine's last commit took longer than
  // one second, and the settings, recent list and panel layout written just before were lost.
  if (web_context_) release_web_engine(web_context_, std::chrono::milliseconds(5000));
  // A repeated signal during the wait above found the quit already under way.
  for (guint source : end_signal_sources_) g_source_remove(source);
}

int GtkApp::run() {
  set_default_icon(context_);
  // A logout, a service manager or a terminal's interrupt ends the program as its own quit does:
  // a bare default action would end the engine's processes with it, its last local storage
  // writes (language, recent list, panel layout) unwritten.
  for (int signal : {SIGTERM, SIGINT, SIGHUP})
    end_signal_sources_.push_back(g_unix_signal_add(signal, on_end_signal, this));
  for (const auto& plugin : plugins_)
    if (plugin.setup)
      if (auto code = plugin.setup(*this)) return *code;

  const auto& main = context_.main_window;
  WindowOptions options;
  options.label = main.label;
  options.url = app_relative_url(main.url).value_or(std::string(kAppOrigin) + "/index.html");
  options.title = main.title;
  options.width = main.width;
  options.height = main.height;
  auto created = create_window(options);
  if (auto* error = std::get_if<std::string>(&created)) throw StartError(*error);
  worker_priority_source_ = g_timeout_add(
      kWorkerPriorityCheckMs,
      [](gpointer) -> gboolean {
        lower_web_worker_threads();
        return G_SOURCE_CONTINUE;
      },
      nullptr);
  heap_give_back_source_ = g_timeout_add_seconds(
      kHeapGiveBackSeconds,
      [](gpointer) -> gboolean {
        platform::give_back_free_heap(kHeapKeptBytes);
        return G_SOURCE_CONTINUE;
      },
      nullptr);
  if (!quitting_) gtk_main();
  return exit_code_;
}

WebKitWebView* GtkApp::make_web_view(const std::string& label, bool automated) {
  WebKitUserContentManager* content = webkit_user_content_manager_new();
  // The bridge goes into our own pages only.
  const std::string own_pages = std::string(kAppOrigin) + "/*";
  const gchar* allow_list[] = {own_pages.c_str(), nullptr};
  auto script = bridge_script(label, label);
  WebKitUserScript* bridge =
      webkit_user_script_new(script.c_str(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                             WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, allow_list, nullptr);
  webkit_user_content_manager_add_script(content, bridge);
  webkit_user_script_unref(bridge);

  WebKitSettings* settings = webkit_settings_new();
  webkit_settings_set_enable_developer_extras(settings, FALSE);
  webkit_settings_set_javascript_can_open_windows_automatically(settings, FALSE);
  webkit_settings_set_enable_back_forward_navigation_gestures(settings, FALSE);
  webkit_settings_set_hardware_acceleration_policy(settings, web_view_acceleration());

  auto* view = WEBKIT_WEB_VIEW(
      g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", web_context_, "user-content-manager", content,
                   "settings", settings, "is-controlled-by-automation", automated ? TRUE : FALSE, nullptr));
  g_object_unref(content);
  g_object_unref(settings);
  g_signal_connect(view, "decide-policy", G_CALLBACK(on_decide_policy), this);
  g_signal_connect(view, "load-changed", G_CALLBACK(on_load_changed), this);
  g_signal_connect(view, "create", G_CALLBACK(on_create), this);
  g_signal_connect(view, "close", G_CALLBACK(on_view_close), this);
  return view;
}

std::variant<Window*, std::string> GtkApp::create_window(const WindowOptions& o) {
  if (o.label.empty()) return std::string("a window needs a label");
  if (window(o.label)) return "a window labelled " + o.label + " already exists";
  Window* parent = nullptr;
  if (o.parent && !(parent = window(*o.parent))) return "no window labelled " + *o.parent;

  auto record = std::make_unique<Window>();
  record->label = o.label;
  record->maximizable = o.maximizable;
  record->minimizable = o.minimizable;
  record->closable = o.closable;
  record->always_on_top = o.always_on_top;

  auto* widget = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  auto* gwindow = GTK_WINDOW(widget);
  gtk_window_set_title(gwindow, o.title.c_str());
  gtk_window_set_default_size(gwindow, static_cast<int>(o.width), static_cast<int>(o.height));
  gtk_window_set_resizable(gwindow, o.resizable);
  gtk_window_set_decorated(gwindow, o.decorations);
  gtk_window_set_deletable(gwindow, o.closable);
  gtk_window_set_keep_above(gwindow, o.always_on_top);
  gtk_window_set_accept_focus(gwindow, TRUE);
  gtk_window_set_focus_on_map(gwindow, o.focus);
  apply_geometry(gwindow, o);
  if (parent) {
    gtk_window_set_transient_for(gwindow, parent->window);
    gtk_window_set_destroy_with_parent(gwindow, TRUE);
  }
  if (o.x && o.y)
    gtk_window_move(gwindow, static_cast<int>(*o.x), static_cast<int>(*o.y));
  else if (o.center)
    gtk_window_set_position(gwindow, GTK_WIN_POS_CENTER);
  if (o.maximized) gtk_window_maximize(gwindow);
  if (o.fullscreen) gtk_window_fullscreen(gwindow);

  // Under automation every window's view can become a browsing context of the driver.
  bool automated = automation_;
  record->window = gwindow;
  record->view = make_web_view(o.label, automated);
  gtk_container_add(GTK_CONTAINER(widget), GTK_WIDGET(record->view));
  g_signal_connect(widget, "delete-event", G_CALLBACK(on_delete), this);
  g_signal_connect(widget, "destroy", G_CALLBACK(on_destroy), this);

  auto* raw = record.get();
  windows_.push_back(std::move(record));
  WebViewRef ref{raw->label, raw->label, raw->view};
  for (const auto& plugin : plugins_)
    if (plugin.on_webview_ready) plugin.on_webview_ready(*this, ref);

  webkit_web_view_load_uri(raw->view, o.url.c_str());
  gtk_widget_show(GTK_WIDGET(raw->view));
  if (o.visible) {
    gtk_widget_show(widget);
    if (o.focus) gtk_window_present(gwindow);
  } else {
    // A hidden window still realises its web view, so that its page loads and runs.
    gtk_widget_realize(widget);
  }
  return raw;
}

Window* GtkApp::window(std::string_view label) {
  for (auto& w : windows_)
    if (w->label == label) return w.get();
  return nullptr;
}

Window* GtkApp::window_of_view(WebKitWebView* view) {
  for (auto& w : windows_)
    if (w->view == view) return w.get();
  return nullptr;
}

std::vector<const Window*> GtkApp::windows() const {
  std::vector<const Window*> out;
  for (const auto& w : windows_) out.push_back(w.get());
  return out;
}

const Plugin* GtkApp::plugin(std::string_view name) const {
  for (const auto& p : plugins_)
    if (p.name == name) return &p;
  return nullptr;
}

gboolean GtkApp::on_delete(GtkWidget* widget, GdkEvent*, gpointer self) {
  auto& app = *static_cast<GtkApp*>(self);
  for (auto& w : app.windows_)
    if (GTK_WIDGET(w->window) == widget) {
      app.request_close(*w);
      return TRUE;
    }
  return FALSE;
}

void GtkApp::request_close(Window& w) {
  auto label = w.label;
  // Runs inside a signal of the main loop, where no exception may go. A close protocol that
  // failed keeps the window: it may hold unsaved work.
  try {
    if (close_handler_ && close_handler_(*this, label)) return;
  } catch (const std::exception& e) {
    g_warning("closing the window %s failed: %s", label.c_str(), e.what());
    return;
  } catch (...) {
    g_warning("closing the window %s failed", label.c_str());
    return;
  }
  // The handler may have destroyed the window itself.
  if (auto* still = window(label)) gtk_widget_destroy(GTK_WIDGET(still->window));
}

void GtkApp::on_destroy(GtkWidget* widget, gpointer self) { static_cast<GtkApp*>(self)->forget(widget); }

void GtkApp::forget(GtkWidget* widget) {
  auto found = std::find_if(windows_.begin(), windows_.end(),
                            [&](const auto& w) { return GTK_WIDGET(w->window) == widget; });
  if (found == windows_.end()) return;
  auto label = (*found)->label;
  events_.drop_webview(label);
  windows_.erase(found);
  if (windows_.empty()) {
    // The last window is gone: the application ends, as a requested exit with code 0 would.
    if (!quitting_) quit(0);
    return;
  }
  deliver("window:destroyed", nlohmann::json{{"label", label}}, std::nullopt);
}

void GtkApp::quit(int code) {
  if (quitting_) return;
  quitting_ = true;
  exit_code_ = code;
  // Destroying the views first lets the engine's processes finish their writes (local storage).
  while (!windows_.empty()) gtk_widget_destroy(GTK_WIDGET(windows_.back()->window));
  if (gtk_main_level() > 0) gtk_main_quit();
}

gboolean GtkApp::on_end_signal(gpointer self) {
  static_cast<GtkApp*>(self)->quit(0);
  return G_SOURCE_CONTINUE;
}

void GtkApp::request_exit(int code) {
  post_to_main([this, code] { quit(code); });
}

void GtkApp::request_restart() {
  restart_ = true;
  quit(0);
}

void GtkApp::post_to_main(std::function<void()> fn) {
  g_idle_add_full(G_PRIORITY_DEFAULT, run_posted, new std::function<void()>(std::move(fn)), free_posted);
}

void GtkApp::emit(std::string_view event, const nlohmann::json& payload) {
  post_to_main([this, event = std::string(event), payload] { deliver(event, payload, std::nullopt); });
}

void GtkApp::emit_to(std::string_view label, std::string_view event, const nlohmann::json& payload) {
  post_to_main([this, label = std::string(label), event = std::string(event), payload] {
    deliver(event, payload, label);
  });
}

void GtkApp::deliver(std::string_view event, const nlohmann::json& payload,
                     const std::optional<std::string>& to_label) {
  for (const auto& listener : events_.recipients(event, to_label)) {
    auto* w = window(listener.webview);
    if (!w) continue;
    auto script = event_delivery_script(listener, payload);
    webkit_web_view_evaluate_javascript(w->view, script.c_str(), static_cast<gssize>(script.size()), nullptr,
                                        nullptr, nullptr, nullptr, nullptr);
  }
}

bool GtkApp::present_window(std::string_view label) {
  auto present = [this, label = std::string(label)] {
    auto* w = window(label);
    if (!w) return false;
    gtk_window_deiconify(w->window);
    gtk_widget_show(GTK_WIDGET(w->window));
    gtk_window_present(w->window);
    return true;
  };
  if (on_main_thread()) return present();
  auto task = std::make_shared<std::packaged_task<bool()>>(present);
  auto answer = task->get_future();
  post_to_main([task] { (*task)(); });
  return answer.get();
}

void GtkApp::destroy_window(std::string_view label) {
  auto destroy = [this, label = std::string(label)] {
    if (auto* w = window(label)) gtk_widget_destroy(GTK_WIDGET(w->window));
  };
  if (on_main_thread())
    destroy();
  else
    post_to_main(destroy);
}

#ifdef TESSAPLAN_TEST_HOOKS
void GtkApp::on_automation_started(WebKitWebContext*, WebKitAutomationSession* session, gpointer self) {
  auto& app = *static_cast<GtkApp*>(self);
  WebKitApplicationInfo* info = webkit_application_info_new();
  webkit_application_info_set_name(info, app.context_.product_name.c_str());
  webkit_automation_session_set_application_info(session, info);
  webkit_application_info_unref(info);
  g_signal_connect(session, "create-web-view", G_CALLBACK(on_create_web_view), self);
}

// The driver's first browsing context is the window "main"; later ones are new windows.
WebKitWebView* GtkApp::on_create_web_view(WebKitAutomationSession*, gpointer self) {
  auto& app = *static_cast<GtkApp*>(self);
  auto* main = app.window(app.context_.main_window.label);
  if (main && !app.main_view_handed_) {
    app.main_view_handed_ = true;
    return main->view;
  }
  WindowOptions options;
  options.label = "automation-" + std::to_string(app.windows_.size());
  options.url = std::string(kAppOrigin) + "/index.html";
  auto created = app.create_window(options);
  auto* w = std::get_if<Window*>(&created);
  return w ? (*w)->view : nullptr;
}
#endif

}  // namespace tp::gtk
