#pragma once
// The user's own folders as the desktop names them.

#include <filesystem>

#include "src/core/outcome.h"

namespace tp::platform {

// The user's Documents folder: the desktop's user folder for documents, else "Documents" in
// the home folder; an error text only when no home folder is known at all.
Outcome<std::filesystem::path> user_documents_dir();

// The user's Videos folder, found the same way ("Videos" in the home folder by default).
Outcome<std::filesystem::path> user_videos_dir();

}  // namespace tp::platform
