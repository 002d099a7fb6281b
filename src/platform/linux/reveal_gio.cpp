// The file manager is asked over D-Bus (org.freedesktop.FileManager1) to show the item; when
// that call fails, the folder (for a file, its parent folder) is opened with the desktop's
// default handler. Both carry file:// URIs of absolute paths, so nothing the user named can
// be read as an option, and no shell is involved.

#include <memory>
#include <string>

#include <gio/gio.h>

#include "src/platform/reveal.h"

namespace tp::platform {

namespace {

constexpr int kFileManagerTimeoutMs = 5000;

Status open_with_default_handler(const std::string& folder_uri) {
  g_autoptr(GError) error = nullptr;
  if (!g_app_info_launch_default_for_uri(folder_uri.c_str(), nullptr, &error)) return Error{error->message};
  return ok_status();
}

// The file manager's answer arrives on the main loop; only a failure needs anything done.
void on_file_manager_reply(GObject* source, GAsyncResult* result, gpointer data) {
  std::unique_ptr<std::string> fallback_uri(static_cast<std::string*>(data));
  g_autoptr(GError) error = nullptr;
  g_autoptr(GVariant) reply = g_dbus_connection_call_finish(G_DBUS_CONNECTION(source), result, &error);
  if (reply == nullptr) open_with_default_handler(*fallback_uri);
}

class GioRevealer final : public Revealer {
public:
  Status reveal(const std::filesystem::path& absolute, bool is_folder) override {
    g_autoptr(GFile) item = g_file_new_for_path(absolute.c_str());
    g_autofree gchar* item_uri = g_file_get_uri(item);
    g_autoptr(GFile) parent = is_folder ? nullptr : g_file_get_parent(item);
    g_autofree gchar* folder_uri = g_file_get_uri(parent != nullptr ? parent : item);

    g_autoptr(GError) error = nullptr;
    g_autoptr(GDBusConnection) bus = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, &error);
    if (bus == nullptr) return open_with_default_handler(folder_uri);

    const gchar* uris[] = {item_uri, nullptr};
    g_dbus_connection_call(bus, "org.freedesktop.FileManager1", "/org/freedesktop/FileManager1",
                           "org.freedesktop.FileManager1", is_folder ? "ShowFolders" : "ShowItems",
                           g_variant_new("(^ass)", uris, ""), nullptr, G_DBUS_CALL_FLAGS_NONE,
                           kFileManagerTimeoutMs, nullptr, on_file_manager_reply,
                           new std::string(folder_uri));
    return ok_status();
  }
};

}  // namespace

Revealer& file_manager() {
  static GioRevealer revealer;
  return revealer;
}

}  // namespace tp::platform
