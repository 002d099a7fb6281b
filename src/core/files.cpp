/*
 * Reads a whole file into a string or byte vector through one template, which opens the path
 * read-only and appends 64 KiB chunks until end of file.
 */
#include "src/core/files.h"

#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

#include "src/core/unique_fd.h"

namespace tp {

namespace {

template <typename Buffer>
std::error_code read_into(const std::filesystem::path& path, Buffer& out) {
  // Cleared first, so `out` never keeps content from before the call.
  out.clear();
  const UniqueFd fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
  if (!fd) return {errno, std::generic_category()};
  char chunk[1 << 16];
  for (;;) {
    const ssize_t n = ::read(fd.get(), chunk, sizeof chunk);
    // An interrupted read is retried rather than reported as an error.
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return {errno, std::generic_category()};
    if (n == 0) return {};
    out.insert(out.end(), chunk, chunk + n);
  }
}

}  // namespace

std::error_code read_whole_file(const std::filesystem::path& path, std::string& out) {
  return read_into(path, out);
}

std::error_code read_whole_file(const std::filesystem::path& path, std::vector<std::uint8_t>& out) {
  return read_into(path, out);
}

}  // namespace tp
