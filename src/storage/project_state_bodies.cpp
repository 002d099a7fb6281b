// The command bodies of the project folder state and the start-up file.

#include "src/platform/app.h"
#include "src/storage/project_state.h"
#include "src/storage/storage_bodies.h"

namespace tp::bodies {

std::optional<std::string> startup_file(App& app) { return storage::startup_file(app.args()); }

void set_project_dir(ProjectDir& state, std::optional<std::string> dir) {
  storage::set_project_dir(state, std::move(dir));
}

Outcome<std::string> default_projects_dir(App&) { return storage::default_projects_dir(); }

bool path_exists(std::string path) { return storage::path_exists(path); }

std::optional<std::uint64_t> file_modified_ms(std::string path) { return storage::file_modified_ms(path); }

}  // namespace tp::bodies
