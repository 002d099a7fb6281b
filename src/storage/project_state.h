#pragma once
// The folder of the project open in window "main", and the small looks at the file system and
// at the command line that the storage screens of the page make.

#include <cstdint>
#include <filesystem>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "src/core/outcome.h"

namespace tp {

// The folder of the project open in window "main", or none.
struct ProjectDir {
  mutable std::mutex mutex;
  std::optional<std::filesystem::path> dir;
};

}  // namespace tp

namespace tp::storage {

// Stores `dir` as given (nothing is checked), or clears the folder for none.
void set_project_dir(ProjectDir& state, std::optional<std::string> dir);

// The stored folder, only while it names an existing folder (links followed).
std::optional<std::filesystem::path> current_project_dir(const ProjectDir& state);

// The project's "Exports" folder, created when missing; none without a project folder or
// when it cannot be created. The project folder itself is never created.
std::optional<std::filesystem::path> exports_dir(const ProjectDir& state);

// True when `argument` ends with ".tspl", ".bak" or "project.json" (ASCII letter case
// ignored) and names an existing file that is not a folder, relative paths taken from the
// working folder of this process. Text that is not UTF-8 is never a candidate.
bool is_startup_candidate(std::string_view argument);

// The first argument after the program's own path that is a start-up candidate, unchanged.
std::optional<std::string> startup_file(std::span<const std::string> args);

// True when the path's metadata can be read (links followed).
bool path_exists(std::string_view path);

// Milliseconds since 1970-01-01 UTC of the last change, sub-millisecond part cut off; none
// when the time cannot be read or lies before 1970.
std::optional<std::uint64_t> file_modified_ms(std::string_view path);

// "Tessaplan Projects" in the user's Documents folder `documents`, created with its parents.
Outcome<std::string> default_projects_dir(const Outcome<std::filesystem::path>& documents);

// The same in the Documents folder the platform reports.
Outcome<std::string> default_projects_dir();

}  // namespace tp::storage
