#pragma once
// The application handle: what the host core may ask of the running application. The
// Linux backend implements it with GTK and WebKitGTK; tests use a fake.

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

namespace tp {

struct AppContext;

class App {
public:
  virtual ~App() = default;

  // Asks the event loop to end the process with `code` once it next runs.
  virtual void request_exit(int code) = 0;
  // Ends the event loop and starts this program again with the same command line, once the
  // windows and the single-instance guard are gone. Main thread only.
  virtual void request_restart() = 0;
  // Emits an event to every page ("area:name", payload as JSON). Failures are ignored.
  virtual void emit(std::string_view event, const nlohmann::json& payload) = 0;
  // Emits an event to the pages of the window `label` only. Failures are ignored.
  virtual void emit_to(std::string_view label, std::string_view event, const nlohmann::json& payload) = 0;
  // Runs `fn` on the main (event-loop) thread.
  virtual void post_to_main(std::function<void()> fn) = 0;
  // Un-minimises, shows and focuses the window `label`; false when it does not exist.
  virtual bool present_window(std::string_view label) = 0;
  // Destroys the window `label` without asking anybody.
  virtual void destroy_window(std::string_view label) = 0;
  // The configuration the application runs with (identity, version, window, policy).
  virtual const AppContext& context() const = 0;
  // The command line of this process, the program path first.
  virtual const std::vector<std::string>& args() const = 0;
};

}  // namespace tp
