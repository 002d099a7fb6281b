#pragma once
// Removing the pictures that no manifest refers to any more from a project's content folders.

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "src/storage/manifest_refs.h"

namespace tp::storage {

// The reference keys of every entry of `keep` and of `protect`.
RefKeys build_keep_set(const std::vector<std::string>& keep, const std::vector<std::string>& protect);

// Removes below `folder` (whose project-relative key is `prefix`) the left-over ".tmp~" files,
// the files whose key is not in `keep_set` (with `hash_names_only`, only those with a
// content-hash name) and the folders left empty. Links are never deleted and never followed,
// and `folder` itself being a link leaves everything as it is. `folder` itself stays.
// Nothing is reported; a file that cannot be removed stays.
void clean_unreferenced(const std::filesystem::path& folder, const std::string& prefix,
                        const RefKeys& keep_set, bool hash_names_only);

}  // namespace tp::storage
