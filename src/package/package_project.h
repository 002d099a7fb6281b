#pragma once
// Packing a project folder into one zip archive: the project file, then the folders
// "Pages", "Refs" and "Audio" (only the pictures the project file refers to, when it names
// them). Nothing inside the project folder is reached through a link.

#include <string>

#include "src/core/outcome.h"
#include "src/core/records.h"
#include "src/storage/file_system.h"

namespace tp::package {

// Packs the project of `file` into the archive `out`, written under a temporary name and
// moved over `out` in one step when complete; on failure `out` keeps what it held and the
// temporary file is gone. Answers how many files and bytes were packed.
Outcome<PackageResult> package_project(const std::string& file, const std::string& out,
                                       storage::FileSystem& fs = storage::real_file_system());

}  // namespace tp::package
