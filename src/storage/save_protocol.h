#pragma once
// Saving a project in three steps: open the save session of a folder, store its files one by
// one, then commit the manifest and clean up what no manifest refers to any more.

#include <string>
#include <string_view>
#include <vector>

#include "src/core/call.h"
#include "src/core/outcome.h"
#include "src/storage/file_system.h"
#include "src/storage/save_session.h"

namespace tp::storage {

// The manifest name ends in ".tspl" (ASCII letter case ignored) or is exactly "project.json";
// each clean-up folder is "pages" or "refs" in any letter case; all are safe names.
Status validate_save_names(std::string_view manifest_name, const std::vector<std::string>& clean_dirs);

// Checks the names, refuses a folder that holds no project but has files in a clean-up folder
// or in "Audio", creates the project's folders and opens the save session for `dir`.
Status save_begin(ActiveSave& save, const std::string& dir, const std::string& manifest_name,
                  const std::vector<std::string>& clean_dirs);

// Stores one file of the open save of `dir`; answers the stored project-relative path.
Outcome<std::string> save_put_bytes(ActiveSave& save, const std::string& dir, const std::string& rel,
                                    Payload payload, FileSystem& fs = real_file_system());

// What a commit writes and keeps.
struct SaveCommit {
  std::string dir;
  std::string manifest_name;
  std::string project_json;
  std::vector<std::string> keep;     // paths the new manifest needs; each must exist
  std::vector<std::string> protect;  // paths nothing refers to that must stay
  std::vector<std::string> clean_dirs;
};

// Writes the manifest (the old one kept as ".prev"), moves an old "project.json" into
// "Auto Saves" and cleans the clean-up folders; closes the session once it matched.
Status save_commit(ActiveSave& save, const SaveCommit& commit, FileSystem& fs = real_file_system());

}  // namespace tp::storage
