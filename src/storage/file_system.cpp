/*
 * Wraps POSIX file calls as FileSystem methods that turn errno into std::error_code, and adds
 * helpers that loop writes and refuse links when removing. With the test hooks compiled in, a
 * wrapping StepFileSystem logs each flush, rename, link and remove to a steps file. It can also
 * pause at a chosen step and force hard links to fail from an environment list.
 */
#include "src/storage/file_system.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#ifdef TESSAPLAN_TEST_HOOKS
#include <map>
#include <mutex>
#include <optional>
#include <string>
#endif

namespace tp::storage {

namespace {
// Must run right after the failing call, before anything else can overwrite errno.
std::error_code last_error() { return {errno, std::generic_category()}; }
}  // namespace

std::error_code FileSystem::create(const std::filesystem::path& path, int& fd) {
  fd = -1;
  // O_EXCL|O_NOFOLLOW only ever makes a new file; should something take the name again
  // between the removal and the open, it is removed again, a few times at most.
  constexpr int kAttempts = 4;
  for (int attempt = 0; attempt < kAttempts; ++attempt) {
    // Any existing entry, a link included, is removed first because O_EXCL would refuse it; a
    // missing entry is fine.
    if (::unlink(path.c_str()) != 0 && errno != ENOENT) return last_error();
    fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
    if (fd >= 0) return {};
    if (errno != EEXIST) return last_error();
  }
  // After four EEXIST results, that last error is returned.
  return last_error();
}

std::error_code FileSystem::write(int fd, const std::uint8_t* data, std::size_t size, std::size_t& written) {
  // One call may write fewer bytes than asked; write_all loops over the rest.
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
  // On POSIX, rename replaces an existing target in one step, which the temporary-file replace
  // relies on.
  return std::rename(from.c_str(), to.c_str()) == 0 ? std::error_code{} : last_error();
}

std::error_code FileSystem::link(const std::filesystem::path& from, const std::filesystem::path& to) {
  return ::link(from.c_str(), to.c_str()) == 0 ? std::error_code{} : last_error();
}

std::error_code FileSystem::remove(const std::filesystem::path& path) {
  return ::unlink(path.c_str()) == 0 ? std::error_code{} : last_error();
}

std::error_code FileSystem::sync_dir(const std::filesystem::path& dir) {
  // An empty folder path, which parent_path gives for a bare file name, means the current folder.
  const int fd = ::open(dir.empty() ? "." : dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return last_error();
  const std::error_code ec = ::fsync(fd) == 0 ? std::error_code{} : last_error();
  ::close(fd);
  return ec;
}

FileSystem& real_file_system() {
  // One shared instance, made on first use and kept for the program's run.
  static FileSystem fs;
  return fs;
}

std::error_code write_all(FileSystem& fs, int fd, std::span<const std::uint8_t> bytes) {
  std::size_t done = 0;
  while (done < bytes.size()) {
    std::size_t written = 0;
    const std::error_code ec = fs.write(fd, bytes.data() + done, bytes.size() - done, written);
    if (ec == std::errc::interrupted) continue;
    if (ec) return ec;
    // Zero bytes with no error would otherwise loop forever.
    if (written == 0) return std::make_error_code(std::errc::io_error);
    done += written;
  }
  return {};
}

bool is_link(const std::filesystem::path& path) {
  struct stat info {};
  // lstat inspects the entry itself, so a link to a folder still counts as a link; a missing path
  // gives false.
  return ::lstat(path.c_str(), &info) == 0 && S_ISLNK(info.st_mode);
}

std::error_code remove_regular_file(const std::filesystem::path& path) {
  struct stat info {};
  // Classifies the entry without following links; only a regular file is unlinked, and every other
  // kind gets its own error.
  if (::lstat(path.c_str(), &info) != 0) return last_error();
  if (S_ISLNK(info.st_mode)) return std::make_error_code(std::errc::too_many_symbolic_link_levels);
  if (S_ISDIR(info.st_mode)) return std::make_error_code(std::errc::is_a_directory);
  if (!S_ISREG(info.st_mode)) return std::make_error_code(std::errc::operation_not_permitted);
  return ::unlink(path.c_str()) == 0 ? std::error_code{} : last_error();
}

std::error_code remove_tree(const std::filesystem::path& folder) {
  // A link given as the folder is refused rather than removed.
  if (is_link(folder)) return std::make_error_code(std::errc::too_many_symbolic_link_levels);
  // The library's walk judges every entry by its own status: a link is removed as a link.
  std::error_code ec;
  std::filesystem::remove_all(folder, ec);
  return ec;
}

#ifdef TESSAPLAN_TEST_HOOKS

namespace {

// The error the next hard link is to fail with, from TESSAPLAN_TEST_LINK_ERRORS; none once
// the list is used up.
std::optional<std::error_code> forced_link_error() {
  static const std::map<std::string, int, std::less<>> known = {
      {"EIO", EIO},       {"ENOSPC", ENOSPC}, {"EXDEV", EXDEV},          {"EPERM", EPERM},
      {"EMLINK", EMLINK}, {"EROFS", EROFS},   {"EOPNOTSUPP", EOPNOTSUPP}};
  static std::mutex mutex;
  static std::string pending = [] {
    const char* value = std::getenv("TESSAPLAN_TEST_LINK_ERRORS");
    return std::string(value ? value : "");
  }();
  const std::lock_guard lock(mutex);
  if (pending.empty()) return std::nullopt;
  // Each call consumes one comma-separated name, so "EIO,,EXDEV" forces EIO, then EIO for the
  // empty name, then EXDEV.
  const std::size_t comma = pending.find(',');
  const std::string name = pending.substr(0, comma);
  pending = comma == std::string::npos ? "" : pending.substr(comma + 1);
  const auto found = known.find(name);
  // Names not in the table still fail, with EIO.
  return std::error_code(found == known.end() ? EIO : found->second, std::generic_category());
}

// Passes each call to the real FileSystem and then records the step. create and close only keep
// fd-to-file-name entries so that flushes can be logged by name.
class StepFileSystem final : public FileSystem {
public:
  explicit StepFileSystem(StepKind kind) : kind_(kind) {}

  std::error_code create(const std::filesystem::path& path, int& fd) override {
    const std::error_code ec = FileSystem::create(path, fd);
    if (!ec) {
      const std::lock_guard lock(mutex_);
      names_[fd] = path.filename().string();
    }
    return ec;
  }
  std::error_code sync(int fd) override {
    const std::error_code ec = FileSystem::sync(fd);
    std::string name;
    {
      const std::lock_guard lock(mutex_);
      name = names_[fd];
    }
    // Logged after the real flush, so a pause here means the data is already flushed.
    test_step(kind_, "flush " + name);
    return ec;
  }
  std::error_code close(int fd) override {
    {
      const std::lock_guard lock(mutex_);
      names_.erase(fd);
    }
    return FileSystem::close(fd);
  }
  std::error_code rename(const std::filesystem::path& from, const std::filesystem::path& to) override {
    const std::error_code ec = FileSystem::rename(from, to);
    // Logged after the rename has happened, so a test stopping here sees the new name in place.
    test_step(kind_, "rename " + from.filename().string() + " -> " + to.filename().string());
    return ec;
  }
  std::error_code link(const std::filesystem::path& from, const std::filesystem::path& to) override {
    // value_or's argument is evaluated first, so the real link is made even when a forced error
    // replaces its result.
    const std::error_code ec = forced_link_error().value_or(FileSystem::link(from, to));
    test_step(kind_, "link " + from.filename().string() + " -> " + to.filename().string());
    return ec;
  }
  std::error_code remove(const std::filesystem::path& path) override {
    const std::error_code ec = FileSystem::remove(path);
    test_step(kind_, "remove " + path.filename().string());
    return ec;
  }

private:
  StepKind kind_;
  std::mutex mutex_;
  std::map<int, std::string> names_;
};

void append_line(const std::filesystem::path& path, const std::string& line) {
  // Opened for each line with O_APPEND so each line lands at the end; a failed open drops the
  // line.
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_NOFOLLOW | O_CLOEXEC, 0644);
  if (fd < 0) return;
  // A short or failed write is ignored.
  [[maybe_unused]] const ssize_t n = ::write(fd, line.data(), line.size());
  ::close(fd);
}

}  // namespace

void test_step(StepKind kind, std::string_view what) {
  // Read once; with the variable unset or empty, every step is a no-op.
  static const char* const folder = std::getenv("TESSAPLAN_TEST_STEPS");
  if (folder == nullptr || *folder == '\0') return;
  static const std::string pause_at = [] {
    const char* value = std::getenv("TESSAPLAN_TEST_PAUSE_AT");
    return std::string(value ? value : "");
  }();
  static std::mutex mutex;
  // Steps are counted per kind, so save and autosave are numbered separately: "save 3" is the
  // third save step.
  static unsigned counts[2] = {0, 0};

  const std::string kind_name = kind == StepKind::save ? "save" : "autosave";
  const std::lock_guard lock(mutex);
  const unsigned n = ++counts[static_cast<int>(kind)];
  const std::string line = kind_name + " " + std::to_string(n) + " " + std::string(what) + "\n";
  const std::filesystem::path dir(folder);
  append_line(dir / "steps.log", line);
  // Pauses only at the exact "kind:n" given, e.g. "autosave:2" for the second autosave step.
  if (pause_at != kind_name + ":" + std::to_string(n)) return;
  // Written whole under another name first: the test reads the marker as soon as it appears.
  const std::filesystem::path marker = dir / "paused";
  append_line(dir / "paused.tmp", line);
  ::rename((dir / "paused.tmp").c_str(), marker.c_str());
  // The test kills the program here, or deletes the marker to let the step go on. The lock
  // stays held meanwhile: no other step of any kind gets past this point.
  struct stat info {};
  while (::lstat(marker.c_str(), &info) == 0) ::usleep(20'000);
}

// The caller owns the returned file system; each instance keeps its own fd names but shares the
// step counters.
std::unique_ptr<FileSystem> make_stepped_file_system(StepKind kind) {
  return std::make_unique<StepFileSystem>(kind);
}

#endif  // TESSAPLAN_TEST_HOOKS

}  // namespace tp::storage
