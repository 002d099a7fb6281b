// The dialogs and the single-instance guard, attached to the running GTK application.

#include <cstdio>
#include <filesystem>
#include <memory>
#include <mutex>
#include <vector>

#include "src/platform/dialogs.h"
#include "src/platform/linux/gtk_app.h"
#include "src/platform/single_instance.h"
#include "src/platform/single_instance_plugin.h"

namespace tp {

namespace platform {

std::unique_ptr<dialogs::DialogService> make_app_dialogs(App& app) {
  return make_dialog_service(app, [&app]() -> GtkWindow* {
    gtk::Window* main = static_cast<gtk::GtkApp&>(app).window("main");
    return main ? main->window : nullptr;
  });
}

}  // namespace platform

namespace {

// The guard of the running instance and where it hands later starts' command lines: the
// guard listens before the application exists, so what arrives meanwhile waits here.
struct InstanceGuardState {
  std::mutex mutex;
  App* app = nullptr;  // set while the application exists
  std::vector<platform::InstanceMessage> waiting;
  SecondStartHandler on_second_start;
  platform::AcquireResult held;
};

void deliver(App& app, const SecondStartHandler& on_second_start, platform::InstanceMessage message) {
  app.post_to_main([&app, on_second_start, message = std::move(message)] {
    on_second_start(app, message.args, message.working_dir);
  });
}

}  // namespace

Plugin single_instance_plugin(std::vector<std::string> args, SecondStartHandler on_second_start) {
  auto state = std::make_shared<InstanceGuardState>();
  state->on_second_start = std::move(on_second_start);
  Plugin plugin;
  plugin.name = "single-instance";
  // A later start hands its command line over before it opens the display: it needs none.
  plugin.before_display = [args = std::move(args), state](const AppContext& context) -> std::optional<int> {
    std::error_code ec;
    const std::string working_dir = std::filesystem::current_path(ec).string();
    state->held = platform::acquire_single_instance(
        platform::instance_dir(context.identifier), {working_dir, args},
        [state](platform::InstanceMessage message) {
          const std::lock_guard lock(state->mutex);
          if (state->app)
            deliver(*state->app, state->on_second_start, std::move(message));
          else
            state->waiting.push_back(std::move(message));
        });
    using Role = platform::AcquireResult::Role;
    if (state->held.role == Role::HandedOver) return 0;
    if (!state->held.error.empty())
      std::fprintf(stderr, "tessaplan: single-instance guard: %s\n", state->held.error.c_str());
    if (state->held.role == Role::HandOverFailed) return 0;
    return std::nullopt;
  };
  plugin.setup = [state](App& app) -> std::optional<int> {
    const std::lock_guard lock(state->mutex);
    state->app = &app;
    for (platform::InstanceMessage& message : state->waiting)
      deliver(app, state->on_second_start, std::move(message));
    state->waiting.clear();
    return std::nullopt;
  };
  // The guard's thread stops before the application goes, so that it never posts to it, and
  // the guard is gone before a restart starts the program again.
  plugin.teardown = [state](App&) {
    {
      const std::lock_guard lock(state->mutex);
      state->app = nullptr;
    }
    state->held = platform::AcquireResult{};
  };
  return plugin;
}

}  // namespace tp
