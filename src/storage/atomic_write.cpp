/*
 * Replaces a file by writing a sibling temporary, flushing it, then renaming it over the target,
 * retrying the rename with growing waits. write_temp_file must finish before move_temp_file, and
 * atomic_write runs them in that order. Every disk call goes through the given FileSystem.
 */
#include "src/storage/atomic_write.h"

#include <cerrno>
#include <chrono>
#include <thread>

namespace tp::storage {

namespace {

constexpr int kMoveAttempts = 8;
constexpr std::chrono::milliseconds kMoveBackoff{40};

}  // namespace

std::filesystem::path atomic_temp_path(const std::filesystem::path& target) {
  // Appends to the native path text instead of replacing the extension, so "a.png" becomes
  // "a.png.tmp~".
  return std::filesystem::path(target.native() + ".tmp~");
}

std::error_code write_temp_file(const std::filesystem::path& temp, std::span<const std::uint8_t> bytes,
                                FileSystem& fs) {
  int fd = -1;
  if (std::error_code ec = fs.create(temp, fd)) return ec;
  // The descriptor is closed on each failure path; the partial temporary file stays.
  if (std::error_code ec = write_all(fs, fd, bytes)) {
    fs.close(fd);
    return ec;
  }
  if (std::error_code ec = fs.sync(fd)) {
    fs.close(fd);
    return ec;
  }
  return fs.close(fd);
}

std::error_code move_temp_file(const std::filesystem::path& temp, const std::filesystem::path& target,
                               FileSystem& fs, bool flush_folder) {
  std::error_code moved;
  for (int failures = 0; failures < kMoveAttempts;) {
    moved = fs.rename(temp, target);
    if (!moved) {
      // The new content is in place; a folder that cannot be flushed only weakens the
      // guarantee after a power cut, so the write still counts as done.
      if (flush_folder) fs.sync_dir(target.parent_path());
      return {};
    }
    ++failures;
    // Waits grow linearly (40, 80, … 320 ms), including after the last failure, for 1440 ms in
    // all.
    std::this_thread::sleep_for(kMoveBackoff * failures);
  }
  // Only a failed move removes the temporary; the target keeps its old content.
  fs.remove(temp);
  return moved;
}

std::error_code atomic_write(const std::filesystem::path& target, std::span<const std::uint8_t> bytes,
                             FileSystem& fs) {
  const std::filesystem::path temp = atomic_temp_path(target);
  if (std::error_code ec = write_temp_file(temp, bytes, fs)) return ec;
  return move_temp_file(temp, target, fs);
}

}  // namespace tp::storage
