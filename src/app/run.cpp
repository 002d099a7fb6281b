#include "src/app/run.h"

#include <cstdio>
#include <cstdlib>
#include <exception>
#include <optional>

#include "config/asset_table.h"
#include "src/aftereffects/script_install.h"
#include "src/app/close_protocol.h"
#include "src/app/context_thread.h"
#include "src/app/host_state.h"
#include "src/app/install_only.h"
#include "src/app/program_commands.h"
#include "src/app/second_start.h"
#include "src/commands/task_runtime.h"
#include "src/platform/dialogs.h"
#include "src/platform/host.h"
#include "src/platform/plugins.h"
#include "src/platform/single_instance_plugin.h"

namespace tp {

namespace {

// A plug-in with a name only: the updater, which the program reaches through its own commands
// (the access tables grant the page none of its own).
Plugin named_plugin(std::string name) {
  Plugin plugin;
  plugin.name = std::move(name);
  return plugin;
}

// The native dialogs, reached the same way. They need the running application, so the state
// gets them, and the close protocol that asks through them, once it is built and before any
// window exists. Both stay for the process's life, as the close watchdogs may outlive the loop.
Plugin dialog_plugin(HostState& state) {
  Plugin plugin = named_plugin("dialog");
  plugin.setup = [&state](App& app) -> std::optional<int> {
    state.dialogs = platform::make_app_dialogs(app);
    state.close_protocol.emplace(CloseProtocol{app, state.close_guard, *state.dialogs});
    return std::nullopt;
  };
  return plugin;
}

// The window-event handler: true keeps the window open.
bool keep_window_open(HostState& state, std::string_view label) {
  return state.close_protocol && !state.close_protocol->on_close_requested(label);
}

}  // namespace

bool is_install_only(const std::vector<std::string>& args) {
  for (const auto& arg : args)
    if (arg == ae::kInstallOnlySwitch) return true;
  return false;
}

int run(const std::vector<std::string>& args) {
  // Decided before anything of the platform starts: the install-only mode needs no display.
  if (is_install_only(args)) {
    install_ae_scripts_only();
    return 0;
  }

  // Managed state and the runtime live as long as the process: detached tasks and watchdogs
  // may still hold them while the process ends.
  static HostState state;
  static TaskRuntime runtime;

  AppBuilder builder;
  builder.plugin(single_instance_plugin(args, on_second_start))
      .plugin(opener_plugin())
      .plugin(dialog_plugin(state))
      .plugin(named_plugin("updater"))
      .plugin(process_plugin())
      .plugin(browser_keys_plugin())
      .on_close_requested([](App&, std::string_view label) { return keep_window_open(state, label); })
      .invoke_handler([](Call& call) { return dispatch_command(call, state, runtime); },
                      [](std::string_view name) { return body_limit(name); });

  auto built = build_context_on_thread(embedded_assets());
  if (!built.context) {
    std::fprintf(stderr, "%s\n", built.error.c_str());
    return kFatalStartCode;
  }
  int code = 0;
  try {
    code = builder.run(std::move(*built.context), args);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "running the application failed: %s\n", e.what());
    return kFatalStartCode;
  }
  // The process ends here with the loop's code, without waiting for tasks that still run:
  // a task may wait on the event loop that has just ended.
  std::fflush(nullptr);
  std::_Exit(code);
}

}  // namespace tp
