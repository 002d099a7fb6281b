#pragma once
// A second start of the program brings window "main" to the front and hands it the project
// file named on the second command line ("app:second-instance", the path or null).

#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "src/platform/app.h"

namespace tp {

// The file a second start hands over: the first argument after the program's path that is a
// start-up candidate. A relative argument is resolved against `working_dir`, the second
// process's own working folder, and handed over resolved, since the running instance works
// in another folder.
std::optional<std::string> second_start_file(std::span<const std::string> args, std::string_view working_dir);

// The second-start callback, on the main thread of the running instance.
void on_second_start(App& app, std::span<const std::string> args, std::string_view working_dir);

}  // namespace tp
