#pragma once
// The few file-system calls behind atomic writes, as a seam: tests replace one call to make a
// write, a flush or a rename fail (they run as root, so permissions cannot do it).
//
// Project folders come from archives and syncs and may carry links under any name, so
// nothing here writes through an existing name or deletes through a link.

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <span>
#include <string_view>
#include <system_error>

namespace tp::storage {

class FileSystem {
public:
  virtual ~FileSystem() = default;

  // Creates `path` as a new, empty regular file for writing; `fd` receives the descriptor.
  // Whatever held the name (a file, a link) is removed first, never opened: a link planted
  // on a temporary name cannot send the bytes into the file it points at.
  virtual std::error_code create(const std::filesystem::path& path, int& fd);
  // Writes up to `size` bytes once; `written` receives how many were taken.
  virtual std::error_code write(int fd, const std::uint8_t* data, std::size_t size, std::size_t& written);
  // Flushes the file's data and metadata to the disk.
  virtual std::error_code sync(int fd);
  // Closes a descriptor from `create`.
  virtual std::error_code close(int fd);
  // Moves `from` over `to` in one step, replacing `to`.
  virtual std::error_code rename(const std::filesystem::path& from, const std::filesystem::path& to);
  // Gives the file `from` the second name `to`, which must not exist yet (a hard link; a
  // `from` that is a symbolic link is linked itself, never followed). File systems without
  // hard links answer an error, as does a `to` on another file system.
  virtual std::error_code link(const std::filesystem::path& from, const std::filesystem::path& to);
  // Deletes the entry `path` names; a link is deleted itself, never what it points at.
  virtual std::error_code remove(const std::filesystem::path& path);
  // Flushes a folder's entries to the disk, so that a finished rename survives a crash.
  virtual std::error_code sync_dir(const std::filesystem::path& dir);
};

// The real file system.
FileSystem& real_file_system();

// Writes all of `bytes` to `fd` through `fs`, again after an interrupted call; a write that
// takes nothing and names no error counts as an I/O error (the disk is as good as full).
std::error_code write_all(FileSystem& fs, int fd, std::span<const std::uint8_t> bytes);

// True when `path` itself is a link (a dangling one too); false when it is absent.
bool is_link(const std::filesystem::path& path);

// Deletes `path` only when it is a regular file; a link, a folder or anything else stays and
// answers an error. What is thrown away by a clean-up goes through here, so that a link (and
// whatever it points at) survives it.
std::error_code remove_regular_file(const std::filesystem::path& path);

// Deletes every entry below `folder` and `folder` itself. Links are deleted as links and
// never entered; `folder` itself being a link is refused. For private temporary folders.
std::error_code remove_tree(const std::filesystem::path& folder);

// Test builds only: the crash seam of saves and autosaves. With TESSAPLAN_TEST_STEPS naming a
// folder, every step of a save or an autosave (each command, and each flush, rename and
// deletion and hard link made through a file system from `make_stepped_file_system`) is
// appended to "<folder>/steps.log" as "<kind> <n> <what>". With TESSAPLAN_TEST_PAUSE_AT="<kind>:<n>" as well, the host writes that
// line to "<folder>/paused" at the n-th step of that kind and stops there until it is killed
// or the marker is deleted, so a test knows exactly which state is on disk at that moment.
// With TESSAPLAN_TEST_LINK_ERRORS="EIO,EXDEV,…" (with or without the folder), the n-th hard
// link of the program's stepped file systems fails with the n-th error and links nothing;
// later ones work.
// Release builds log nothing, and their stepped file system is the real one.
enum class StepKind { save, autosave };
#ifdef TESSAPLAN_TEST_HOOKS
void test_step(StepKind kind, std::string_view what);
std::unique_ptr<FileSystem> make_stepped_file_system(StepKind kind);
#else
inline void test_step(StepKind, std::string_view) {}
inline std::unique_ptr<FileSystem> make_stepped_file_system(StepKind) {
  return std::make_unique<FileSystem>();
}
#endif

}  // namespace tp::storage
