#include "src/platform/user_dirs.h"

#include <glib.h>

namespace tp::platform {

Outcome<std::filesystem::path> user_documents_dir() {
  if (const char* documents = g_get_user_special_dir(G_USER_DIRECTORY_DOCUMENTS); documents && *documents)
    return std::filesystem::path(documents);
  const char* home = g_get_home_dir();
  if (!home || !*home) return Error{"no home folder is known"};
  return std::filesystem::path(home) / "Documents";
}

}  // namespace tp::platform
