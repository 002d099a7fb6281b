#pragma once
// The After Effects hand-off's seams on this platform: the process table, starting After Effects
// without waiting, the clock and the temporary folder, and the elevation of the install-only
// start.

#include <filesystem>
#include <string>
#include <vector>

#include "src/aftereffects/launch.h"
#include "src/aftereffects/script_install.h"

namespace tp::platform {

// The real system of the hand-off.
ae::AeSystem& ae_system();

// The real elevation: pkexec, handing on the program-files roots the elevated copy searches.
ae::Elevator& ae_elevator();

// The argument vector of the real elevation: pkexec runs `env` with the program-files
// variables that are set (pkexec clears the environment) and then `exe` with the install-only
// switch.
std::vector<std::string> elevated_install_command(const std::filesystem::path& exe);

}  // namespace tp::platform
