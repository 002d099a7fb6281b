#pragma once
// The few file-system calls behind atomic writes, as a seam: tests replace one call to make a
// write, a flush or a rename fail (they run as root, so permissions cannot do it).

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <system_error>

namespace tp::storage {

class FileSystem {
public:
  virtual ~FileSystem() = default;

  // Creates or truncates `path` for writing; `fd` receives the descriptor.
  virtual std::error_code create(const std::filesystem::path& path, int& fd);
  // Writes up to `size` bytes once; `written` receives how many were taken.
  virtual std::error_code write(int fd, const std::uint8_t* data, std::size_t size, std::size_t& written);
  // Flushes the file's data and metadata to the disk.
  virtual std::error_code sync(int fd);
  // Closes a descriptor from `create`.
  virtual std::error_code close(int fd);
  // Moves `from` over `to` in one step, replacing `to`.
  virtual std::error_code rename(const std::filesystem::path& from, const std::filesystem::path& to);
  // Deletes a file.
  virtual std::error_code remove(const std::filesystem::path& path);
  // Flushes a folder's entries to the disk, so that a finished rename survives a crash.
  virtual std::error_code sync_dir(const std::filesystem::path& dir);
};

// The real file system.
FileSystem& real_file_system();

}  // namespace tp::storage
