// The XDG base folders stand in for the roaming and local application data: data for the
// roaming folder, state for the local one. Read from the environment on every call, so a
// changed environment (tests) is seen at once.

#include <cstdlib>
#include <string>

#include "src/platform/app_data_dirs.h"

namespace tp::platform {

namespace {

// `variable` when it holds an absolute path (relative values are ignored, as the XDG rules
// ask), else `fallback` below the home folder.
Outcome<std::filesystem::path> xdg_dir(const char* variable, const char* fallback) {
  if (const char* value = std::getenv(variable); value != nullptr) {
    std::filesystem::path path(value);
    if (path.is_absolute()) return path;
  }
  const char* home = std::getenv("HOME");
  if (home == nullptr || *home == '\0') return Error{std::string(variable) + " and HOME are not set"};
  std::filesystem::path path(home);
  if (!path.is_absolute()) return Error{"HOME is not an absolute path: " + path.string()};
  return path / fallback;
}

}  // namespace

Outcome<std::filesystem::path> roaming_app_data_dir() { return xdg_dir("XDG_DATA_HOME", ".local/share"); }

Outcome<std::filesystem::path> local_app_data_dir() { return xdg_dir("XDG_STATE_HOME", ".local/state"); }

}  // namespace tp::platform
