// The dialogs and the single-instance guard, attached to the running GTK application.

#include <cstdio>
#include <filesystem>
#include <memory>

#include "src/platform/dialogs.h"
#include "src/platform/linux/gtk_app.h"
#include "src/platform/single_instance.h"
#include "src/platform/single_instance_plugin.h"

namespace tp {

namespace platform {

dialogs::DialogService& app_dialogs(App& app) {
  static const std::unique_ptr<dialogs::DialogService> service = make_dialog_service(app, [&app]() -> GtkWindow* {
    gtk::Window* main = static_cast<gtk::GtkApp&>(app).window("main");
    return main ? main->window : nullptr;
  });
  return *service;
}

}  // namespace platform

Plugin single_instance_plugin(std::vector<std::string> args, SecondStartHandler on_second_start) {
  Plugin plugin;
  plugin.name = "single-instance";
  // The guard listens as long as the plug-in lives: it goes with the application, before a
  // restart starts the program again.
  auto guard = std::make_shared<platform::AcquireResult>();
  plugin.setup = [guard, args = std::move(args), on_second_start = std::move(on_second_start)](App& app) -> std::optional<int> {
    std::error_code ec;
    const std::string working_dir = std::filesystem::current_path(ec).string();
    platform::AcquireResult& held = *guard;
    held = platform::acquire_single_instance(
        platform::instance_dir(static_cast<gtk::GtkApp&>(app).context().identifier), {working_dir, args},
        [&app, on_second_start](platform::InstanceMessage message) {
          app.post_to_main([&app, on_second_start, message = std::move(message)] {
            on_second_start(app, message.args, message.working_dir);
          });
        });
    using Role = platform::AcquireResult::Role;
    if (held.role == Role::HandedOver) return 0;
    if (!held.error.empty()) std::fprintf(stderr, "tessaplan: single-instance guard: %s\n", held.error.c_str());
    if (held.role == Role::HandOverFailed) return 0;
    return std::nullopt;
  };
  return plugin;
}

}  // namespace tp
