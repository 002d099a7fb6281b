/*
 * Reads a folder tree through open descriptors without following links. open_folder steps into a
 * subfolder of an open folder, and list_folder lists an open folder with each entry's own status.
 * open_file_below chains open_folder down all but the last piece, then opens the final file. Each
 * error is the errno of the failing call in the generic category, or a fixed errc for an empty
 * `parts` and for a file that is not regular.
 */
#include "src/package/folder_walk.h"

#include <cerrno>
#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>

namespace tp::package {

namespace {
std::error_code last_error() { return {errno, std::generic_category()}; }
}  // namespace

UniqueFd open_folder(int dir, const std::string& name, std::error_code& error) {
  UniqueFd folder(::openat(dir, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
  error = folder ? std::error_code{} : last_error();
  return folder;
}

std::error_code list_folder(int dir, std::vector<FolderEntry>& entries) {
  entries.clear();
  // fdopendir takes over the descriptor it is given and closedir closes it, so a duplicate is
  // listed and the caller's `dir` stays open.
  const int copy = ::fcntl(dir, F_DUPFD_CLOEXEC, 0);
  if (copy < 0) return last_error();
  DIR* listing = ::fdopendir(copy);
  if (listing == nullptr) {
    const std::error_code error = last_error();
    ::close(copy);
    return error;
  }
  ::rewinddir(listing);
  for (;;) {
    // readdir answers null both at the end and on error, and only a nonzero errno tells them
    // apart; resetting it each turn also keeps a failed fstatat from being reported as a listing
    // error.
    errno = 0;
    const dirent* item = ::readdir(listing);
    if (item == nullptr) break;
    const std::string name = item->d_name;
    if (name == "." || name == "..") continue;
    FolderEntry entry{name, {}};
    if (::fstatat(dir, name.c_str(), &entry.status, AT_SYMLINK_NOFOLLOW) == 0)
      entries.push_back(std::move(entry));
  }
  const std::error_code error = errno != 0 ? last_error() : std::error_code{};
  ::closedir(listing);
  return error;
}

int open_file_below(int dir, const std::vector<std::string>& parts, std::error_code& error) {
  if (parts.empty()) {
    error = std::make_error_code(std::errc::no_such_file_or_directory);
    return -1;
  }
  UniqueFd current;
  int at = dir;
  // Assigning to `current` closes the folder opened one step before, so at most one intermediate
  // folder is open at a time.
  for (std::size_t i = 0; i + 1 < parts.size(); ++i) {
    current = open_folder(at, parts[i], error);
    if (!current) return -1;
    at = current.get();
  }
  UniqueFd file(
      ::openat(at, parts.back().c_str(), O_RDONLY | O_NOFOLLOW | O_NOCTTY | O_NONBLOCK | O_CLOEXEC));
  struct stat status {};
  if (!file || ::fstat(file.get(), &status) != 0) {
    error = last_error();
    return -1;
  }
  if (!S_ISREG(status.st_mode)) {
    error = std::make_error_code(std::errc::invalid_argument);
    return -1;
  }
  // Opened without blocking so that a FIFO put in the file's place cannot hang the open.
  ::fcntl(file.get(), F_SETFL, ::fcntl(file.get(), F_GETFL) & ~O_NONBLOCK);
  error.clear();
  return file.release();
}

}  // namespace tp::package
