#include "src/storage/file_system.h"

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <unistd.h>

namespace tp::storage {

namespace {
std::error_code last_error() { return {errno, std::generic_category()}; }
}  // namespace

std::error_code FileSystem::create(const std::filesystem::path& path, int& fd) {
  fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
  return fd < 0 ? last_error() : std::error_code{};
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

}  // namespace tp::storage
