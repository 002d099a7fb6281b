#include <gtk/gtk.h>
#include <unistd.h>

#include <cstdio>

#include "src/platform/host.h"
#include "src/platform/linux/gtk_app.h"

namespace tp {

AppBuilder& AppBuilder::plugin(Plugin plugin) {
  plugins_.push_back(std::move(plugin));
  return *this;
}

AppBuilder& AppBuilder::on_close_requested(CloseRequestHandler handler) {
  close_handler_ = std::move(handler);
  return *this;
}

AppBuilder& AppBuilder::invoke_handler(InvokeHandler handler, BodyLimit body_limit) {
  invoke_handler_ = std::move(handler);
  body_limit_ = std::move(body_limit);
  return *this;
}

int AppBuilder::run(AppContext context, const std::vector<std::string>& args) {
  bool automation = false;
#ifdef TESSAPLAN_TEST_HOOKS
  for (const auto& arg : args)
    if (arg == "--automation") automation = true;
#endif
  for (const auto& plugin : plugins_)
    if (plugin.before_display)
      if (auto code = plugin.before_display(context)) return *code;

  // GTK reads no options of ours: it gets the program name only.
  int argc = 1;
  std::string program = args.empty() ? std::string("tessaplan") : args.front();
  char* argv_storage[] = {program.data(), nullptr};
  char** argv = argv_storage;
  if (!gtk_init_check(&argc, &argv)) throw StartError("cannot open the display");

  int code = 0;
  bool restart = false;
  {
    // Ended before a restart too: the engine's last local storage writes are on disk only once
    // the application has let it finish.
    gtk::GtkApp app(std::move(context), args, std::move(plugins_), std::move(close_handler_),
                    std::move(invoke_handler_), std::move(body_limit_), automation);
    code = app.run();
    restart = app.restart_requested();
  }
  if (restart) {
    std::vector<char*> again;
    for (const auto& arg : args) again.push_back(const_cast<char*>(arg.c_str()));
    again.push_back(nullptr);
    std::fflush(nullptr);
    execv("/proc/self/exe", again.data());
    std::perror("restarting the program failed");
  }
  return code;
}

}  // namespace tp
