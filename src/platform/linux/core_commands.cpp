// The framework's own commands that the page uses: events, windows, web-view windows, the
// application's identity and path helpers. Each runs on the main thread after the access
// tables allowed it, and answers its call once.

#include <filesystem>

#include "src/commands/args.h"
#include "src/platform/ipc_gate.h"
#include "src/platform/linux/gtk_app.h"
#include "src/platform/linux/internal.h"
#include "src/platform/user_dirs.h"

namespace tp::gtk {

namespace {

using nlohmann::json;

// Answers are compact JSON with non-ASCII characters kept as they are. Invalid UTF-8 is replaced,
// not thrown on, so any string that reaches an answer can still be sent.
void answer(Call& call, const json& value) {
  call.responder->resolve_json(value.dump(-1, ' ', false, json::error_handler_t::replace));
}
void refuse(Call& call, const std::string& text) { call.responder->reject(text); }

// This is the text use for names, labels and URLs. Path arguments use TextUse::path instead.
constexpr TextUse plain = TextUse::plain;

// A target given as a label, or as {kind, label}; none for every window ({kind: "Any"}).
std::optional<std::string> target_label(ArgReader& args) {
  // A string is taken as the label itself. For an object, only its "label" string counts. Anything
  // else, such as {kind: "Any"}, gives none, which means every listener.
  const json target = args.any("target");
  if (target.is_string()) return target.get<std::string>();
  if (target.is_object()) {
    auto label = target.find("label");
    if (label != target.end() && label->is_string()) return label->get<std::string>();
  }
  return std::nullopt;
}

// Converts logical GTK units to physical pixels by multiplying by the integer scale and
// truncating. For example, 800×600 at scale 2 gives 1600×1200.
json physical_size(double width, double height, int scale) {
  return {{"width", static_cast<long>(width * scale)}, {"height", static_cast<long>(height * scale)}};
}

json physical_position(double x, double y, int scale) {
  return {{"x", static_cast<long>(x * scale)}, {"y", static_cast<long>(y * scale)}};
}

// Answers null when there is no monitor. The name is null when GDK knows no model. Geometry and
// work area are given in physical pixels.
json monitor_json(GdkMonitor* monitor) {
  if (!monitor) return nullptr;
  GdkRectangle geometry, work;
  gdk_monitor_get_geometry(monitor, &geometry);
  gdk_monitor_get_workarea(monitor, &work);
  int scale = gdk_monitor_get_scale_factor(monitor);
  const char* model = gdk_monitor_get_model(monitor);
  return {{"name", model ? json(model) : json(nullptr)},
          {"size", physical_size(geometry.width, geometry.height, scale)},
          {"position", physical_position(geometry.x, geometry.y, scale)},
          {"workArea",
           {{"position", physical_position(work.x, work.y, scale)},
            {"size", physical_size(work.width, work.height, scale)}}},
          {"scaleFactor", scale}};
}

// --- events -------------------------------------------------------------------------------

void event_command(GtkApp& app, Call& call, std::string_view command) {
  // The name is checked before the command is chosen, so listen, unlisten and the emits all refuse
  // a bad name the same way.
  ArgReader args(call);
  auto event = args.text("event", plain);
  if (!valid_event_name(event)) {
    refuse(call, "invalid event name");
    return;
  }
  if (command == "listen") {
    auto target = target_label(args);
    const std::uint64_t handler = args.u64("handler");
    // The listener is recorded with the caller's window label as both its window and its web view.
    // The answer is the new event id, which unlisten later takes back.
    answer(call, app.events().listen(event, call.window_label, call.window_label, target, handler));
  } else if (command == "unlisten") {
    // A missing eventId, or an id that is not registered, still answers null. The result of
    // unlisten is not reported to the page.
    if (auto id = args.optional_u64("eventId")) app.events().unlisten(event, *id);
    answer(call, nullptr);
  } else if (command == "emit" || command == "emit_to") {
    // Only emits are limited by sender. Any window may listen to aux:call or aux:reply.
    if (!event_sender_allowed(event, call.window_label)) {
      refuse(call, "the window " + call.window_label + " may not send " + event);
      return;
    }
    std::optional<std::string> to;
    // Plain "emit" leaves the target empty, so every listener of the event receives it.
    if (command == "emit_to") to = target_label(args);
    auto payload = args.any("payload");
    // The caller is answered before delivery begins.
    answer(call, nullptr);
    app.deliver(event, payload, to);
  } else {
    refuse(call, "command plugin:event|" + std::string(command) + " not found");
  }
}

// --- windows ------------------------------------------------------------------------------

bool window_command(GtkApp& app, Call& call, std::string_view command) {
  ArgReader args(call);
  // Without a "label" argument, a command applies to the caller's own window.
  auto label = args.optional_text("label", plain).value_or(call.window_label);
  // The window list is answered before the label lookup, so an unknown label does not make this
  // command fail.
  if (command == "get_all_windows") {
    json labels = json::array();
    for (const auto* w : app.windows()) labels.push_back(w->label);
    answer(call, labels);
    return true;
  }
  auto* w = app.window(label);
  if (!w) {
    refuse(call, "window not found: " + label);
    return true;
  }
  GtkWidget* widget = GTK_WIDGET(w->window);
  GdkWindow* gdk = gtk_widget_get_window(widget);
  int scale = gtk_widget_get_scale_factor(widget);
  // Before the window is realized there is no GdkWindow, so the state is empty and is_minimized
  // and is_fullscreen answer false.
  auto state = gdk ? gdk_window_get_state(gdk) : GdkWindowState{};

  if (command == "show") {
    gtk_widget_show(widget);
    answer(call, nullptr);
  } else if (command == "set_focus") {
    gtk_window_present(w->window);
    answer(call, nullptr);
  } else if (command == "close" || command == "destroy") {
    // Answer first: the window and the page that asked may be gone right after.
    answer(call, nullptr);
    bool close = command == "close";
    // Only the label is captured, and the window is looked up again when the task runs. If it has
    // already closed by then, the task does nothing. "close" goes through request_close, while
    // "destroy" destroys the widget directly.
    app.post_to_main([&app, label, close] {
      if (auto* still = app.window(label)) {
        if (close)
          app.request_close(*still);
        else
          gtk_widget_destroy(GTK_WIDGET(still->window));
      }
    });
  } else if (command == "start_dragging") {
    GdkDevice* pointer = gdk_seat_get_pointer(gdk_display_get_default_seat(gtk_widget_get_display(widget)));
    int x = 0, y = 0;
    gdk_device_get_position(pointer, nullptr, &x, &y);
    // The drag starts from the pointer's current screen position with button 1. The page's own
    // press event is not used.
    gtk_window_begin_move_drag(w->window, 1, x, y, GDK_CURRENT_TIME);
    answer(call, nullptr);
  } else if (command == "scale_factor") {
    answer(call, static_cast<double>(scale));
  } else if (command == "inner_size") {
    answer(call, physical_size(gtk_widget_get_allocated_width(GTK_WIDGET(w->view)),
                               gtk_widget_get_allocated_height(GTK_WIDGET(w->view)), scale));
  } else if (command == "outer_size" || command == "outer_position") {
    GdkRectangle frame{0, 0, 0, 0};
    if (gdk) gdk_window_get_frame_extents(gdk, &frame);
    // Without a GdkWindow only the size is known, and the position stays at 0,0.
    if (!gdk) gtk_window_get_size(w->window, &frame.width, &frame.height);
    answer(call, command == "outer_size" ? physical_size(frame.width, frame.height, scale)
                                         : physical_position(frame.x, frame.y, scale));
  } else if (command == "inner_position") {
    int x = 0, y = 0;
    // The web view's origin in screen coordinates; 0,0 if the view is not realized yet.
    if (GdkWindow* view_window = gtk_widget_get_window(GTK_WIDGET(w->view)))
      gdk_window_get_origin(view_window, &x, &y);
    answer(call, physical_position(x, y, scale));
  } else if (command == "title") {
    const char* title = gtk_window_get_title(w->window);
    answer(call, title ? title : "");
  } else if (command == "is_visible") {
    answer(call, static_cast<bool>(gtk_widget_get_visible(widget)));
  } else if (command == "is_minimized") {
    answer(call, (state & GDK_WINDOW_STATE_ICONIFIED) != 0);
  } else if (command == "is_maximized") {
    answer(call, static_cast<bool>(gtk_window_is_maximized(w->window)));
  } else if (command == "is_fullscreen") {
    answer(call, (state & GDK_WINDOW_STATE_FULLSCREEN) != 0);
  } else if (command == "is_focused") {
    answer(call, static_cast<bool>(gtk_window_is_active(w->window)));
  } else if (command == "is_resizable") {
    answer(call, static_cast<bool>(gtk_window_get_resizable(w->window)));
  } else if (command == "is_decorated") {
    answer(call, static_cast<bool>(gtk_window_get_decorated(w->window)));
  } else if (command == "is_enabled") {
    answer(call, static_cast<bool>(gtk_widget_get_sensitive(widget)));
  } else if (command == "is_closable") {
    answer(call, w->closable);
  } else if (command == "is_maximizable") {
    answer(call, w->maximizable);
  } else if (command == "is_minimizable") {
    answer(call, w->minimizable);
  } else if (command == "is_always_on_top") {
    answer(call, w->always_on_top);
  } else if (command == "internal_toggle_maximize") {
    // Unmaximizing is always allowed, but maximizing only when the window is marked maximizable.
    if (gtk_window_is_maximized(w->window))
      gtk_window_unmaximize(w->window);
    else if (w->maximizable)
      gtk_window_maximize(w->window);
    answer(call, nullptr);
  } else if (command == "theme") {
    gboolean dark = FALSE;
    // The theme comes from GTK's global dark-theme preference, not from the window itself.
    g_object_get(gtk_settings_get_default(), "gtk-application-prefer-dark-theme", &dark, nullptr);
    answer(call, dark ? "dark" : "light");
  } else if (command == "cursor_position") {
    GdkDevice* pointer = gdk_seat_get_pointer(gdk_display_get_default_seat(gtk_widget_get_display(widget)));
    int x = 0, y = 0;
    gdk_device_get_position(pointer, nullptr, &x, &y);
    answer(call, physical_position(x, y, scale));
  } else if (command == "current_monitor") {
    answer(call, gdk ? monitor_json(gdk_display_get_monitor_at_window(gtk_widget_get_display(widget), gdk))
                     : json(nullptr));
  } else if (command == "primary_monitor") {
    answer(call, monitor_json(gdk_display_get_primary_monitor(gtk_widget_get_display(widget))));
  } else if (command == "available_monitors") {
    GdkDisplay* display = gtk_widget_get_display(widget);
    json all = json::array();
    for (int i = 0; i < gdk_display_get_n_monitors(display); ++i)
      all.push_back(monitor_json(gdk_display_get_monitor(display, i)));
    answer(call, all);
  } else if (command == "monitor_from_point") {
    // The point is in physical pixels and is divided by the asking window's scale to get GDK's
    // logical units. For example, x 3840 at scale 2 gives 1920. A missing coordinate counts as 0.
    auto x = args.optional_number("x").value_or(0) / scale;
    auto y = args.optional_number("y").value_or(0) / scale;
    answer(call, monitor_json(gdk_display_get_monitor_at_point(gtk_widget_get_display(widget),
                                                               static_cast<int>(x), static_cast<int>(y))));
  } else {
    // False lets run_framework_command send the "not supported" refusal. Every other branch has
    // already answered.
    return false;
  }
  return true;
}

// --- web-view windows ---------------------------------------------------------------------

void create_webview_window(GtkApp& app, Call& call) {
  ArgReader outer(call);
  std::optional<ArgReader> nested = outer.object("options");
  // Options may come nested under "options" or directly as the call's arguments. The nested object
  // is used whenever it is present.
  ArgReader& o = nested ? *nested : outer;
  WindowOptions options;
  options.label = o.optional_text("label", plain).value_or("");
  auto url = o.optional_text("url", plain).value_or("index.html");
  auto resolved = app_relative_url(url);
  if (!resolved) {
    refuse(call, "a window may only show the application's own pages, not " + url);
    return;
  }
  options.url = *resolved;
  options.title = o.optional_text("title", plain).value_or(app.context().product_name);
  options.width = o.optional_number("width").value_or(800);
  options.height = o.optional_number("height").value_or(600);
  options.x = o.optional_number("x");
  options.y = o.optional_number("y");
  options.min_width = o.optional_number("minWidth");
  options.min_height = o.optional_number("minHeight");
  options.max_width = o.optional_number("maxWidth");
  options.max_height = o.optional_number("maxHeight");
  options.parent = o.optional_text("parent", plain);
  options.center = o.optional_boolean("center").value_or(false);
  options.focus = o.optional_boolean("focus").value_or(true);
  options.visible = o.optional_boolean("visible").value_or(true);
  options.resizable = o.optional_boolean("resizable").value_or(true);
  options.maximizable = o.optional_boolean("maximizable").value_or(true);
  options.minimizable = o.optional_boolean("minimizable").value_or(true);
  options.closable = o.optional_boolean("closable").value_or(true);
  options.decorations = o.optional_boolean("decorations").value_or(true);
  options.always_on_top = o.optional_boolean("alwaysOnTop").value_or(false);
  options.maximized = o.optional_boolean("maximized").value_or(false);
  options.fullscreen = o.optional_boolean("fullscreen").value_or(false);
  // The result holds a string on failure; that text becomes the refusal, and success answers null.
  auto created = app.create_window(options);
  if (auto* error = std::get_if<std::string>(&created))
    refuse(call, *error);
  else
    answer(call, nullptr);
}

void webview_command(GtkApp& app, Call& call, std::string_view command) {
  if (command == "create_webview_window") {
    create_webview_window(app, call);
  } else if (command == "get_all_webviews") {
    json all = json::array();
    // Each window is reported as one web view that carries the window's own label.
    for (const auto* w : app.windows()) all.push_back({{"label", w->label}, {"windowLabel", w->label}});
    answer(call, all);
  } else if (command == "webview_position") {
    // These reuse the window commands, which answer the call themselves. Their boolean result is
    // ignored here, because inner_position and inner_size are always handled.
    window_command(app, call, "inner_position");
  } else if (command == "webview_size") {
    window_command(app, call, "inner_size");
  } else if (command == "internal_toggle_devtools") {
    answer(call, nullptr);
  } else {
    refuse(call, "command plugin:webview|" + std::string(command) + " not found");
  }
}

// --- application and paths ----------------------------------------------------------------

void app_command(GtkApp& app, Call& call, std::string_view command) {
  const auto& context = app.context();
  if (command == "name") {
    answer(call, context.product_name);
  } else if (command == "version") {
    answer(call, context.version);
  } else if (command == "identifier") {
    answer(call, context.identifier);
  } else if (command == "supports_multiple_windows") {
    answer(call, true);
  } else if (command == "bundle_type" || command == "register_listener" || command == "remove_listener") {
    answer(call, nullptr);
  } else {
    // The query of the framework's own version: this host's version is the program's.
    answer(call, context.version);
  }
}

// The framework's number of the user's Videos folder, the one base folder the page asks for.
constexpr double kVideoDirectory = 10;

void path_command(Call& call, std::string_view command) {
  namespace fs = std::filesystem;
  ArgReader args(call);
  // Each call reads "path" afresh, and a missing path is empty. An empty path gives empty results
  // for dirname and extname, and false for is_absolute.
  auto path_arg = [&] { return fs::path(args.optional_text("path", TextUse::path).value_or("")); };
  auto joined = [&] {
    fs::path out;
    for (const std::string& part :
         args.optional_texts("paths", TextUse::path).value_or(std::vector<std::string>{}))
      out /= part;
    return out;
  };
  if (command == "basename") {
    auto name = path_arg().filename().string();
    if (auto ext = args.optional_text("ext", plain); ext && name.ends_with(*ext))
      name.resize(name.size() - ext->size());
    answer(call, name);
  } else if (command == "dirname") {
    answer(call, path_arg().parent_path().string());
  } else if (command == "extname") {
    auto ext = path_arg().extension().string();
    // The leading dot is dropped, so "a.tar.gz" gives "gz". A name with no extension gives "".
    answer(call, ext.empty() ? ext : ext.substr(1));
  } else if (command == "is_absolute") {
    answer(call, path_arg().is_absolute());
  } else if (command == "normalize") {
    // This is purely lexical: "a/./b/../c" becomes "a/c", and nothing on disk is consulted.
    answer(call, path_arg().lexically_normal().string());
  } else if (command == "join") {
    answer(call, joined().lexically_normal().string());
  } else if (command == "resolve") {
    std::error_code ec;
    // Relative input is taken against the current working directory. No paths at all resolves to
    // that directory itself.
    const fs::path absolute = fs::absolute(joined(), ec);
    if (ec)
      refuse(call, "cannot resolve the path: " + ec.message());
    else
      answer(call, absolute.lexically_normal().string());
  } else if (command == "resolve_directory" && args.optional_number("directory") == kVideoDirectory) {
    auto videos = platform::user_videos_dir();
    if (!videos.ok()) return refuse(call, videos.error());
    const fs::path below = path_arg();
    // An empty path answers the Videos folder itself. Otherwise the path is joined below it and
    // normalized.
    answer(call, (below.empty() ? videos.value() : videos.value() / below).lexically_normal().string());
  } else {
    refuse(call, "command plugin:path|" + std::string(command) + " is not supported by this host");
  }
}

}  // namespace

// The built-in plug-in names are matched first, so a registered plug-in named "event", "window",
// "webview", "app" or "path" is never reached. Only then is the command looked up in the
// registered plug-ins.
void run_framework_command(GtkApp& app, Call& call, std::string_view plugin, std::string_view command) {
  if (plugin == "event") return event_command(app, call, command);
  if (plugin == "window") {
    if (!window_command(app, call, command))
      refuse(call, "command plugin:window|" + std::string(command) + " is not supported by this host");
    return;
  }
  if (plugin == "webview") return webview_command(app, call, command);
  if (plugin == "app") return app_command(app, call, command);
  if (plugin == "path") return path_command(call, command);
  // A plug-in that is registered but lacks the command gets the same refusal as an unknown
  // plug-in.
  if (const auto* registered = app.plugin(plugin)) {
    if (auto found = registered->commands.find(command); found != registered->commands.end())
      return found->second(call);
  }
  refuse(call, "command plugin:" + std::string(plugin) + "|" + std::string(command) +
                   " is not supported by this host");
}

}  // namespace tp::gtk
