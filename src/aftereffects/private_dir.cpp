#include "src/aftereffects/private_dir.h"

#include <cerrno>
#include <cstdlib>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace tp::ae {

namespace fs = std::filesystem;

namespace {

// Empties the folder open as `dir_fd` entry by entry relative to it, so a folder swapped
// for a link half way cannot lead the removal elsewhere. Closes `dir_fd`.
void empty_folder(int dir_fd) {
  DIR* listing = ::fdopendir(dir_fd);
  if (listing == nullptr) {
    ::close(dir_fd);
    return;
  }
  while (const dirent* entry = ::readdir(listing)) {
    const std::string_view name = entry->d_name;
    if (name == "." || name == "..") continue;
    if (::unlinkat(dir_fd, entry->d_name, 0) == 0) continue;
    const int child = ::openat(dir_fd, entry->d_name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (child < 0) continue;
    empty_folder(child);
    ::unlinkat(dir_fd, entry->d_name, AT_REMOVEDIR);
  }
  ::closedir(listing);
}

}  // namespace

fs::path make_private_dir(const fs::path& parent, const std::string& prefix, std::error_code& ec) {
  std::string pattern = (parent / (prefix + "XXXXXX")).native();
  if (::mkdtemp(pattern.data()) == nullptr) {
    ec = {errno, std::generic_category()};
    return {};
  }
  ec.clear();
  return pattern;
}

std::error_code write_new_file(const fs::path& path, std::string_view bytes) {
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
  if (fd < 0) return {errno, std::generic_category()};
  std::size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      const std::error_code ec{n < 0 ? errno : EIO, std::generic_category()};
      ::close(fd);
      return ec;
    }
    done += static_cast<std::size_t>(n);
  }
  if (::close(fd) != 0) return {errno, std::generic_category()};
  return {};
}

void remove_tree(const fs::path& path) {
  if (::unlink(path.c_str()) == 0) return;
  const int dir_fd = ::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (dir_fd < 0) return;
  empty_folder(dir_fd);
  ::rmdir(path.c_str());
}

}  // namespace tp::ae
