// The file manager as the program reaches it: a private session bus with a stand-in that
// owns org.freedesktop.FileManager1 and records what it is asked to show.

#include "src/platform/reveal.h"

#include <string>
#include <vector>

#include <gio/gio.h>
#include <gtest/gtest.h>

#include "tests/support/temp_dir.h"

namespace tp::platform {
namespace {

constexpr char kInterface[] = R"(<node><interface name="org.freedesktop.FileManager1">
  <method name="ShowItems"><arg type="as" direction="in"/><arg type="s" direction="in"/></method>
  <method name="ShowFolders"><arg type="as" direction="in"/><arg type="s" direction="in"/></method>
</interface></node>)";

struct Request {
  std::string method;
  std::vector<std::string> uris;
};

// Records the method and its URIs into the vector given as user data, then replies with no value
// so the caller's asynchronous call finishes without error.
void on_method_call(GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar* method,
                    GVariant* parameters, GDBusMethodInvocation* invocation, gpointer data) {
  auto* requests = static_cast<std::vector<Request>*>(data);
  g_autofree const gchar** uris = nullptr;
  const gchar* startup_id = nullptr;
  // "^a&s" gives a newly allocated array of strings borrowed from parameters; g_autofree frees
  // only the array, and the startup id is ignored.
  g_variant_get(parameters, "(^a&s&s)", &uris, &startup_id);
  Request request{method, {}};
  for (const gchar** uri = uris; *uri != nullptr; ++uri) request.uris.emplace_back(*uri);
  requests->push_back(std::move(request));
  g_dbus_method_invocation_return_value(invocation, nullptr);
}

class FileManagerTest : public ::testing::Test {
protected:
  void SetUp() override {
    g_test_dbus_up(bus_);
    g_autoptr(GError) error = nullptr;
    service_ = g_dbus_connection_new_for_address_sync(
        g_test_dbus_get_bus_address(bus_),
        static_cast<GDBusConnectionFlags>(G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT |
                                          G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION),
        nullptr, nullptr, &error);
    ASSERT_NE(service_, nullptr) << error->message;
    g_autoptr(GDBusNodeInfo) node = g_dbus_node_info_new_for_xml(kInterface, nullptr);
    // Static because GDBus keeps the vtable pointer for as long as the object stays registered.
    static const GDBusInterfaceVTable vtable = {on_method_call, nullptr, nullptr, {}};
    g_dbus_connection_register_object(service_, "/org/freedesktop/FileManager1", node->interfaces[0], &vtable,
                                      &requests_, nullptr, nullptr);
    // Takes the well-known name synchronously before any test runs, so the revealer's first call
    // finds an owner.
    g_autoptr(GVariant) owned = g_dbus_connection_call_sync(
        service_, "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus", "RequestName",
        g_variant_new("(su)", "org.freedesktop.FileManager1", 0u), nullptr, G_DBUS_CALL_FLAGS_NONE, -1,
        nullptr, &error);
    ASSERT_NE(owned, nullptr) << error->message;
  }
  void TearDown() override {
    if (service_ != nullptr) g_object_unref(service_);
    g_test_dbus_down(bus_);
    g_object_unref(bus_);
  }
  // Runs the main loop until the stand-in has received `count` requests (or 5 seconds pass).
  void wait_for(std::size_t count) {
    const gint64 deadline = g_get_monotonic_time() + 5 * G_USEC_PER_SEC;
    while (requests_.size() < count && g_get_monotonic_time() < deadline)
      g_main_context_iteration(nullptr, FALSE);
  }

  // The bus is created with the fixture, then taken down and released in TearDown.
  GTestDBus* bus_ = g_test_dbus_new(G_TEST_DBUS_NONE);
  GDBusConnection* service_ = nullptr;
  std::vector<Request> requests_;
  test::TempDir dir;
};

TEST_F(FileManagerTest, AFileIsShownAsItemAndAFolderAsFolderByFileUri) {
  // A leading '-', a '#' and a non-ASCII letter check that the name arrives escaped in a file URI,
  // not as an option.
  const std::filesystem::path file = dir / "-take 1#ü.tspl";
  ASSERT_TRUE(file_manager().reveal(file, false).ok());
  ASSERT_TRUE(file_manager().reveal(dir.path(), true).ok());
  wait_for(2);
  ASSERT_EQ(requests_.size(), 2u);
  g_autofree gchar* file_uri = g_filename_to_uri(file.c_str(), nullptr, nullptr);
  g_autofree gchar* dir_uri = g_filename_to_uri(dir.path().c_str(), nullptr, nullptr);
  EXPECT_EQ(requests_[0].method, "ShowItems");
  EXPECT_EQ(requests_[0].uris, std::vector<std::string>{file_uri});
  EXPECT_TRUE(requests_[0].uris[0].starts_with("file:///"));
  EXPECT_EQ(requests_[1].method, "ShowFolders");
  EXPECT_EQ(requests_[1].uris, std::vector<std::string>{dir_uri});
}

}  // namespace
}  // namespace tp::platform
