#pragma once
// The per-user base folders under which the program keeps its own files: the roaming
// application data (settings that follow the user) and the local application data (logs).
// Callers append the application identifier themselves.

#include <filesystem>

#include "src/core/outcome.h"

namespace tp::platform {

// The per-user roaming application-data folder, or the reason it cannot be found.
Outcome<std::filesystem::path> roaming_app_data_dir();

// The per-user local application-data folder, or the reason it cannot be found.
Outcome<std::filesystem::path> local_app_data_dir();

}  // namespace tp::platform
