#pragma once
// Reading a project folder through descriptors, never following a link: a project folder can
// come from an archive or a sync, and a link in it must neither lead outside nor loop.

#include <string>
#include <sys/stat.h>
#include <system_error>
#include <vector>

#include "src/core/unique_fd.h"

namespace tp::package {

// One entry of a folder with its own status (a link is seen as a link).
struct FolderEntry {
  std::string name;
  struct stat status {};
};

// Opens the folder `name` inside the folder `dir`; a link is refused.
UniqueFd open_folder(int dir, const std::string& name, std::error_code& error);

// The entries of the open folder `dir`, without "." and ".."; entries whose status cannot be
// read are passed over.
std::error_code list_folder(int dir, std::vector<FolderEntry>& entries);

// Opens for reading the regular file that `parts` name below the folder `dir`, following no
// link on the way.
int open_file_below(int dir, const std::vector<std::string>& parts, std::error_code& error);

}  // namespace tp::package
