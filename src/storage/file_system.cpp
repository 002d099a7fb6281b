#include "src/storage/file_system.h"

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace tp::storage {

namespace {
std::error_code last_error() { return {errno, std::generic_category()}; }
}  // namespace

std::error_code FileSystem::create(const std::filesystem::path& path, int& fd) {
  fd = -1;
  // O_EXCL|O_NOFOLLOW only ever makes a new file; should something take the name again
  // between the removal and the open, it is removed again, a few times at most.
  constexpr int kAttempts = 4;
  for (int attempt = 0; attempt < kAttempts; ++attempt) {
    if (::unlink(path.c_str()) != 0 && errno != ENOENT) return last_error();
    fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
    if (fd >= 0) return {};
    if (errno != EEXIST) return last_error();
  }
  return last_error();
}

std::error_code FileSystem::write(int fd, const std::uint8_t* data, std::size_t size, std::size_t& written) {
  const ssize_t n = ::write(fd, data, size);
  if (n < 0) {
    written = 0;
    return last_error();
  }
  written = static_cast<std::size_t>(n);
  return {};
}

std::error_code FileSystem::sync(int fd) { return ::fsync(fd) == 0 ? std::error_code{} : last_error(); }

std::error_code FileSystem::close(int fd) { return ::close(fd) == 0 ? std::error_code{} : last_error(); }

std::error_code FileSystem::rename(const std::filesystem::path& from, const std::filesystem::path& to) {
  return std::rename(from.c_str(), to.c_str()) == 0 ? std::error_code{} : last_error();
}

std::error_code FileSystem::remove(const std::filesystem::path& path) {
  return ::unlink(path.c_str()) == 0 ? std::error_code{} : last_error();
}

std::error_code FileSystem::sync_dir(const std::filesystem::path& dir) {
  const int fd = ::open(dir.empty() ? "." : dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return last_error();
  const std::error_code ec = ::fsync(fd) == 0 ? std::error_code{} : last_error();
  ::close(fd);
  return ec;
}

FileSystem& real_file_system() {
  static FileSystem fs;
  return fs;
}

bool is_link(const std::filesystem::path& path) {
  struct stat info {};
  return ::lstat(path.c_str(), &info) == 0 && S_ISLNK(info.st_mode);
}

std::error_code remove_regular_file(const std::filesystem::path& path) {
  struct stat info {};
  if (::lstat(path.c_str(), &info) != 0) return last_error();
  if (S_ISLNK(info.st_mode)) return std::make_error_code(std::errc::too_many_symbolic_link_levels);
  if (S_ISDIR(info.st_mode)) return std::make_error_code(std::errc::is_a_directory);
  if (!S_ISREG(info.st_mode)) return std::make_error_code(std::errc::operation_not_permitted);
  return ::unlink(path.c_str()) == 0 ? std::error_code{} : last_error();
}

std::error_code remove_tree(const std::filesystem::path& folder) {
  if (is_link(folder)) return std::make_error_code(std::errc::too_many_symbolic_link_levels);
  // The library's walk judges every entry by its own status: a link is removed as a link.
  std::error_code ec;
  std::filesystem::remove_all(folder, ec);
  return ec;
}

}  // namespace tp::storage
