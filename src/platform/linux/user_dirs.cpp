/*
 * Finds the user's Documents and Videos folders through GLib's special folders, falling back to a
 * fixed name inside the home folder.
 */
#include "src/platform/user_dirs.h"

#include <glib.h>

namespace tp::platform {

namespace {

Outcome<std::filesystem::path> user_dir(GUserDirectory which, const char* fallback) {
  // An empty answer counts as none, just like null.
  if (const char* dir = g_get_user_special_dir(which); dir && *dir) return std::filesystem::path(dir);
  const char* home = g_get_home_dir();
  if (!home || !*home) return Error{"no home folder is known"};
  return std::filesystem::path(home) / fallback;
}

}  // namespace

Outcome<std::filesystem::path> user_documents_dir() {
  return user_dir(G_USER_DIRECTORY_DOCUMENTS, "Documents");
}

Outcome<std::filesystem::path> user_videos_dir() { return user_dir(G_USER_DIRECTORY_VIDEOS, "Videos"); }

}  // namespace tp::platform
