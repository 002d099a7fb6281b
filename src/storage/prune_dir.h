#pragma once
// Removing the files no longer wanted from the "Pictures" or "Audio" folder of a project or a
// hand-off folder.

#include <string>
#include <vector>

#include "src/core/outcome.h"

namespace tp::storage {

// Deletes the regular files directly in `dir`/`sub` whose names are not in `keep`; folders
// and links stay, and a `sub` that is a link is left alone entirely. For
// "Audio" names compare without regard to letter case (the project's sound paths do), for
// "Pictures" exactly. Stops at the first file that cannot be deleted.
Status prune_dir(const std::string& dir, const std::string& sub, const std::vector<std::string>& keep);

}  // namespace tp::storage
