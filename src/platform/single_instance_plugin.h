#pragma once
// The single-instance guard as the first plug-in of the application.

#include <functional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "src/platform/host.h"

namespace tp {

// Called on the main thread of the running instance with a later start's command line
// (program path first) and that process's working folder.
using SecondStartHandler =
    std::function<void(App&, std::span<const std::string> args, std::string_view working_dir)>;

// Guards the user's one running instance: the first start keeps listening for later ones; a
// later start hands over `args` and its working folder and ends with exit code 0 before any
// window exists. When the guard cannot be set up the program runs unguarded.
Plugin single_instance_plugin(std::vector<std::string> args, SecondStartHandler on_second_start);

}  // namespace tp
