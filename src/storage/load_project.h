#pragma once
// Reading a project on disk: a manifest with the listing of the project's files, and one
// project file at a time.

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "src/core/call.h"
#include "src/core/outcome.h"
#include "src/core/records.h"

namespace tp::storage {

// Appends the files of `folder` to `list` as `prefix` + "/" + name, descending into
// subfolders while `depth` is above 1 (links followed). A missing folder adds nothing; one
// that cannot be listed fails with "Failed to scan " and the prefix.
Status list_files_recursive(const std::filesystem::path& folder, const std::string& prefix, int depth,
                            std::vector<std::string>& list);

// The manifest text at `json_path` and the files of its folder's "Pages" (two levels),
// "Refs" and "Audio" (one level), sorted by byte order.
Outcome<ProjectLoadResult> load_project_v3(const std::string& json_path);

// The bytes of the project file `rel` below `dir`, found in any letter case.
Outcome<Bytes> read_project_file(const std::string& dir, const std::string& rel);

}  // namespace tp::storage
