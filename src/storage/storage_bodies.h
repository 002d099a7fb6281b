#pragma once
// The command bodies of project storage: the folder state, opening, saving, importing and pruning
// project files. Each area defines its bodies; only src/app wires them into the command table
// (see src/app/command_entries.h).

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "src/core/call.h"
#include "src/core/outcome.h"
#include "src/core/records.h"
#include "src/storage/file_system.h"
#include "src/storage/project_state.h"
#include "src/storage/save_session.h"

namespace tp {
class App;
}  // namespace tp

namespace tp::bodies {

// The project file named on the command line, if any.
std::optional<std::string> startup_file(App& app);
// Stores (or with none clears) the folder of the project open in window "main".
void set_project_dir(ProjectDir& project_dir, std::optional<std::string> dir);
// The default folder of new projects, created when missing.
Outcome<std::string> default_projects_dir(App& app);
// Whether the file system knows the path.
bool path_exists(std::string path);
// The path's modification time in milliseconds since 1970, if readable.
std::optional<std::uint64_t> file_modified_ms(std::string path);
// Reads an old-format project.
Outcome<ProjectLoadResult> load_project_v3(std::string json_path);
// Opens the save session of a project folder.
Status save_begin(storage::ActiveSave& save, std::string dir, std::string manifest_name,
                  std::vector<std::string> clean_dirs);
// Stores one file of the open save. Checks the save session for `dir` first, then the
// payload with take_raw_bytes (core/call.h); answers the stored project-relative path.
Outcome<std::string> save_put_bytes(storage::ActiveSave& save, storage::FileSystem& files, std::string dir,
                                    std::string rel_path, Payload payload);
// Writes the manifest and closes the save session.
Status save_commit(storage::ActiveSave& save, storage::FileSystem& files, std::string dir,
                   std::string manifest_name, std::string project_json, std::vector<std::string> keep,
                   std::vector<std::string> protect, std::vector<std::string> clean_dirs);
// Stores an imported file once the clean-up of the last save has ended. Checks the project
// folder `dir` first, then the payload with take_raw_bytes (core/call.h); answers the stored
// project-relative path.
Outcome<std::string> import_asset(storage::ActiveSave& save, std::string dir, std::string rel_path,
                                  Payload payload);
// Reads one file of a project folder.
Outcome<Bytes> read_project_file(std::string dir, std::string rel_path);
// Deletes the files of a project sub-folder that are not kept.
Status prune_dir(std::string dir, std::string sub, std::vector<std::string> keep);

}  // namespace tp::bodies
